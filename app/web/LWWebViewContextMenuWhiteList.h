#pragma once
// LWWebViewContextMenuWhiteList: cuts the context menu of a card web view (card editor, study screen)
// down to the allowed items: copy, cut, paste, the spelling items, searching the web, looking up in
// the dictionary, and inspecting the element while the user default "LWDebug" is on; separators are
// kept where they separate something. Callers make a fresh one for every menu and may add items of
// their own to the result.
//
// Items are known by the tags the items of a standard web view menu carry (the k...Tag constants);
// LWWebView tags the actions of Qt's standard menu with them. Qt WebEngine offers no items for
// ignoring or learning spellings, searching the web or the dictionary, so those tags never occur
// there; the filter still knows them.
//
// No state but the debug flag; pure, any thread.

#include <QList>
#include <QString>

class QAction;
class QWebEngineContextMenuRequest;
class QWebEngineView;

// One item of a context menu as the filter sees it.
struct LWWebViewContextMenuItem {
    qint64 tag = -1; // one of the k...Tag constants, -1 for items the filter does not know
    bool isSeparator = false;
    QAction* action = nullptr; // the menu's action for the item, when there is one (not owned)
};

class LWWebViewContextMenuWhiteList {
public:
    static constexpr qint64 kCopyTag = 8;
    static constexpr qint64 kReloadTag = 12;
    static constexpr qint64 kCutTag = 13;
    static constexpr qint64 kPasteTag = 14;
    static constexpr qint64 kSpellingGuessTag = 15;
    static constexpr qint64 kIgnoreSpellingTag = 17;
    static constexpr qint64 kLearnSpellingTag = 18;
    static constexpr qint64 kSearchWebTag = 21;
    static constexpr qint64 kLookUpInDictionaryTag = 22;
    static constexpr qint64 kSpellingMenuTag = 2002;
    static constexpr qint64 kInspectElementTag = 2024;

    // The Boolean user default that allows inspecting elements.
    static inline const QString kLWDebugKey = QStringLiteral("LWDebug");

    // `isDebugEnabled`: the value of the user default "LWDebug" (false when absent).
    explicit LWWebViewContextMenuWhiteList(bool isDebugEnabled = false)
        : m_isDebugEnabled(isDebugEnabled)
    {
    }

    // The allowed items of `defaultMenuItems`, in their order, with no separator first, last or next
    // to another. The web view and the element are not looked at.
    QList<LWWebViewContextMenuItem> webView(QWebEngineView* webView, const QWebEngineContextMenuRequest* element,
        const QList<LWWebViewContextMenuItem>& defaultMenuItems) const;

    // True for separators and the allowed tags (inspecting elements only with "LWDebug").
    bool _isWhiteListed(const LWWebViewContextMenuItem& item) const;

private:
    bool m_isDebugEnabled;
};
