/*
 * Tests the XML property-list reader and writer in both directions: values survive a round trip
 * with their types, hand-formatted lists are read, and malformed or oversized input is refused
 * with an error text. Two helpers supply the XML frame and nested arrays, so most cases state only
 * the part that matters. Both directions report failure through an empty optional, and the
 * reader's error pointer may be left out.
 */
#include "PMPropertyList.h"

#include <QDateTime>
#include <QSize>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Adds the XML header and the plist element around the body, without checking it, so broken bodies
// can be passed as well.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// A depth of 2 gives two opening tags followed by two closing ones, an empty array inside another.
QByteArray nested(int depth)
{
    return QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth);
}

} // namespace

TEST(PMPropertyList, EveryKindOfValueRoundTripsWithItsType)
{
    // The values are chosen to break a careless round trip. XML parsers turn a raw carriage return
    // and line feed into a single line feed, the large integer lies just beyond what a double
    // holds exactly (2 to the 53rd, plus 1), and the data contains a zero byte, hence its explicit
    // length of 3.
    const QVariantMap value {
        { QStringLiteral("text"), QStringLiteral("a < b & \"c\"\r\n\tÜ😀") },
        { QStringLiteral("empty"), QString() },
        { QStringLiteral("integer"), QVariant::fromValue(qint64(-9007199254740993LL)) },
        { QStringLiteral("real"), 2.5 },
        { QStringLiteral("wholeReal"), 3.0 },
        { QStringLiteral("yes"), true },
        { QStringLiteral("no"), false },
        { QStringLiteral("date"), QDateTime(QDate(2015, 3, 3), QTime(14, 5, 9), QTimeZone::utc()) },
        { QStringLiteral("data"), QByteArray("\x00\x01\xff", 3) },
        { QStringLiteral("list"), QVariantList { QVariantMap {}, QVariantList {}, QVariant::fromValue(qint64(1)) } },
    };
    const std::optional<QByteArray> xml = PMPropertyList::write(value);
    ASSERT_TRUE(xml);
    QString error;
    const std::optional<QVariant> read = PMPropertyList::read(*xml, &error);
    ASSERT_TRUE(read) << error.toStdString();
    const QVariantMap back = read->toMap();
    ASSERT_EQ(back.keys(), value.keys());
    for (const QString& key : value.keys())
        EXPECT_EQ(back.value(key), value.value(key)) << key.toStdString();
    // Variants holding different number types can compare equal, so the loop above would not
    // notice 3.0 coming back as an integer; the type is checked separately.
    EXPECT_EQ(back.value(QStringLiteral("integer")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(back.value(QStringLiteral("wholeReal")).typeId(), QMetaType::Double);
    // The output is canonical: writing what was read gives the same bytes.
    EXPECT_EQ(PMPropertyList::write(*read), xml);
}

TEST(PMPropertyList, ReadsListsAsPublishersWriteThem)
{
    // Covers what hand-written files contain: a document type without declarations of its own, a
    // comment, spaces around an integer and line breaks inside base64. "AAH/" decodes to the bytes
    // 00 01 FF.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                           "<plist version=\"1.0\">\n<dict>\n<!-- a comment -->\n"
                           "\t<key>moddate</key><date>2015-03-03T00:10:00Z</date>\n"
                           "\t<key>v</key>\n\t<integer> 1 </integer>\n"
                           "\t<key>m</key><array><dict><key>id</key><string>x</string></dict></array>\n"
                           "\t<key>d</key><data>\n\tAAH/\n\t</data>\n"
                           "</dict>\n</plist>\n";
    const std::optional<QVariant> read = PMPropertyList::read(xml);
    ASSERT_TRUE(read);
    const QVariantMap map = read->toMap();
    EXPECT_EQ(map.value(QStringLiteral("v")), QVariant::fromValue(qint64(1)));
    EXPECT_EQ(map.value(QStringLiteral("moddate")).toDateTime(),
        QDateTime(QDate(2015, 3, 3), QTime(0, 10), QTimeZone::utc()));
    EXPECT_EQ(map.value(QStringLiteral("d")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(
        map.value(QStringLiteral("m")).toList().value(0).toMap().value(QStringLiteral("id")), QStringLiteral("x"));
}

TEST(PMPropertyList, HostileInputsFailCleanly)
{
    // The cut at 60 bytes leaves just the header and the opening plist tag. The size and count
    // cases go just over their limits: the tags come on top of a text of maximum size, and the
    // enclosing array on top of the maximum number of values. In the entity case one reference
    // would grow to 7 times 10 characters.
    const struct {
        const char* name;
        QByteArray xml;
    } cases[] = {
        { "empty", QByteArray() },
        { "cut off", plist("<dict><key>a</key><string>b").left(60) },
        { "no plist element", "<dict></dict>" },
        { "two values", plist("<true/><false/>") },
        { "text outside a value", plist("<array>x<true/></array>") },
        { "key without value", plist("<dict><key>a</key></dict>") },
        { "value without key", plist("<dict><string>a</string></dict>") },
        { "unknown element", plist("<set/>") },
        { "element inside a string", plist("<string><b>x</b></string>") },
        { "not an integer", plist("<integer>12x</integer>") },
        { "integer beyond 64 bits", plist("<integer>99999999999999999999</integer>") },
        { "not a real", plist("<real>one</real>") },
        { "not a date", plist("<date>yesterday</date>") },
        { "not base64", plist("<data>***</data>") },
        { "Boolean with content", plist("<true>no</true>") },
        { "too deep", plist(nested(PMPropertyList::kMaximumDepth + 1)) },
        { "too many values",
            plist("<array>" + QByteArray("<true/>").repeated(PMPropertyList::kMaximumValueCount) + "</array>") },
        { "too large", plist("<string>" + QByteArray(PMPropertyList::kMaximumInputSize, 'x') + "</string>") },
        { "entity declarations",
            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
            "\"&a;&a;&a;&a;&a;&a;&a;\">]><plist><string>&b;</string></plist>" },
        { "undeclared entity", plist("<string>&nope;</string>") },
        { "content after the list", plist("<true/>") + "<plist/>" },
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(PMPropertyList::read(c.xml, &error)) << c.name;
        // A refusal must also say why, so an empty error text fails the case.
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    // The deepest nesting the reader takes is also the deepest the writer writes.
    const std::optional<QVariant> deepest = PMPropertyList::read(plist(nested(PMPropertyList::kMaximumDepth)));
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(PMPropertyList::write(*deepest));
    // One more list around the deepest value exceeds the limit, so the writer does not produce
    // nesting that the reader would reject.
    EXPECT_FALSE(PMPropertyList::write(QVariantList { *deepest }));
}

TEST(PMPropertyList, WritingRefusesWhatTheFormatCannotCarry)
{
    // The format has no element for a missing value or for a size. The bell character is not
    // allowed in XML 1.0, and a lone surrogate has no UTF-8 form.
    EXPECT_FALSE(PMPropertyList::write(QVariant()));
    EXPECT_FALSE(PMPropertyList::write(QVariant::fromValue(QSize(1, 2))));
    EXPECT_FALSE(PMPropertyList::write(QStringLiteral("bell \a")));
    EXPECT_FALSE(PMPropertyList::write(QString(QChar(0xD800))));
}
