// The context menu of card web views: the filter over item tags, and Qt's actions tagged for it.

#include "LWWebView.h"
#include "LWWebViewContextMenuWhiteList.h"

#include <QAction>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

namespace {

using W = LWWebViewContextMenuWhiteList;
// Usable as a marker because none of the k...Tag constants is 0.
constexpr qint64 kSeparator = 0; // stands for a separator in the tables

// Builds filter input from a table row. A separator gets the tag -1, which the filter does not
// allow, so only its isSeparator flag can let it through.
QList<LWWebViewContextMenuItem> items(const QList<qint64>& tags)
{
    QList<LWWebViewContextMenuItem> result;
    for (qint64 tag : tags)
        result.append(
            tag == kSeparator ? LWWebViewContextMenuItem { -1, true } : LWWebViewContextMenuItem { tag, false });
    return result;
}

// The way back from items to a table row: a separator becomes kSeparator whatever its tag. Plain
// numbers can be compared with EXPECT_EQ, which the item struct, having no comparison of its own,
// cannot.
QList<qint64> tags(const QList<LWWebViewContextMenuItem>& items)
{
    QList<qint64> result;
    for (const LWWebViewContextMenuItem& item : items)
        result.append(item.isSeparator ? kSeparator : item.tag);
    return result;
}

} // namespace

TEST(ContextMenuWhiteList, KeepsAllowedItemsAndSeparatorsBetweenThem)
{
    struct Case {
        const char* name;
        QList<qint64> defaults;
        bool debug;
        QList<qint64> kept;
    };
    // In "nothing allowed" each separator meets a flag that is still true from the start, so
    // nothing is ever taken and the list stays empty. In "inspect without LWDebug" the separator
    // after copy is taken first; inspect is then dropped, which leaves the separator last, and the
    // step after the loop removes it.
    const Case cases[] = {
        { "reload between separators",
            { W::kCopyTag, kSeparator, W::kReloadTag, kSeparator, W::kLookUpInDictionaryTag }, false,
            { W::kCopyTag, kSeparator, W::kLookUpInDictionaryTag } },
        { "nothing allowed", { kSeparator, W::kReloadTag, kSeparator, 9, kSeparator }, false, {} },
        { "leading, doubled and trailing separators",
            { kSeparator, W::kCutTag, kSeparator, kSeparator, W::kPasteTag, kSeparator }, false,
            { W::kCutTag, kSeparator, W::kPasteTag } },
        { "every allowed tag",
            { W::kSpellingGuessTag, W::kIgnoreSpellingTag, W::kLearnSpellingTag, W::kSearchWebTag,
                W::kSpellingMenuTag },
            false,
            { W::kSpellingGuessTag, W::kIgnoreSpellingTag, W::kLearnSpellingTag, W::kSearchWebTag,
                W::kSpellingMenuTag } },
        { "inspect without LWDebug", { W::kCopyTag, kSeparator, W::kInspectElementTag }, false, { W::kCopyTag } },
        { "inspect with LWDebug", { W::kCopyTag, kSeparator, W::kInspectElementTag }, true,
            { W::kCopyTag, kSeparator, W::kInspectElementTag } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(tags(W(c.debug).webView(nullptr, nullptr, items(c.defaults))), c.kept) << c.name;
}

// Checks the tagging alone, without filtering: reload keeps its own tag here although the filter
// would drop it.
TEST(ContextMenuWhiteList, QtActionsAreTaggedForTheFilter)
{
    QWebEngineProfile profile;
    // Declared after the profile so that it is destroyed first; a profile must outlive its pages.
    QWebEnginePage page(&profile);
    QAction suggestion(QStringLiteral("receive"));
    QAction own(QStringLiteral("Speech"));
    QAction separator;
    separator.setSeparator(true);
    const QList<QAction*> actions { &suggestion, &separator, page.action(QWebEnginePage::Cut),
        page.action(QWebEnginePage::Copy), page.action(QWebEnginePage::Paste), page.action(QWebEnginePage::Reload),
        page.action(QWebEnginePage::InspectElement), page.action(QWebEnginePage::SelectAll), &own };

    // The text "receive" is among the suggestions passed here, so that action is expected to be a
    // spelling guess. "Speech" is not, and select-all has no tag constant, so both come out as -1.
    const QList<LWWebViewContextMenuItem> tagged = LWWebView::contextMenuItemsForActions(
        actions, &page, { QStringLiteral("receive"), QStringLiteral("recede") });
    EXPECT_EQ(tags(tagged),
        (QList<qint64> { W::kSpellingGuessTag, kSeparator, W::kCutTag, W::kCopyTag, W::kPasteTag, W::kReloadTag,
            W::kInspectElementTag, -1, -1 }));
    // The tags cannot tell the two -1 items apart; comparing the pointers shows that each item
    // carries the action at its own index.
    for (qsizetype i = 0; i < actions.size(); ++i)
        EXPECT_EQ(tagged[i].action, actions[i]);
}
