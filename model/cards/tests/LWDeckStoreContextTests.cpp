/*
 * Checks how a deck is read from JSON, written back, and split into three JSON texts for a
 * snapshot. The reading tests pass literal JSON through object() into _deckFromSerializedDeck and
 * compare the getters of the deck that comes out. The snapshot tests go the other way and shrink
 * each card list text with summary() to a list of short names. Reading reports an unsupported
 * study direction only through the log, so a log capture has to be alive before the deck is read.
 */
#include "LWDeckStoreContext.h"
#include "LWTestLogCapture.h"
#include "LWTopicCard.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A parse error fails the test without ending it; the result is then an empty object, so later
// expectations usually fail too.
QJsonObject object(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// A set makes the comparison independent of the order in which the object lists its keys.
QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

std::shared_ptr<LWStudyCard> study(const QString& top)
{
    auto card = LWStudyCard::studyCardWithTop(top, QStringLiteral("b"), 0);
    card->setLegacyIdentifier(top);
    return card;
}

// The "top" or "title" of each dictionary of a JSON list text, with "[n]" after topics holding n cards.
QStringList summary(const std::optional<QByteArray>& text)
{
    QStringList names;
    // An absent text and the text "[]" both give an empty list, so comparing with an empty list
    // does not tell them apart.
    if (!text)
        return names;
    for (const QJsonValue& value : QJsonDocument::fromJson(*text).array()) {
        const QJsonObject card = value.toObject();
        // A topic without a "cards" member also reads as "[0]".
        if (card.value("type") == QJsonValue("topiccard"))
            names.append(
                QStringLiteral("%1[%2]").arg(card.value("title").toString()).arg(card.value("cards").toArray().size()));
        else
            names.append(card.value("top").toString());
    }
    return names;
}

} // namespace

TEST(LWDeckStoreContext, ReadingTheDeckMembers)
{
    // Created before the first read, because the check for an empty log further down covers both
    // decks read until then.
    const LWTestLogCapture log;
    const auto empty = LWDeckStoreContext::_deckFromSerializedDeck(QJsonObject());
    EXPECT_EQ(empty->legacyTitle(), QStringLiteral("n/a"));
    EXPECT_EQ(empty->legacyIdentifier(), std::nullopt);
    EXPECT_TRUE(empty->coverStyle()->isEqual(LWCoverStyle::defaultStyle().get()));
    EXPECT_EQ(empty->studyCardsCount(), 0);
    EXPECT_EQ(empty->studyProgress(), 0.0);
    EXPECT_EQ(empty->preferredStudyDirection(), 0);
    EXPECT_TRUE(empty->cards().isEmpty());

    // No value is compared for downloadDate and author, but the empty log below shows that reading
    // them raises no message.
    const auto deck = LWDeckStoreContext::makeNewDeckFromDownloadData(object(R"({
        "identifier": "d1", "title": "Birds", "studyCardsCount": 2, "studyProgress": 50.5,
        "preferredStudyDirection": 1, "downloadDate": "2015-03-04T21:05:09.250+0100", "author": {"name": "x"},
        "coverStyle": {"startColor": "#f4314a", "endColor": "#ff728f", "icon": "Globe"},
        "cards": [{"type": "card", "top": "q"}, {"type": "topiccard", "title": "T"}]})"));
    EXPECT_EQ(deck->legacyIdentifier(), QStringLiteral("d1"));
    EXPECT_EQ(deck->legacyTitle(), QStringLiteral("Birds"));
    EXPECT_EQ(deck->studyCardsCount(), 2);
    EXPECT_EQ(deck->studyProgress(), 50.5);
    EXPECT_EQ(deck->preferredStudyDirection(), 1);
    EXPECT_EQ(deck->coverStyle()->iconName(), QStringLiteral("Globe"));
    EXPECT_EQ(deck->coverStyle()->startHexColor(), QStringLiteral("#f4314a"));
    ASSERT_EQ(deck->cards().size(), 2);
    EXPECT_TRUE(deck->cards().at(1)->isTopicCard());
    // Reading does not finish the deck: keys are assigned by finishInitialization.
    EXPECT_EQ(deck->cards().at(0)->primaryKey(), 0);
    EXPECT_TRUE(log.lines().isEmpty());

    // Only a title that is not a string falls back to "n/a"; an empty string counts as a title of
    // its own.
    const struct {
        const char* json;
        const char* title;
    } titles[] = { { R"({"title": ""})", "" }, { R"({"title": null})", "n/a" }, { R"({"title": 5})", "n/a" } };
    for (const auto& row : titles)
        EXPECT_EQ(
            LWDeckStoreContext::_deckFromSerializedDeck(object(row.json))->legacyTitle(), QString::fromUtf8(row.title));
}

