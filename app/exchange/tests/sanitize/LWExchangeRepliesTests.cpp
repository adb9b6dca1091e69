// What the web imports and the upload read of the services' answers: set addresses and replies of
// Cram and Quizlet, share links, deck indexes, image names and the upload's answer. These read
// outside input, so they also run under the sanitizers.

#include "LWCramQuizletSets.h"
#include "LWSharedDeckReplies.h"
#include "LWTestPrinters.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// Wraps a literal so that it can stand in a table column beside std::nullopt.
std::optional<QString> text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

TEST(LWCramQuizletSets, AddressesNameServiceAndSet)
{
    const QString cram = QStringLiteral("cram.test");
    const QString quizlet = QStringLiteral("quizlet.test");
    // The prompt is the fallback for an address of neither domain. Three rows give it a value
    // other than the expected service, to show that a matching domain overrides it.
    struct Case {
        const char* address;
        LWCardSetService prompt;
        LWCardSetService service;
        std::optional<QString> identifier;
    };
    const Case cases[] = {
        { "https://cram.test/flashcards/example-12345", LWCardSetService::Quizlet, LWCardSetService::Cram, text("12345") },
        { "https://cram.test/flashcards/example-12345/", LWCardSetService::Cram, LWCardSetService::Cram, std::nullopt },
        { "https://cram.test/flashcards/vocabulaire-été", LWCardSetService::Cram, LWCardSetService::Cram, text("été") },
        { "https://quizlet.test/12345/example-flash-cards/", LWCardSetService::Cram, LWCardSetService::Quizlet,
            text("12345") },
        { "https://quizlet.test/12345", LWCardSetService::Quizlet, LWCardSetService::Quizlet, std::nullopt },
        // The domain test ignores case, the set pattern does not.
        { "https://QUIZLET.TEST/12345/x/", LWCardSetService::Cram, LWCardSetService::Quizlet, std::nullopt },
        // A dot of the domain is no wildcard.
        { "https://quizletXtest/12345/x/", LWCardSetService::Quizlet, LWCardSetService::Quizlet, std::nullopt },
        // Neither domain: the prompt's service.
        { "https://example.org/sets-42", LWCardSetService::Cram, LWCardSetService::Cram, text("42") },
    };
    for (const Case& c : cases) {
        const QString address = QString::fromUtf8(c.address);
        // For quizletXtest neither domain matches, so Quizlet comes from the prompt there, and the
        // set pattern then finds no identifier because it wants the dot itself.
        const LWCardSetService service = LWCramQuizletSets::serviceForAddress(address, c.prompt, cram, quizlet);
        EXPECT_EQ(service, c.service) << c.address;
        // The two patterns differ. Cram's set is what follows the hyphen up to the end, so a
        // closing slash spoils it. Quizlet's is the number right after the domain, and it needs a
        // slash behind it: /12345 alone gives none.
        const std::optional<QString> identifier = service == LWCardSetService::Cram
            ? LWCramQuizletSets::_parseCramSetIdentifier(address)
            : LWCramQuizletSets::_parseQuizletSetIdentifier(address, quizlet);
        EXPECT_EQ(identifier, c.identifier) << c.address;
    }
}

TEST(LWCramQuizletSets, RepliesOfTheWrongShapeAreRefused)
{
    struct Case {
        LWCardSetService service;
        const char* body;
        // Zero is an answer of its own: an empty terms array is a valid set without cards, while
        // null in its place is a refusal.
        int items; // -1: refused
    };
    // Cram answers with an array around an object that has cards, Quizlet with a bare object that
    // has terms. Quizlet's terms wrapped in an array are therefore refused, as is Cram's empty
    // array.
    const Case cases[] = {
        { LWCardSetService::Cram, R"([{"cards":[{"front":"a"},{"front":"b"}]}])", 2 },
        { LWCardSetService::Cram, R"([])", -1 },
        { LWCardSetService::Cram, R"([{},{}])", -1 },
        { LWCardSetService::Cram, R"([{"cards":{}}])", -1 },
        { LWCardSetService::Cram, "<html><body>Not found</body></html>", -1 },
        { LWCardSetService::Cram, "", -1 },
        { LWCardSetService::Quizlet, R"({"terms":[]})", 0 },
        { LWCardSetService::Quizlet, R"({"terms":null})", -1 },
        { LWCardSetService::Quizlet, R"([{"terms":[]}])", -1 },
        // Malformed UTF-8 inside a text is replaced, not refused.
        { LWCardSetService::Quizlet, "{\"terms\":[{\"term\":\"a\xff\"}]}", 1 },
    };
    for (const Case& c : cases) {
        // QJsonDocument refuses malformed UTF-8, so the row with the stray byte passes only if the
        // body is decoded with replacement before it is parsed.
        const std::optional<QJsonArray> items = LWCramQuizletSets::itemsOfReply(c.service, QByteArray(c.body));
        EXPECT_EQ(items ? int(items->size()) : -1, c.items) << c.body;
    }
}

