// The card page's wrappers, over a caller that records what they send.

#include "LWCardHTML.h"
#include "LWJSCardsPage.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "WebTestSupport.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Records each call as "object.function(JSON arguments)".
class RecordingCaller : public LWJSPageCaller {
public:
    // Builds the call with the same LWJSProxy_functionCall the proxy tests check, so the recorded
    // text shows the arguments after their conversion to JSON. The result callback runs inside the
    // call, which spares the tests an event loop.
    void callJavaScriptFunction(
        const std::optional<QString>& objectName, const QVariantList& items, const LWJSResultCallback& result) override
    {
        const std::optional<LWJSFunctionCall> call = LWJSProxy_functionCall(objectName, items);
        // A call without an object or function name is recorded too, as "<no call>", so a wrapper
        // that fails to name its function shows up in the comparison instead of leaving a gap.
        calls.append(call ? call->objectName + QLatin1Char('.') + call->functionName + QLatin1Char('(')
                    + QString::fromUtf8(QJsonDocument(call->arguments).toJson(QJsonDocument::Compact))
                    + QLatin1Char(')')
                          : QStringLiteral("<no call>"));
        if (result)
            result(QStringLiteral("page result"));
    }
    QStringList calls;
};

// The primary key is what the page identifier is made from: key 4 gives "c4".
std::shared_ptr<LWStudyCard> studyCard(qint64 key, const QString& top = QString())
{
    auto card = std::make_shared<LWStudyCard>();
    card->setPrimaryKey(key);
    card->setTop(top);
    return card;
}

} // namespace

TEST(JSCardsPage, TreeNodesNameEachCardBeforeTheCardsBelowIt)
{
    // The keys are numbered in the order expected below: topic 1 holds card 2, topic 3 with card 4
    // inside, and card 5. A walk that finished one level before going deeper would give c1, c2,
    // c3, c5, c4 instead.
    auto inner = std::make_shared<LWTopicCard>();
    inner->setPrimaryKey(3);
    inner->setCards({ studyCard(4) });
    auto topic = std::make_shared<LWTopicCard>();
    topic->setPrimaryKey(1);
    topic->setCards({ studyCard(2), inner, studyCard(5) });

    // Starts with an entry to show that identifiers are appended and earlier ones stay.
    QStringList ids { QStringLiteral("kept") };
    LWJSAppendCardIdsOfTreeNodes(ids, { topic, studyCard(7) });
    EXPECT_EQ(ids, (QStringList { "kept", "c1", "c2", "c3", "c4", "c5", "c7" }));

    // Deleting a topic with two study cards names the topic first, then its cards, in one call.
    auto pair = std::make_shared<LWTopicCard>();
    pair->setPrimaryKey(10);
    pair->setCards({ studyCard(11), studyCard(12) });
    RecordingCaller page;
    LWJSCardsPage_deleteCardsWithIds(page, { pair }, true);
    LWJSCardsPage_moveCardsAfterCardWithId(page, { pair }, std::nullopt);
    // The identifiers travel as one argument, a text that itself holds a JSON array, hence the
    // escaped quotes inside the outer array. The absent card to move after is sent as null, so the
    // argument keeps its place.
    EXPECT_EQ(page.calls,
        (QStringList { R"(cardsPage.deleteCardsWithIds(["[\"c10\",\"c11\",\"c12\"]",true]))",
            R"(cardsPage.moveCardsAfterCardWithId(["[\"c10\",\"c11\",\"c12\"]",null]))" }));
}

