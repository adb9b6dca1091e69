/*
 * Tests how conditions on messages are evaluated and how message lists are turned from
 * property-list style maps into objects and back. The small helpers build valid maps and change
 * single values in them, so each case differs from a good message in a known way. Together the
 * reading tests separate two kinds of failure: an incomplete or unsupported message is dropped
 * alone, while a value of the wrong type empties the whole list.
 */
#include "PMMessage.h"
#include "PMMessageListSerializer.h"
#include "SystemLog.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Stores the number as a 64-bit integer; a bare literal would put an int into the variant.
QVariant integer(qint64 n)
{
    return QVariant::fromValue(n);
}

// The smallest message used here that the reader accepts: version 1, identifier, subject and text.
// ReadingRules shows that leaving out the version or the subject is enough to lose it.
QVariantMap validMessage(const QString& id)
{
    return { { QStringLiteral("v"), integer(1) }, { QStringLiteral("id"), id },
        { QStringLiteral("s"), QStringLiteral("Subject") }, { QStringLiteral("m"), QStringLiteral("Text") } };
}

// Works on its own copy, and insert replaces a value already there, so it can also overwrite a
// required key such as "v".
QVariantMap withValue(QVariantMap message, const QString& key, const QVariant& value)
{
    message.insert(key, value);
    return message;
}

// Puts the messages under "m", the key the reader takes the list from.
QList<PMMessage> readList(const QVariantList& messages)
{
    return PMMessageListSerializer().messagesFromDictionary({ { QStringLiteral("m"), messages } });
}

} // namespace

TEST(PMMessageCondition, AppliesByTheKindsOfBothSides)
{
    // Berlin: 23:30 UTC on 1 March is already 2 March there.
    const QTimeZone berlin("Europe/Berlin");
    // The zone comes from the system's time zone data; if that has no entry for it, the test stops
    // here rather than reporting wrong dates.
    ASSERT_TRUE(berlin.isValid());
    // In Berlin this is 00:30 on 2 March. The left date is reduced to that local day, so it counts
    // as 2 March 00:00: later than noon on 1 March, not before midnight of 2 March, but before
    // noon of that day. Comparing the raw instant would make the midnight case true.
    const QDateTime lateFirstOfMarchUtc(QDate(2020, 3, 1), QTime(23, 30), QTimeZone::utc());
    const QDateTime secondOfMarch(QDate(2020, 3, 2), QTime(0, 0), QTimeZone::utc());
    const QDateTime noonSecondOfMarch(QDate(2020, 3, 2), QTime(12, 0), QTimeZone::utc());
    // An invalid variant stands for a key that has no value.
    const QVariant absent;
    // The left side's kind decides how the right side is read. A text against a number gives its
    // leading integer, so "2.10" equals 2 and "x" equals 0, while a real on the right loses its
    // fraction, so 4.9 equals 4. The reverse, a number against a text, never applies, not even 2
    // against "2".
    const struct {
        const char* name;
        QVariant left;
        qint64 operation;
        QVariant right;
        bool applies;
    } cases[] = {
        { "equal texts", QStringLiteral("2.1"), PMMessageConditionEqual, QStringLiteral("2.1"), true },
        { "equal is case-sensitive", QStringLiteral("abc"), PMMessageConditionEqual, QStringLiteral("ABC"), false },
        { "pattern anywhere, any case", QStringLiteral("com.lernwick.Lernwick"), PMMessageConditionMatchesPattern,
            QStringLiteral("LERNWICK$"), true },
        { "pattern not found", QStringLiteral("abc"), PMMessageConditionMatchesPattern, QStringLiteral("^b"), false },
        { "bad pattern", QStringLiteral("abc"), PMMessageConditionMatchesPattern, QStringLiteral("(("), false },
        { "texts are not ordered", QStringLiteral("a"), PMMessageConditionLess, QStringLiteral("b"), false },
        { "text left, number right: leading integer", QStringLiteral("2.10"), PMMessageConditionEqual, integer(2),
            true },
        { "text without digits reads 0", QStringLiteral("x"), PMMessageConditionEqual, integer(0), true },
        { "number less", integer(3), PMMessageConditionLess, integer(4), true },
        { "number greater", integer(5), PMMessageConditionGreater, integer(4), true },
        { "real right is truncated", integer(4), PMMessageConditionEqual, 4.9, true },
        { "Boolean left counts as 1", true, PMMessageConditionEqual, integer(1), true },
        { "numbers match no pattern", integer(1), PMMessageConditionMatchesPattern, integer(1), false },
        { "number left, text right never applies", integer(2), PMMessageConditionEqual, QStringLiteral("2"), false },
        { "local day later than the right date", lateFirstOfMarchUtc, PMMessageConditionGreater,
            QDateTime(QDate(2020, 3, 1), QTime(12, 0), QTimeZone::utc()), true },
        { "local day midnight is not before that midnight", lateFirstOfMarchUtc, PMMessageConditionLess, secondOfMarch,
            false },
        { "local day before noon", lateFirstOfMarchUtc, PMMessageConditionLess, noonSecondOfMarch, true },
        { "dates are never equal", secondOfMarch, PMMessageConditionEqual, secondOfMarch, false },
        { "key absent holds for a missing key", absent, PMMessageConditionKeyAbsent, QStringLiteral("anything"), true },
        { "key absent without right operand", absent, PMMessageConditionKeyAbsent, absent, true },
        { "key absent fails for a present key", QStringLiteral("x"), PMMessageConditionKeyAbsent, absent, false },
        { "a missing key fails the rest", absent, PMMessageConditionEqual, integer(0), false },
        { "date against number", secondOfMarch, PMMessageConditionEqual, integer(0), false },
    };
    for (const auto& c : cases) {
        PMMessageCondition condition;
        // The key is the same throughout and the left value is passed in directly, so the cases
        // differ only in operands and operation. Passing the zone keeps the machine's own time
        // zone out of the result.
        condition.key = QStringLiteral("k");
        condition.operation = c.operation;
        condition.rightOperand = c.right;
        EXPECT_EQ(condition.appliesToLeftOperand(c.left, berlin), c.applies) << c.name;
    }
}