TEST(LWCramQuizletSets, ItemsBecomeEscapedSidesWithHints)
{
    // The service decides which keys are read: front, back, hint and image_url for Cram; term,
    // definition and the url inside image for Quizlet.
    const auto item = [](LWCardSetService service, const char* json) {
        return LWCramQuizletSets::itemFromValue(service, QJsonDocument::fromJson(json).object());
    };
    const std::optional<LWCardSetItem> cram
        = item(LWCardSetService::Cram, R"({"front":"a&b <i>","back":"x\r\ny\rz","hint":"  ","image_url":7})");
    ASSERT_TRUE(cram);
    EXPECT_EQ(LWCramQuizletSets::sideHTML(cram->front, {}), QStringLiteral("a&amp;b &lt;i&gt;"));
    // Both \r\n and a lone \r become one break tag and a newline. The tags must go in after
    // escaping, or their own angle brackets would be escaped like those of the text.
    EXPECT_EQ(LWCramQuizletSets::sideHTML(cram->back, {}), QStringLiteral("x<br/>\ny<br/>\nz"));
    // A hint of blanks counts as none, so no side gets an empty hint line.
    EXPECT_EQ(LWCramQuizletSets::trimmedHint(cram->hint), std::nullopt);
    EXPECT_EQ(cram->answerImageURL, std::nullopt); // a number is no address
    // The second argument stands in only for a side that is missing.
    EXPECT_EQ(LWCramQuizletSets::sideHTML(std::nullopt, QStringLiteral("Question…")), QStringLiteral("Question…"));
    EXPECT_EQ(LWCramQuizletSets::frontWithHint(QStringLiteral("f"), QStringLiteral("h")),
        QStringLiteral("<div>f</div><div>Hint: h</div>"));

    const std::optional<LWCardSetItem> quizlet
        = item(LWCardSetService::Quizlet, R"({"term":"t","definition":null,"image":{"url":"http://x/a.jpg"}})");
    ASSERT_TRUE(quizlet);
    EXPECT_EQ(quizlet->front, QStringLiteral("t"));
    // A JSON null counts as a missing side and does not spoil the item, which keeps its term and
    // its image.
    EXPECT_EQ(quizlet->back, std::nullopt);
    EXPECT_EQ(quizlet->answerImageURL, QStringLiteral("http://x/a.jpg"));
    // A value that is no object gives no item at all. The object on the next line still gives one,
    // but without an image address, because its image is a plain string and not an object with a
    // url.
    EXPECT_FALSE(LWCramQuizletSets::itemFromValue(LWCardSetService::Quizlet, QJsonValue(3)));
    EXPECT_FALSE(item(LWCardSetService::Quizlet, R"({"image":"http://x/a.jpg"})")->answerImageURL);
}

TEST(LWSharedDeckReplies, ShareLinksIndexesAndImageNames)
{
    // The port belongs to the domain, so the same host on 9090 is no share link, nor is one with
    // another character in place of the colon. Unlike Cram's addresses, a share link may end in a
    // slash.
    const QString domain = QStringLiteral("127.0.0.1:8080");
    const std::pair<const char*, std::optional<QString>> links[] = {
        { "http://127.0.0.1:8080/c/ABCDEF", text("ABCDEF") },
        { "http://127.0.0.1:8080/c/ABCDEF/", text("ABCDEF") },
        { "http://127.0.0.1:8080/", std::nullopt },
        { "http://127.0.0.1:8080/c", std::nullopt },
        { "http://127.0.0.1:9090/c/ABCDEF", std::nullopt },
        { "http://127.0.0.1X8080/c/ABCDEF", std::nullopt },
    };
    for (const auto& [link, identifier] : links)
        EXPECT_EQ(LWSharedDeckReplies::_parseSharedDeckIdentifier(QString::fromUtf8(link), domain), identifier) << link;

    // All three keys are required: two texts and an array of texts. One value of the wrong kind,
    // even a single number among the files, refuses the whole index.
    const std::pair<const char*, bool> indexes[] = {
        { R"({"cards":"http://h/c.json","deckInfo":"http://h/d.json","files":[]})", true },
        { R"({"cards":"http://h/c.json","deckInfo":"http://h/d.json"})", false },
        { R"({"cards":"http://h/c.json","deckInfo":7,"files":[]})", false },
        { R"({"cards":"http://h/c.json","deckInfo":"http://h/d.json","files":[1]})", false },
        { R"([])", false },
        { "<html></html>", false },
    };
    for (const auto& [body, valid] : indexes)
        EXPECT_EQ(LWSharedDeckReplies::indexFromReply(body).has_value(), valid) << body;

    // The name has to be judged after decoding: %2e%2e is the parent folder, %2F a path separator,
    // and %00 and %0A are control characters. The query is no part of it, so a%20b.png?x=1 gives
    // "a b.png".
    const std::pair<const char*, std::optional<QString>> names[] = {
        { "http://h/f/0123.jpg", text("0123.jpg") },
        { "http://h/f/a%20b.png?x=1", text("a b.png") },
        { "http://h/f/", std::nullopt },
        { "http://h/f/..", std::nullopt },
        { "http://h/f/%2e%2e", std::nullopt },
        { "http://h/f/a%2Fb.png", std::nullopt },
        { "http://h/f/a%00.png", std::nullopt },
        { "http://h/f/a%0A.png", std::nullopt },
    };
    for (const auto& [address, name] : names)
        EXPECT_EQ(LWSharedDeckReplies::imageFileNameOfAddress(QString::fromUtf8(address)), name) << address;
}

TEST(LWSharedDeckReplies, UploadAnswersAreWebAddresses)
{
    // Blanks and line ends around the answer are cut off. The scheme is matched without regard to
    // case, but the link keeps its spelling. httpfoo shows that starting with http is not enough.
    const std::pair<const char*, std::optional<QString>> answers[] = {
        { "  HTTP://127.0.0.1:1/c/ABC123 \r\n", text("HTTP://127.0.0.1:1/c/ABC123") },
        { "https://example.org/c/X", text("https://example.org/c/X") },
        { "<html><body>Error</body></html>", std::nullopt },
        { "httpfoo:bar", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& [body, link] : answers)
        EXPECT_EQ(LWSharedDeckReplies::shareLinkFromUploadAnswer(body), link) << body;
}