TEST(JSCardsPage, WrappersSendThePageTheirValuesInOrder)
{
    RecordingCaller page;
    LWJSCardsPage_selectCardWithId(page, std::nullopt, true);
    LWJSCardsPage_beginEditingCardWithId(page, QStringLiteral("c4"), false, true);
    LWJSCardsPage_clearFocus(page);
    LWJSDocument_execCommand(page, QStringLiteral("insertHtml"), QStringLiteral("<img src=\"x\">"));
    LWJSCardsPage_cleanupImageResizeBoxes(page);
    // The fractions show how sizes are made whole: 212.9 and 99.99 arrive as 212 and 99, cut off
    // rather than rounded.
    LWJSCardsPage_updatePendingImage(page, QStringLiteral("p1"), QStringLiteral("s"), 212.9, 99.99, 425.0);
    LWJSCardsPage_setEditorContentsForCard(page, QStringLiteral("c4"), QStringLiteral("bottom"), std::nullopt);
    LWJSCardsPage_setCoverStyle(
        page, QStringLiteral("color-3996f9"), std::nullopt, QStringLiteral("lwdocument://i/a.png"));
    LWJSCardsPage_setZoomLevel(page, 1.25);
    LWJSCardsPage_listAllCardImageSourcesUsedInCards(
        page, { QStringLiteral("c9"), QStringLiteral("c10") }, [](const QVariant&) {});
    // Some arguments come from the wrappers and not from the calls above: the text "false" in the
    // middle of execCommand, and the true of cleanupImageResizeBoxes. The identifiers c9 and c10
    // arrive as c10, c9, which is their order as text, where "1" comes before "9".
    EXPECT_EQ(page.calls,
        (QStringList {
            R"(cardsPage.selectCardWithId([null,true]))",
            R"(cardsPage.beginEditingCardWithId(["c4",false,true]))",
            R"(cardsPage.clearFocus([]))",
            R"(document.execCommand(["insertHtml","false","<img src=\"x\">"]))",
            R"(cardsPage.cleanupImageResizeBoxes([true]))",
            R"(cardsPage.updatePendingImage(["p1","s",212,99,425]))",
            R"(cardsPage.setEditorContentsForCard(["c4","bottom",null]))",
            R"(cardsPage.setCoverStyle(["color-3996f9",null,"lwdocument://i/a.png"]))",
            R"(cardsPage.setZoomLevel([1.25]))",
            R"(cardsPage.listAllCardImageSourcesUsedInCards(["[\"c10\",\"c9\"]"]))",
        }));

    // The recording caller has already answered when the wrapper returns, so the value can be
    // checked without waiting.
    QVariant alignment;
    LWJSCardsPage_alignmentOfSelectedImage(page, [&alignment](const QVariant& value) { alignment = value; });
    EXPECT_EQ(alignment, QStringLiteral("page result"));
}

// The expected HTML comes from LWCardHTML itself, so the test pins only what insertCard adds: the
// rewritten attachment link and the order of the arguments.
TEST(JSCardsPage, InsertedCardsCarryTheirEditableHtmlWithPageLinks)
{
    const auto card = studyCard(6, QStringLiteral("<img src=\"card-attachment://Pic.PNG\">"));
    const QString identifier = QStringLiteral("0123456789abcdef0123456789abcdef");
    QString expectedHtml;
    // The flags and the 1.5 have to match what insertCard uses below, or the two HTML texts differ
    // for reasons unrelated to links.
    LWCardHTML::appendCardAsHtmlTo(*card, expectedHtml, true, nullptr, false, 1.5);
    // Makes sure that the replacement below has a link to act on.
    ASSERT_TRUE(expectedHtml.contains(QStringLiteral("card-attachment://Pic.PNG")));
    expectedHtml.replace(QStringLiteral("card-attachment://Pic.PNG"),
        QStringLiteral("lwdocument://") + identifier + QStringLiteral("/Pic.PNG"));

    RecordingCaller page;
    LWJSCardsPage_insertCard(page, *card, 3, true, 1.5, identifier);
    // Only the HTML, the 3 and the true are sent; the 1.5 and the document identifier serve to
    // make the HTML and are no arguments of the page function.
    const QJsonArray expected { expectedHtml, 3, true };
    EXPECT_EQ(page.calls,
        QStringList(QStringLiteral("cardsPage.insertCard(")
            + QString::fromUtf8(QJsonDocument(expected).toJson(QJsonDocument::Compact)) + QLatin1Char(')')));
}