TEST(LWDeckStoreContext, NumbersReadAsOldLibrariesReadThem)
{
    // Each value goes into both members, so a row shows two conversions of one text. Integers drop
    // the fraction (-7.9 gives -7) and stop at the qint64 limits instead of wrapping. Strings are
    // read after leading blanks up to the first character that does not fit: "1e2" is 1 as an
    // integer, since the digits end at "e", but 100.0 as a real. 9007199254740993 is 2^53 + 1,
    // which no double can hold, so the integer must not pass through a double on its way.
    const struct {
        const char* value; // JSON text of the member
        qint64 integer; // as studyCardsCount
        double real; // as studyProgress
    } rows[] = {
        { "12", 12, 12.0 },
        { "7.9", 7, 7.9 },
        { "-7.9", -7, -7.9 },
        { "9007199254740993", 9007199254740993, 9007199254740992.0 },
        { "1e30", std::numeric_limits<qint64>::max(), 1e30 },
        { "-1e30", std::numeric_limits<qint64>::min(), -1e30 },
        { R"("  -3abc")", -3, -3.0 },
        { R"("+12.5%")", 12, 12.5 },
        { R"("1e2")", 1, 100.0 },
        { R"(".5")", 0, 0.5 },
        { R"("99999999999999999999")", std::numeric_limits<qint64>::max(), 1e20 },
        { R"("x7")", 0, 0.0 },
        { R"("")", 0, 0.0 },
        { "true", 0, 0.0 },
        { "null", 0, 0.0 },
        { "[3]", 0, 0.0 },
        { R"({"v": 3})", 0, 0.0 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        // The value is pasted in as it stands, so the row decides its JSON type: 12 becomes a
        // number, while "x7" brings its own quotes and becomes a string.
        const QByteArray text
            = QByteArray(R"({"studyCardsCount": )") + row.value + R"(, "studyProgress": )" + row.value + "}";
        const auto deck = LWDeckStoreContext::_deckFromSerializedDeck(object(text.constData()));
        EXPECT_EQ(deck->studyCardsCount(), row.integer);
        EXPECT_EQ(deck->studyProgress(), row.real);
    }
}

TEST(LWDeckStoreContext, UnsupportedStudyDirectionsBecomeForwardWithOneWarning)
{
    // The number is converted first and checked afterwards: 2.7 and "2" both become 2, and true
    // becomes 0, all without a warning. Only results outside 0 to 2 are replaced by 0 and logged.
    // The message shows a missing identifier as "(null)" and a missing title as "n/a".
    const struct {
        const char* json;
        qint64 direction;
        const char* warning; // nullptr: no warning
    } rows[] = {
        { R"({})", 0, nullptr },
        { R"({"preferredStudyDirection": 0})", 0, nullptr },
        { R"({"preferredStudyDirection": 1})", 1, nullptr },
        { R"({"preferredStudyDirection": 2.7})", 2, nullptr },
        { R"({"preferredStudyDirection": "2"})", 2, nullptr },
        { R"({"preferredStudyDirection": true})", 0, nullptr },
        { R"({"preferredStudyDirection": 5, "identifier": "d", "title": "T"})", 0,
            "Unsupported study direction '5' for deck: d/T" },
        { R"({"preferredStudyDirection": -1})", 0, "Unsupported study direction '-1' for deck: (null)/n/a" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        // A capture for each row keeps the warning of one row out of the count of the next.
        const LWTestLogCapture log;
        EXPECT_EQ(
            LWDeckStoreContext::_deckFromSerializedDeck(object(row.json))->preferredStudyDirection(), row.direction);
        const QStringList warnings = log.linesContaining(QStringLiteral("Unsupported study direction"));
        if (!row.warning) {
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings.first().startsWith(
            QStringLiteral(" WARN| ") + QString::fromUtf8(row.warning) + QStringLiteral(" |")))
            << warnings.first().toStdString();
    }
}

TEST(LWDeckStoreContext, WritingGivesTheNineMembersAndReadsBack)
{
    LWDeck deck;
    deck.setCards({ study(QStringLiteral("q")) });
    deck.setStudyCardsCount(1);
    deck.setStudyProgress(66.66666666666666);
    deck.setPreferredStudyDirection(2);
    QJsonObject written = LWDeckStoreContext::_serializeDeckWithoutStudyStats(deck);
    EXPECT_EQ(keysOf(written),
        (QSet<QString> { "identifier", "title", "coverStyle", "studyCardsCount", "cards", "studyProgress",
            "preferredStudyDirection", "downloadDate", "author" }));
    EXPECT_EQ(written.value("identifier"), QJsonValue(""));
    EXPECT_EQ(written.value("title"), QJsonValue(""));
    EXPECT_EQ(written.value("coverStyle").toObject(), LWCoverStyle::defaultStyle()->JSONDictionary());
    // The count has to be stored as an integer, not as a double, or large values would lose
    // digits.
    EXPECT_EQ(written.value("studyCardsCount").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(written.value("preferredStudyDirection").toInteger(), 2);
    // value() gives Undefined for a missing key, and isNull() is false for that, so this also
    // proves that the key is written.
    EXPECT_TRUE(written.value("downloadDate").isNull());
    EXPECT_TRUE(written.value("author").isNull());
    EXPECT_EQ(written.value("cards").toArray().size(), 1);

    // Through text and back.
    const auto read = LWDeckStoreContext::_deckFromSerializedDeck(
        QJsonDocument::fromJson(QJsonDocument(written).toJson()).object());
    // The title was never set but was written as an empty string, so it does not come back as the
    // "n/a" of a missing member.
    EXPECT_EQ(read->legacyTitle(), QStringLiteral(""));
    // Compared exactly: the JSON text must carry enough digits to restore the same double.
    EXPECT_EQ(read->studyProgress(), 66.66666666666666);
    EXPECT_EQ(read->preferredStudyDirection(), 2);
    EXPECT_EQ(read->cards().size(), 1);

    deck.setCoverStyle(nullptr);
    EXPECT_TRUE(LWDeckStoreContext::_serializeDeckWithoutStudyStats(deck).value("coverStyle").isNull());
}

TEST(LWDeckStoreContext, SnapshotSendsTheDeckInThreeParts)
{
    // Nine cards, more than the seven places of the first part.
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("T"), 0);
    for (int i = 1; i <= 9; ++i)
        topic->mutableCards().append(study(QString::number(i)));
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Title"), QStringLiteral("_blank"));
    deck->setCards({ topic, study(QStringLiteral("S")) });

    const auto snapshot = LWDeckStoreContext::snapshotForDeck(*deck);
    // The topic takes one of the seven places itself, so six of its nine cards follow and "S" is
    // not reached.
    EXPECT_EQ(summary(snapshot->firstSevenCardsData()), (QStringList { "T[0]", "1", "2", "3", "4", "5", "6" }));
    EXPECT_EQ(summary(snapshot->cardsData()), (QStringList { "T[9]", "S" }));
    const QJsonObject info = QJsonDocument::fromJson(snapshot->deckInfoData().value_or(QByteArray())).object();
    EXPECT_FALSE(info.contains("cards"));
    // The nine members of a written deck less "cards".
    EXPECT_EQ(info.size(), 8);
    EXPECT_EQ(info.value("identifier"), QJsonValue("_blank"));
    EXPECT_EQ(topic->cards()->size(), 9); // the deck itself is untouched

    const struct {
        LWCardList cards;
        QStringList first;
    } rows[] = {
        { { study("a"), study("b"), study("c") }, { "a", "b", "c" } },
        { {}, {} },
        { { topic }, { "T[0]", "1", "2", "3", "4", "5", "6" } },
    };
    for (const auto& row : rows) {
        LWDeck small;
        small.setCards(row.cards);
        EXPECT_EQ(summary(LWDeckStoreContext::snapshotForDeck(small)->firstSevenCardsData()), row.first);
    }

    // Nested topics are flattened into the same list; the count is checked before each card.
    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("U"), 0);
    inner->setCards({ study("x"), study("y") });
    auto outer = LWTopicCard::topicCardWithTitle(QStringLiteral("V"), 0);
    outer->setCards({ inner, study("z") });
    LWCardList first;
    // With a limit of 4 the walk takes V, U, x and y, then stops before z and w.
    LWDeckStoreContext::_copyFirst(4, { outer, study("w") }, first);
    QStringList names;
    for (const auto& card : first)
        names.append(
            card->isTopicCard() ? *static_cast<LWTopicCard&>(*card).title() : *static_cast<LWStudyCard&>(*card).top());
    EXPECT_EQ(names, (QStringList { "V", "U", "x", "y" }));
    // A topic enters the list as an emptied copy, because its cards follow it there as entries of
    // their own and the original must keep them.
    EXPECT_NE(first.at(0), outer);
    EXPECT_TRUE(first.at(0)->cards()->isEmpty());
    EXPECT_EQ(first.at(2), inner->cards()->at(0)); // study cards are taken themselves
}