TEST(PMMessageListSerializer, ReadingRules)
{
    // Six messages go in and three come out: "ok", "full" and "conditions". Version 2, a missing
    // version and a missing subject each cost only the message concerned, and the rest keep their
    // order.
    const QList<PMMessage> messages = readList({
        validMessage(QStringLiteral("ok")),
        withValue(validMessage(QStringLiteral("v2")), QStringLiteral("v"), integer(2)),
        QVariantMap { { QStringLiteral("id"), QStringLiteral("noversion") },
            { QStringLiteral("s"), QStringLiteral("s") }, { QStringLiteral("m"), QStringLiteral("t") } },
        QVariantMap { { QStringLiteral("v"), integer(1) }, { QStringLiteral("id"), QStringLiteral("nosubject") },
            { QStringLiteral("m"), QStringLiteral("t") } },
        withValue(withValue(withValue(withValue(validMessage(QStringLiteral("full")), QStringLiteral("dal"),
                                          QStringLiteral(" \tGo\t ")),
                                QStringLiteral("aal"), QStringLiteral(" \t ")),
                      QStringLiteral("dau"), QStringLiteral(" https://example.org/a?b=1\n")),
            QStringLiteral("st"), QStringLiteral("YES")),
        withValue(validMessage(QStringLiteral("conditions")), QStringLiteral("co"),
            QVariantList {
                QVariantMap { { QStringLiteral("o"), integer(1) } }, // no key: dropped
                QVariantMap { { QStringLiteral("k"), QStringLiteral("PMMNumDaysOfUse") },
                    { QStringLiteral("o"), integer(2) }, { QStringLiteral("ro"), integer(3) } },
                QVariantMap {
                    { QStringLiteral("k"), QStringLiteral("a") }, { QStringLiteral("ro"), QStringLiteral("  ") } },
            }),
    });
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].identifier, QStringLiteral("ok"));
    // The input has "v" set to 1, yet the field stays 0: that key only decides whether the message
    // is read and does not fill this field.
    EXPECT_EQ(messages[0].version, 0);
    EXPECT_FALSE(messages[0].isLive);
    EXPECT_FALSE(messages[0].defaultActionLabel);
    const PMMessage& full = messages[1];
    EXPECT_EQ(full.defaultActionLabel, QStringLiteral("Go"));
    // A label of nothing but spaces and tabs counts as absent, not as an empty text.
    EXPECT_FALSE(full.alternateActionLabel);
    EXPECT_EQ(full.defaultActionUrl, QStringLiteral("https://example.org/a?b=1\n")); // only spaces and tabs go
    // The text "YES" is accepted as true where a Boolean could stand.
    EXPECT_TRUE(full.isSticky);
    const PMMessage& conditional = messages[2];
    // Of three conditions the one without a key is dropped, but its message survives. In the
    // others, operation 2 reads as greater, a missing operation defaults to equal, and a blank
    // right operand becomes an invalid variant.
    ASSERT_EQ(conditional.conditions.size(), 2);
    EXPECT_EQ(conditional.conditions[0].key, QStringLiteral("PMMNumDaysOfUse"));
    EXPECT_EQ(conditional.conditions[0].operation, PMMessageConditionGreater);
    EXPECT_EQ(conditional.conditions[0].rightOperand, integer(3));
    EXPECT_EQ(conditional.conditions[1].operation, PMMessageConditionEqual);
    EXPECT_FALSE(conditional.conditions[1].rightOperand.isValid());
}

