/*
 * Filters a menu in one pass, carrying a flag from each taken item to the next so that doubled
 * separators fall away as they are met; whether a separator ends the menu is known only after the
 * loop and settled there.
 */
#include "LWWebViewContextMenuWhiteList.h"

QList<LWWebViewContextMenuItem> LWWebViewContextMenuWhiteList::webView(
    QWebEngineView*, const QWebEngineContextMenuRequest*, const QList<LWWebViewContextMenuItem>& defaultMenuItems) const
{
    QList<LWWebViewContextMenuItem> items;
    // The start counts as a separator, so none can lead.
    bool lastTakenIsSeparator = true;
    for (const LWWebViewContextMenuItem& item : defaultMenuItems) {
        if (!_isWhiteListed(item) || (item.isSeparator && lastTakenIsSeparator))
            continue;
        items.append(item);
        // Dropped items leave the flag alone, so separators on both sides of a dropped item count
        // as neighbours and the second goes.
        lastTakenIsSeparator = item.isSeparator;
    }
    // One removal is enough: the loop never takes two separators in a row.
    if (!items.isEmpty() && items.last().isSeparator)
        items.removeLast();
    return items;
}

bool LWWebViewContextMenuWhiteList::_isWhiteListed(const LWWebViewContextMenuItem& item) const
{
    if (item.isSeparator)
        return true;
    switch (item.tag) {
    case kCopyTag:
    case kCutTag:
    case kPasteTag:
    case kSpellingGuessTag:
    case kIgnoreSpellingTag:
    case kLearnSpellingTag:
    case kSearchWebTag:
    case kLookUpInDictionaryTag:
    case kSpellingMenuTag:
        return true;
    case kInspectElementTag:
        return m_isDebugEnabled;
    default:
        return false;
    }
}
