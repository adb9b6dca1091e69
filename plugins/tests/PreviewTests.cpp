// The preview's page plan as a table, and previews drawn through the real loader into a request
// that keeps its pages (no web engine).

#include "LWPluginDocumentRegistry.h"
#include "LWPluginTestSupport.h"
#include "LWPreviewPagePlan.h"

namespace {

// The first test checks the page plan as plain data: planForDeck walks a deck and yields the cards
// that get a page plus the number of study cards left out. The fixture's tests go through the
// loaded generator plug-in, which fills a request object with finished pages whose markup, sizes
// and link rewriting are then inspected. Drawing registers the open deck in a registry shared by
// the process, so the tests also check that it is gone afterwards.
QStringList pageTitles(const LWPreviewPagePlan& plan)
{
    QStringList titles;
    for (const auto& card : plan.cardPages) {
        // The casts are unchecked, so this test alone decides which class the card is read as.
        if (card->isTopicCard())
            titles << static_cast<const LWTopicCard&>(*card).title().value_or(QString());
        else
            titles << static_cast<const LWStudyCard&>(*card).top().value_or(QString());
    }
    return titles;
}

} // namespace

TEST(PreviewPagePlan, CardsUpToTheHundredthStudyCardThenTheCountLeftOut)
{
    LWCardList underTopics;
    // T1 holds Q1 to Q50, T2 holds Q51 to Q100 and T3 the rest. The plan takes T1, 50 cards, T2
    // and 50 cards, which makes 102 pages; T3 gets no page and its 50 cards are the ones left out.
    for (int t = 0; t < 3; ++t)
        underTopics.append(testTopic(QStringLiteral("T%1").arg(t + 1), testStudyCards(50, t * 50 + 1)));
    // A topic behind the hundredth study card gets no page, and it is not counted as left out
    // because only study cards are.
    LWCardList hundredThenTopic = testStudyCards(100);
    hundredThenTopic.append(testTopic(QStringLiteral("After"), {}));
    LWCardList topicOnHundredth = testStudyCards(99);
    auto lastWithChild = testStudyCard(QStringLiteral("Q100"), QStringLiteral("A100"));
    topicOnHundredth.append(
        testTopic(QStringLiteral("T"), { lastWithChild, testStudyCard(QStringLiteral("Q101"), {}) }));

    // The row for 150 cards under topics is read again by its index after the loop, so a row
    // inserted above it shifts that index.
    const struct {
        const char* name;
        std::shared_ptr<LWDeck> deck;
        qsizetype pages;
        qint64 leftOut;
        QString lastPage;
    } cases[] = {
        { "no deck", nullptr, 0, 0, QString() },
        { "no cards", testDeck({}), 0, 0, QString() },
        { "100 study cards and a topic after them", testDeck(hundredThenTopic), 100, 0, QStringLiteral("Q100") },
        { "101 study cards", testDeck(testStudyCards(101)), 100, 1, QStringLiteral("Q100") },
        { "150 study cards under topics", testDeck(underTopics), 102, 50, QStringLiteral("Q100") },
        { "topics only", testDeck({ testTopic(QStringLiteral("A"), { testTopic(QStringLiteral("B"), {}) }) }), 2, 0,
            QStringLiteral("B") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row passes a null pointer, which has to give an empty plan just like a deck
        // without cards.
        const LWPreviewPagePlan plan = LWPreviewPagePlan::planForDeck(c.deck.get());
        EXPECT_EQ(plan.cardPages.size(), c.pages);
        EXPECT_EQ(plan.studyCardsLeftOut, c.leftOut);
        // For an empty plan the index is -1; value() then returns an empty string, which equals
        // the expected QString().
        EXPECT_EQ(pageTitles(plan).value(plan.cardPages.size() - 1), c.lastPage);
    }
    // Topic pages come before their children; the walk stops at the 100th study card.
    const QStringList underTopicTitles = pageTitles(LWPreviewPagePlan::planForDeck(cases[4].deck.get()));
    EXPECT_EQ(underTopicTitles.mid(0, 2), (QStringList { QStringLiteral("T1"), QStringLiteral("Q1") }));
    // T1 is at index 0 and its fifty cards at 1 to 50, so the second topic follows at 51.
    EXPECT_EQ(underTopicTitles.value(51), QStringLiteral("T2"));
}

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's folder or plug-in
// handle. The plug-in is declared after the folder and is therefore released before the folder is
// deleted.
class PreviewTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Tests assert this pointer before calling preview(), which dereferences it without a check.
    std::unique_ptr<LWPluginInterface> plugin
        = loadTestPlugin("QuickLookGenerator", kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID);

    QString path(const QString& name) const { return dir.filePath(name); }

    // The plug-in receives the address of the local request and fills it during the call. A bad
    // status is only recorded, since a fatal assertion needs a function returning void; callers
    // check the request themselves.
    LWPreviewRequest preview(const QString& file) const
    {
        LWPreviewRequest request;
        const LWOSStatus status = plugin->table<QLGeneratorInterfaceStruct>()->GeneratePreviewForURL(
            plugin->interface(), &request, fileURLText(file).toUtf8().constData(), kTestDeckContentType, nullptr);
        EXPECT_EQ(status, 0);
        return request;
    }
};

} // namespace

