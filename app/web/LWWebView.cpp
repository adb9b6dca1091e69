/*
 * Builds the context menu in stages: Qt's standard menu is made, its actions are tagged by what
 * they do, the white list picks from the tagged items, and the rest are removed.
 * contextMenuEvent() then lets a subclass add its own items and shows the result.
 */
#include "LWWebView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSet>
#include <QWebEngineContextMenuRequest>

LWWebView::LWWebView(QWidget* parent)
    : QWebEngineView(parent)
{
}

QList<LWWebViewContextMenuItem> LWWebView::contextMenuItemsForActions(
    const QList<QAction*>& actions, QWebEnginePage* page, const QStringList& spellingSuggestions)
{
    using W = LWWebViewContextMenuWhiteList;
    const std::pair<QWebEnginePage::WebAction, qint64> pageActionTags[] = {
        { QWebEnginePage::Copy, W::kCopyTag },
        { QWebEnginePage::Cut, W::kCutTag },
        { QWebEnginePage::Paste, W::kPasteTag },
        { QWebEnginePage::Reload, W::kReloadTag },
        { QWebEnginePage::InspectElement, W::kInspectElementTag },
    };
    QList<LWWebViewContextMenuItem> items;
    for (QAction* action : actions) {
        LWWebViewContextMenuItem item;
        item.action = action;
        item.isSeparator = action->isSeparator();
        for (const auto& [webAction, tag] : pageActionTags) {
            // Actions are matched by pointer, not by text, so the menu's language does not matter.
            // Without a page, no action gets one of these tags.
            if (page && page->action(webAction) == action)
                item.tag = tag;
        }
        // The text is compared only while the item is untagged, so a page action keeps its tag
        // even if a suggestion reads the same.
        if (item.tag < 0 && !item.isSeparator && spellingSuggestions.contains(action->text()))
            item.tag = W::kSpellingGuessTag;
        items.append(item);
    }
    return items;
}

QMenu* LWWebView::createFilteredContextMenu()
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return nullptr;
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    const QStringList suggestions = request ? request->spellCheckerSuggestions() : QStringList();
    const QList<LWWebViewContextMenuItem> kept
        = LWWebViewContextMenuWhiteList(m_isDebugEnabled)
              .webView(this, request, contextMenuItemsForActions(menu->actions(), page(), suggestions));
    QSet<QAction*> keptActions;
    for (const LWWebViewContextMenuItem& item : kept)
        keptActions.insert(item.action);
    // The kept actions stay in their order; the others leave the menu (page actions stay the page's).
    for (QAction* action : menu->actions()) {
        if (!keptActions.contains(action))
            menu->removeAction(action);
    }
    return menu;
}

void LWWebView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createFilteredContextMenu();
    if (!menu)
        return;
    // Runs before the test for an empty menu, so a view's own items can bring up a menu from which
    // the filter removed everything.
    extendContextMenu(*menu, lastContextMenuRequest());
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    // popup() returns at once, so the menu cannot be deleted here and does it itself on closing.
    // The empty menu above is never shown and so never closes, which is why it is deleted by hand.
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

void LWWebView::extendContextMenu(QMenu&, const QWebEngineContextMenuRequest*) { }