TEST(PMMessageListSerializer, AValueOfTheWrongKindEmptiesTheWholeList)
{
    QStringList logged;
    // Catches the log lines, so that each failed read can be checked for its message.
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { logged << line; });
    // Each entry is a valid message with one value of an unexpected type, at the level of the
    // message, of its condition list or inside a single condition.
    const QVariantMap wrongs[] = {
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("dal"), integer(1)),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("id"), integer(7)),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("co"), QStringLiteral("not a list")),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("co"),
            QVariantList { QStringLiteral("not a dictionary") }),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("co"),
            QVariantList { QVariantMap { { QStringLiteral("k"), integer(1) } } }),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("co"),
            QVariantList { QVariantMap {
                { QStringLiteral("k"), QStringLiteral("a") }, { QStringLiteral("ro"), QVariantList {} } } }),
        withValue(validMessage(QStringLiteral("b")), QStringLiteral("st"), QVariantList {}),
        // Even in a message that would be skipped for its version.
        withValue(
            withValue(validMessage(QStringLiteral("b")), QStringLiteral("v"), integer(2)), QStringLiteral("u"), true),
    };
    for (const QVariantMap& wrong : wrongs) {
        // Cleared for each pass, so the count of 1 refers to this read alone.
        logged.clear();
        // Message "a" is valid and comes first, yet it is lost too: nothing read before the error
        // is returned.
        EXPECT_TRUE(readList({ validMessage(QStringLiteral("a")), wrong }).isEmpty());
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Error deserializing messages: ")));
    }
    // The same holds one level up, where "m" itself is a text instead of a list.
    EXPECT_TRUE(
        PMMessageListSerializer().messagesFromDictionary({ { QStringLiteral("m"), QStringLiteral("x") } }).isEmpty());
    setSystemLogSink(previous);
}

TEST(PMMessageListSerializer, WrittenListsReadBackAsTheSameMessages)
{
    // Sets only some fields, so the trip covers filled values as well as defaults.
    PMMessage message;
    message.identifier = QStringLiteral("id-1");
    message.subject = QStringLiteral("Hello");
    message.message = QStringLiteral("World");
    message.isLive = true;
    message.wantsInput = true;
    message.defaultActionLabel = QStringLiteral("Yes");
    message.defaultActionUrl = QStringLiteral("https://example.org/?q=1");
    message.userDefaultsKey = QStringLiteral("PMMChoiceAnswer");
    // The factory returns an optional, dereferenced here. The pattern contains a backslash, which
    // must come back unchanged.
    message.conditions.append(*PMMessageCondition::conditionWithKey(
        QStringLiteral("CFBundleShortVersionString"), PMMessageConditionMatchesPattern, QStringLiteral("^2\\.")));
    PMMessage blank; // no identifier, subject or text: written as "n/a", so it reads back

    const QVariantMap list = PMMessageListSerializer().serializedMessageList({ message, blank });
    EXPECT_EQ(list.value(QStringLiteral("v")), integer(1));
    EXPECT_FALSE(list.contains(QStringLiteral("moddate")));
    // Each message is written with its full set of 14 keys, although only some fields were set;
    // this is why an unset label appears as an empty text.
    EXPECT_EQ(list.value(QStringLiteral("m")).toList().value(0).toMap().size(), 14);

    // The map goes straight back into the reader, without passing through XML, so only the
    // serializer's own two directions are compared.
    const QList<PMMessage> back = PMMessageListSerializer().messagesFromDictionary(list);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].identifier, message.identifier);
    EXPECT_EQ(back[0].defaultActionUrl, message.defaultActionUrl);
    EXPECT_FALSE(back[0].alternateActionLabel); // written as "", read as absent
    EXPECT_EQ(back[0].userDefaultsKey, message.userDefaultsKey);
    EXPECT_TRUE(back[0].isLive && back[0].wantsInput && !back[0].isSticky);
    ASSERT_EQ(back[0].conditions.size(), 1);
    EXPECT_EQ(back[0].conditions[0].rightOperand, QStringLiteral("^2\\."));
    EXPECT_EQ(back[1].identifier, QStringLiteral("n/a"));
}