TEST_F(PreviewTest, PagesAreTheCoverTheCardsAndTheClosingCount)
{
    ASSERT_TRUE(plugin);
    const QString deck = path(QStringLiteral("Deck.flashcards"));
    LWCardList cards = testStudyCards(101);
    // This card becomes page 1, right behind the cover, while page 2 stays an unstudied card to
    // compare it with.
    cards[0] = testStudyCard(QStringLiteral("Studied"), QStringLiteral("well"), { 1, 1, 1 });
    ASSERT_TRUE(writeDeckFile(deck, testDeck(cards)));
    const LWPreviewRequest request = preview(deck);
    ASSERT_TRUE(request.flushed);
    // Of 101 study cards 100 are shown, and the one left over brings the closing page that reads
    // "1 more cards".
    ASSERT_EQ(request.pages.size(), 1 + 100 + 1);
    EXPECT_EQ(request.mediaBox, QSizeF(455, 320));
    EXPECT_EQ(request.properties.value(QStringLiteral("Width")).toDouble(), 455.0);
    for (const LWHTMLPage& page : request.pages) {
        EXPECT_EQ(page.size, QSizeF(455, 320));
        EXPECT_EQ(page.baseURL, QUrl(QStringLiteral("lwpreview://quicklook/")));
        // A placeholder still present would mean that the page template was not filled in
        // completely.
        EXPECT_FALSE(page.markup.contains(QStringLiteral("@@CARDS_BOX@@")));
        EXPECT_TRUE(page.markup.contains(QStringLiteral("script-src 'none'")));
    }
    EXPECT_TRUE(request.pages.first().markup.contains(QStringLiteral("cover card")));
    EXPECT_TRUE(request.pages.at(1).markup.contains(QStringLiteral("Studied")));
    EXPECT_TRUE(request.pages.last().markup.contains(QStringLiteral("1 more cards")));
    // A studied card's badge has the colour of its confidence; an unstudied one has none.
    EXPECT_TRUE(request.pages.at(1).markup.contains(QStringLiteral("background-color")))
        << request.pages.at(1).markup.toStdString();
    EXPECT_FALSE(request.pages.at(2).markup.contains(QStringLiteral("background-color")));
    EXPECT_EQ(LWPluginDocumentRegistry::sharedRegistry().count(), 0);
}

TEST_F(PreviewTest, AttachmentLinksPointAtTheOpenDocument)
{
    ASSERT_TRUE(plugin);
    const QString deck = path(QStringLiteral("Pictures.flashcards"));
    // The name sits where a URL has its host, which URL parsers turn to lower case. The capital
    // letters show whether it passes through unchanged.
    ASSERT_TRUE(writeDeckFile(deck,
        testDeck({ testStudyCard(QStringLiteral("<img src=\"card-attachment://Pic.PNG\">"), QStringLiteral("x")) }),
        { { QStringLiteral("Pic.PNG"), QByteArray("png bytes") } }));
    const LWPreviewRequest request = preview(deck);
    ASSERT_EQ(request.pages.size(), 2);
    const QString markup = request.pages.at(1).markup;
    // Captures the 32 hex digits under which the document was registered; the rewritten links
    // below must carry the same ones.
    const QRegularExpression link(QStringLiteral("lwdocument://([0-9a-f]{32})/Pic\\.PNG"));
    const QRegularExpressionMatch match = link.match(markup);
    ASSERT_TRUE(match.hasMatch()) << markup.toStdString();
    const QString identifier = match.captured(1);

    // Refers into the request, which must stay alive while the function is used.
    const auto& rewrite = request.pages.at(1).rewriteResourceRequest;
    // Only the exact lower-case scheme followed by a name is rewritten. A different case, another
    // scheme or a bare scheme comes back as it was.
    const struct {
        QString url;
        std::optional<QString> expected;
    } cases[] = {
        { QStringLiteral("card-attachment://Pic.PNG"), QStringLiteral("lwdocument://%1/Pic.PNG").arg(identifier) },
        { QStringLiteral("Card-Attachment://Pic.PNG"), QStringLiteral("Card-Attachment://Pic.PNG") },
        { QStringLiteral("https://example.com/a.png"), QStringLiteral("https://example.com/a.png") },
        { QStringLiteral("card-attachment:"), QStringLiteral("card-attachment:") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(rewrite(c.url), c.expected);
    }
    // The document was served only while the preview was drawn.
    EXPECT_FALSE(LWPluginDocumentRegistry::sharedRegistry().documentForIdentifier(identifier));
}

TEST_F(PreviewTest, UnreadableDecksPreviewAsTheCoverAlone)
{
    ASSERT_TRUE(plugin);
    for (const LWHostileDeck& hostile : writeHostileDecks(dir.path())) {
        SCOPED_TRACE(hostile.name);
        const LWPreviewRequest request = preview(hostile.path);
        ASSERT_TRUE(request.flushed);
        // A deck whose damage spares the cards still shows its three cards behind the cover.
        EXPECT_EQ(request.pages.size(), hostile.cardsIntact ? 1 + 3 : 1);
    }
    // A deck that failed to load must not stay registered either.
    EXPECT_EQ(LWPluginDocumentRegistry::sharedRegistry().count(), 0);
}
