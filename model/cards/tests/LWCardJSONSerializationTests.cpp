/*
 * Feeds hand-written JSON and hand-built card trees through LWCardJSONSerialization and compares
 * the results. Reading tests parse text with json(), turn it into cards and flatten the tree with
 * describe(), so that one string comparison covers structure, texts and ratings at once. Writing
 * tests check the member names with keysOf() and single values directly. The last test joins both
 * directions, first on a small mixed tree and then on a very deep one. Warnings about unknown
 * cards are observed through LWTestLogCapture, which has to exist before the call whose log lines
 * are wanted.
 */
#include "LWCardJSONSerialization.h"
#include "LWTestLogCapture.h"
#include "LWTopicCard.h"

#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Any JSON value from its text.
QJsonValue json(const char* text)
{
    QJsonParseError error;
    // The brackets make any value, such as a bare string or number, the first element of an array,
    // because a JSON document in Qt has an array or an object at its top. After a parse error the
    // array is empty and the caller gets an undefined value; the EXPECT reports it but does not
    // stop the test.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

QString textOrTilde(const std::optional<QString>& text)
{
    // Keeps a missing text apart from an empty one: std::nullopt gives "~", an empty string gives
    // "".
    return text.value_or(QStringLiteral("~"));
}

QString ratings(bool present, const std::shared_ptr<const LWStudyStats>& stats)
{
    // The presence flag is tested first because stats is dereferenced below without a null check.
    // Present statistics without ratings give an empty string, which differs from "-".
    if (!present)
        return QStringLiteral("-");
    QStringList list;
    for (qint64 rating : stats->pastResults())
        list.append(QString::number(rating));
    return list.join(u',');
}

// A compact picture of a card tree: S(identifier|top|bottom|forward ratings|reverse ratings) and
// T(identifier|title)[children]; "~" for a missing text, "-" for missing statistics.
QString describe(const std::shared_ptr<LWCard>& card)
{
    if (!card)
        return QStringLiteral("null");
    if (auto* study = dynamic_cast<LWStudyCard*>(card.get())) {
        // One arg() call with all the texts replaces the markers in a single pass, so a "%1"
        // inside a card's text is not taken for a marker.
        return QStringLiteral("S(%1|%2|%3|%4|%5)")
            .arg(textOrTilde(study->legacyIdentifier()), textOrTilde(study->top()), textOrTilde(study->bottom()),
                ratings(study->hasStudyStats(), study->studyStats()),
                ratings(study->hasReverseStudyStats(), study->reverseStudyStats()));
    }
    // The cast is unchecked: whatever is neither null nor a study card must be a topic card here.
    // A ForeignCard must not be passed to this function.
    auto& topic = static_cast<LWTopicCard&>(*card);
    QStringList children;
    for (const auto& child : *topic.cards())
        children.append(describe(child));
    return QStringLiteral("T(%1|%2)[%3]")
        .arg(textOrTilde(topic.legacyIdentifier()), textOrTilde(topic.title()), children.join(u','));
}

// A set makes the comparison independent of member order, while a surplus or a lacking member
// still fails it.
QSet<QString> keysOf(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// A card that is neither a study nor a topic card.
class ForeignCard : public LWCard {
public:
    std::optional<QString> versionstamp() const override { return std::nullopt; }

protected:
    std::shared_ptr<LWCard> makeCopy() const override { return std::make_shared<ForeignCard>(); }
};

} // namespace

TEST(LWCardJSONSerialization, ReadingTakesKnownCardsAndTreatsWrongKindsAsMissing)
{
    // Fixes the local time zone so that the date check at the end does not depend on the machine.
    // tzset() makes the C library take over the changed variable, and the setting stays for the
    // rest of the process.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // Each row gives the JSON, the expected describe() text (or "null" when no card results) and
    // the expected warnings. Absent, null or wrongly typed statistics give present statistics
    // without ratings, hence "||)" and not "-". The digits of "pastresults" are not the ratings
    // themselves: "102" reads as 1,2,3 and "0" as 2. Elements of "cards" that are not objects are
    // skipped with one warning apiece, whereas a "cards" member that is itself an object gives no
    // children and no warning.
    const struct {
        const char* json;
        const char* card;
        QStringList warnings;
    } rows[] = {
        { R"({"type": "card", "identifier": "i1", "top": "q", "bottom": "a"})", "S(i1|q|a||)", {} },
        { R"({"type": "studycard", "top": "q", "studystats": null, "reversestudystats": null})", "S(~|q|~||)", {} },
        { R"({"type": "studycard", "studystats": {"pastresults": "102"}, "reversestudystats": {"pastresults": "0"}})",
            "S(~|~|~|1,2,3|2)", {} },
        { R"({"type": "topiccard", "identifier": "t", "title": "T"})", "T(t|T)[]", {} },
        { R"({"type": "topiccard", "title": "T", "cards": [{"type": "flipcard"}, {"type": "card", "top": "x"}]})",
            "T(~|T)[S(~|x|~||)]", { "Unknown card type: flipcard" } },
        { R"({"type": "topiccard", "cards": [1, null, "studycard", [], {"type": "card"}]})", "T(~|~)[S(~|~|~||)]",
            { "Unknown card type: (null)", "Unknown card type: (null)", "Unknown card type: (null)",
                "Unknown card type: (null)" } },
        { R"({"type": "topiccard", "title": 3, "identifier": null, "cards": {"0": {"type": "card"}}})", "T(~|~)[]",
            {} },
        { R"({"type": "studycard", "identifier": 5, "top": ["x"], "bottom": {"a": 1}, "studystats": "102",
              "reversestudystats": 7})",
            "S(~|~|~||)", {} },
        { R"({"type": "bogus", "top": "q"})", "null", { "Unknown card type: bogus" } },
        { R"({"type": 5})", "null", { "Unknown card type: 5" } },
        { R"({"type": ["card"]})", "null", { R"(Unknown card type: ["card"])" } },
        { R"({"type": "Card"})", "null", { "Unknown card type: Card" } },
        { R"({})", "null", { "Unknown card type: (null)" } },
        { R"("studycard")", "null", { "Unknown card type: (null)" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        // Created anew for each row and before the read, so the captured lines belong to this row
        // alone.
        const LWTestLogCapture log;
        EXPECT_EQ(
            describe(LWCardJSONSerialization::cardForJSONDictionary(json(row.json))), QString::fromUtf8(row.card));
        QStringList warnings;
        // Log lines are fields separated by bars, and field 1, after the level, holds the message.
        // prepend() reverses the order of the lines; the only row with several warnings expects
        // four equal texts, so there it is their number that counts.
        for (const QString& line : log.linesContaining(QStringLiteral("Unknown card type")))
            warnings.prepend(line.section(u'|', 1, 1).trimmed());
        EXPECT_EQ(warnings, row.warnings);
        // Goes over all captured lines, not just those about card types, so a message of another
        // level fails the row too.
        for (const QString& line : log.lines())
            EXPECT_TRUE(line.startsWith(QStringLiteral(" WARN|"))) << line.toStdString();
    }

    // Statistics in the legacy form keep their date.
    const auto card = std::dynamic_pointer_cast<LWStudyCard>(LWCardJSONSerialization::cardForJSONDictionary(json(
        R"({"type": "card", "studystats": {"pastresults": "1", "laststudied": "2015-03-04T21:05:09.250+0100"}})")));
    ASSERT_TRUE(card);
    // 21:05:09.250 at an offset of +0100 is 20:05:09.250 in UTC; the milliseconds have to survive
    // as well.
    EXPECT_EQ(card->studyStats()->lastStudied(), QDateTime(QDate(2015, 3, 4), QTime(20, 5, 9, 250), Qt::UTC));

    // A single card object is not an array and gives an empty list, not a list of one.
    EXPECT_TRUE(LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(json(R"({"type": "card"})")).isEmpty());
    const LWCardList list = LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(
        json(R"([{"type": "card", "top": "1"}, {"type": "x"}, {"type": "topiccard", "title": "2"}])"));
    // The entry of type "x" leaves no null gap behind, so the topic moves up from index 2 to index
    // 1.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(describe(list.at(1)), QStringLiteral("T(~|2)[]"));
}

TEST(LWCardJSONSerialization, WritingGivesExactlyTheDocumentedMembers)
{
    auto bare = std::make_shared<LWStudyCard>();
    // Gives the card a rating, so that the null statistics below show that existing ones are left
    // out.
    bare->rate(1);
    const std::optional<QJsonObject> study = LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(*bare);
    ASSERT_TRUE(study);
    EXPECT_EQ(
        keysOf(*study), (QSet<QString> { "type", "identifier", "top", "bottom", "studystats", "reversestudystats" }));
    EXPECT_EQ(study->value("type"), QJsonValue("studycard"));
    for (const char* key : { "identifier", "top", "bottom" })
        EXPECT_EQ(study->value(QLatin1String(key)), QJsonValue(""));
    // value() returns an undefined value for an absent member, and isNull() is false for that. The
    // check thus needs the member to be there and to hold null.
    EXPECT_TRUE(study->value("studystats").isNull());
    EXPECT_TRUE(study->value("reversestudystats").isNull());

    // Missing sides come back as empty texts, not missing ones.
    EXPECT_EQ(describe(LWCardJSONSerialization::cardForJSONDictionary(*study)), QStringLiteral("S(||||)"));

    auto inner = LWStudyCard::studyCardWithTop(QStringLiteral("q"), QStringLiteral("a"), 4);
    inner->setLegacyIdentifier(QStringLiteral("s1"));
    auto topic = LWTopicCard::topicCardWithTitle(std::nullopt, 3);
    topic->setCards({ inner, std::make_shared<ForeignCard>() });

    const LWTestLogCapture log;
    const std::optional<QJsonObject> written = LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(*topic);
    ASSERT_TRUE(written);
    EXPECT_EQ(keysOf(*written), (QSet<QString> { "type", "identifier", "title", "cards" }));
    EXPECT_EQ(written->value("type"), QJsonValue("topiccard"));
    EXPECT_EQ(written->value("title"), QJsonValue(""));
    const QJsonArray children = written->value("cards").toArray();
    ASSERT_EQ(children.size(), 1); // the foreign card is left out
    EXPECT_EQ(children.at(0).toObject().value("identifier"), QJsonValue("s1"));
    // Must come before the last check, which hands over another foreign card while the same log is
    // still capturing. The bar at the end of the search text makes sure that the type name stops
    // there.
    EXPECT_EQ(log.linesContaining(QStringLiteral("Unknown card type: (anonymous namespace)::ForeignCard |")).size(), 1);

    EXPECT_FALSE(LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(ForeignCard()));
}

TEST(LWCardJSONSerialization, NestedTreesRoundTripInOrder)
{
    // The bottom is missing, not empty. Writing turns it into "", which is why the cards read back
    // show S(|A|||) without any "~".
    auto card = [](const char* top) { return LWStudyCard::studyCardWithTop(QString::fromUtf8(top), {}, 0); };
    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("T2"), 0);
    inner->setCards({ card("B"), card("C") });
    auto outer = LWTopicCard::topicCardWithTitle(QStringLiteral("T1"), 0);
    // Topics stand between study cards and one topic is empty, so a writer that grouped cards by
    // kind or dropped empty topics would be noticed.
    outer->setCards({ card("A"), inner, LWTopicCard::topicCardWithTitle(QStringLiteral("T3"), 0), card("D") });
    const LWCardList tree { outer, card("E") };

    const QJsonArray written = LWCardJSONSerialization::_primitiveArrayForCards(tree);
    const LWCardList read = LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(written);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(describe(read.at(0)), QStringLiteral("T(|T1)[S(|A|||),T(|T2)[S(|B|||),S(|C|||)],T(|T3)[],S(|D|||)]"));
    EXPECT_EQ(describe(read.at(1)), QStringLiteral("S(|E|||)"));

    // Nesting as deep as the JSON parser accepts reads and writes back the same.
    constexpr int kDepth = 500;
    // Each level opens one object and one array, so with the innermost card 1001 containers are
    // nested. The text is built in loops and closed by as many "]}" as there were openings.
    QByteArray text;
    for (int level = 0; level < kDepth; ++level)
        text += R"({"type": "topiccard", "title": "t", "cards": [)";
    text += R"({"type": "card", "top": "bottom"})";
    for (int level = 0; level < kDepth; ++level)
        text += "]}";
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // A text the parser refuses gives a null document, which is not an object, so the test stops
    // here before using it.
    ASSERT_TRUE(document.isObject());
    const auto deep = LWCardJSONSerialization::cardForJSONDictionary(document.object());
    ASSERT_TRUE(deep);
    EXPECT_EQ(LWTopicCard::deepStudyCardCountFor({ deep }), 1);
    // The document is read a second time into separate cards, and both trees must be written as
    // the same text.
    EXPECT_EQ(QJsonDocument(*LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(*deep)).toJson(),
        QJsonDocument(LWCardJSONSerialization::JSONDictionaryWithoutStudyStats(
                          *LWCardJSONSerialization::cardForJSONDictionary(document.object()))
                          .value())
            .toJson());
}
