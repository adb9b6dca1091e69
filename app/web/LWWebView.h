#pragma once
// LWWebView: the QWebEngineView of the card web views, whose context menu is Qt's standard menu cut
// down by LWWebViewContextMenuWhiteList. Views that add items of their own (the card editor's
// speech submenu) override extendContextMenu.
//
// Threads: main thread only. Ownership as QWebEngineView; each menu deletes itself when closed.

#include "LWWebViewContextMenuWhiteList.h"

#include <QWebEngineView>

class QMenu;

class LWWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit LWWebView(QWidget* parent = nullptr);

    // Whether inspecting elements is offered (the user default "LWDebug"); off at first.
    bool isDebugEnabled() const { return m_isDebugEnabled; }
    void setDebugEnabled(bool enabled) { m_isDebugEnabled = enabled; }

    // Qt's standard menu for the last context-menu request, filtered; the caller owns it.
    QMenu* createFilteredContextMenu();

    // The filter's view of menu actions: page actions by their web action (copy, cut, paste,
    // reload, inspect element), actions named like one of the spelling suggestions as spelling
    // guesses, separators as separators, anything else untagged.
    static QList<LWWebViewContextMenuItem> contextMenuItemsForActions(
        const QList<QAction*>& actions, QWebEnginePage* page, const QStringList& spellingSuggestions);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Adds a view's own items to the filtered menu before it is shown; nothing by default.
    virtual void extendContextMenu(QMenu& menu, const QWebEngineContextMenuRequest* request);

private:
    bool m_isDebugEnabled = false;
};
