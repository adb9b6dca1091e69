// Text held as UTF-8 (rv::Utf8Text) against the same text held as a QString: a schema mapping either
// reads and writes the very same bytes, refuses the same invalid text, and the UTF-8 form takes its
// bytes from the decoded stream without copying them.
#include "RVClassBuilder.h"
#include "RVDocumentSchema.h"
#include "RVTestFixtures.h"

#include <gtest/gtest.h>

namespace {

class NoteAsString : public rv::Object {
public:
    std::optional<QString> text;
    static const rv::ClassInfo& rvClassInfo()
    {
        static const rv::ClassInfo info = rv::ClassBuilder<NoteAsString>(QStringLiteral("Note"))
                                              .property(QStringLiteral("text"), &NoteAsString::text,
                                                  [](NoteAsString& n, std::optional<QString> v) { n.text = std::move(v); })
                                              .build();
        return info;
    }
};

class NoteAsUtf8 : public rv::Object {
public:
    rv::Utf8Text text;
    static const rv::ClassInfo& rvClassInfo()
    {
        static const rv::ClassInfo info = rv::ClassBuilder<NoteAsUtf8>(QStringLiteral("Note"))
                                              .property(QStringLiteral("text"), &NoteAsUtf8::text,
                                                  [](NoteAsUtf8& n, rv::Utf8Text v) { n.text = std::move(v); })
                                              .build();
        return info;
    }
};

template <class Note> class NoteSchema : public RVDocumentSchema {
public:
    NoteSchema() { mapNSStringProperty(QStringLiteral("text"), 10, &Note::rvClassInfo()); }
};

} // namespace

TEST(RVUtf8TextTest, ReadsTheSameTextAndRefusesTheSameBytesAsAString)
{
    struct Case {
        const char* label;
        const char* hex; // one record: tag 10, the length-prefixed text, end byte
        std::optional<QString> expected; // nothing: the record is refused
    };
    const std::vector<Case> cases = {
        { "ascii", "0A 03 61 62 63 00", QStringLiteral("abc") },
        { "empty", "0A 00 00", QStringLiteral("") },
        { "absent", "01 0A 00", std::nullopt },
        { "two-byte form", "0A 02 C3 A9 00", QStringLiteral("\u00e9") },
        { "outside the basic plane", "0A 04 F0 9F 98 80 00", QString::fromUtf16(u"\U0001F600") },
        { "leading U+FEFF is content", "0A 04 EF BB BF 61 00", QStringLiteral("\ufeffa") },
        { "overlong slash", "0A 02 C0 AF 00", std::nullopt },
        { "encoded surrogate", "0A 03 ED A0 80 00", std::nullopt },
        { "above U+10FFFF", "0A 04 F4 90 80 80 00", std::nullopt },
        { "cut-off sequence", "0A 02 61 C3 00", std::nullopt },
        { "stray continuation byte", "0A 01 80 00", std::nullopt },
    };
    const NoteSchema<NoteAsString> stringSchema;
    const NoteSchema<NoteAsUtf8> utf8Schema;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray data = hexBytes(c.hex);
        const std::optional<rv::Value> asString = stringSchema.parse(data);
        const std::optional<rv::Value> asUtf8 = utf8Schema.parse(data);
        ASSERT_EQ(asString.has_value(), asUtf8.has_value());
        if (!asString)
            continue;
        const auto stringNote = rv::objectAs<NoteAsString>(*asString);
        const auto utf8Note = rv::objectAs<NoteAsUtf8>(*asUtf8);
        ASSERT_TRUE(stringNote && utf8Note);
        EXPECT_EQ(stringNote->text, c.expected);
        EXPECT_EQ(utf8Note->text.toString(), c.expected);
        EXPECT_EQ(utf8Note->text.toString().has_value(), c.expected.has_value());
        EXPECT_EQ(utf8Schema.serialize(*asUtf8), std::optional(data));
    }
    // Bytes the string path refuses are refused by the UTF-8 path too.
    EXPECT_FALSE(utf8Schema.parse(hexBytes("0A 02 C0 AF 00")));
}

TEST(RVUtf8TextTest, WritesTheBytesAStringWouldWrite)
{
    const std::vector<QString> texts = {
        QString(QLatin1String("")),
        QStringLiteral("<p>Wasser H<sub>2</sub>O</p>"),
        QStringLiteral("Stra\u00dfe \u00e9t\u00e9 \u4e2d\u6587"),
        QString::fromUtf16(u"\U0001F600 and a lone \xD800 surrogate"),
        QString(300, QLatin1Char('x')), // a length of two varint bytes
    };
    const NoteSchema<NoteAsString> stringSchema;
    const NoteSchema<NoteAsUtf8> utf8Schema;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        auto stringNote = std::make_shared<NoteAsString>();
        stringNote->text = text;
        auto utf8Note = std::make_shared<NoteAsUtf8>();
        utf8Note->text = rv::Utf8Text::fromString(text);
        const std::optional<QByteArray> expected = stringSchema.serialize(rv::ObjectPtr(stringNote));
        ASSERT_TRUE(expected);
        EXPECT_EQ(utf8Schema.serialize(rv::ObjectPtr(utf8Note)), expected);
        // Read back through the other class, the text is what the string class reads.
        const auto again = rv::objectAs<NoteAsString>(*stringSchema.parse(expected));
        EXPECT_EQ(again->text, utf8Note->text.toString());
    }
    EXPECT_TRUE(rv::Utf8Text().isAbsent());
    EXPECT_FALSE(rv::Utf8Text::fromString(QString()).isAbsent()); // a null QString is present, empty text
}

TEST(RVUtf8TextTest, DecodedTextSharesTheStreamInsteadOfCopyingIt)
{
    const NoteSchema<NoteAsUtf8> schema;
    rv::Array notes;
    for (const char* text : { "first note", "zweite Notiz \xC3\xA4", "" }) {
        auto note = std::make_shared<NoteAsUtf8>();
        note->text = rv::Utf8Text::fromString(QString::fromUtf8(text));
        notes.push_back(rv::ObjectPtr(note));
    }
    const std::optional<QByteArray> encoded = schema.serializeDelimited(notes);
    ASSERT_TRUE(encoded);

    rv::Utf8Text second;
    {
        const QByteArray stream(encoded->constData(), encoded->size());
        const std::optional<rv::Array> read = schema.parseDelimited(stream);
        ASSERT_TRUE(read && read->size() == 3);
        for (size_t i = 0; i < 2; ++i) {
            const QByteArray& bytes = rv::objectAs<NoteAsUtf8>((*read)[i])->text.utf8();
            EXPECT_GE(bytes.constData(), stream.constData());
            EXPECT_LE(bytes.constData() + bytes.size(), stream.constData() + stream.size());
        }
        const rv::Utf8Text& empty = rv::objectAs<NoteAsUtf8>((*read)[2])->text;
        EXPECT_FALSE(empty.isAbsent());
        EXPECT_EQ(empty.toString(), QString(QLatin1String("")));
        second = rv::objectAs<NoteAsUtf8>((*read)[1])->text;
    }
    // The text outlives the stream it was read from (the sanitizer build would see a dangling read).
    EXPECT_EQ(second.toString(), QString::fromUtf8("zweite Notiz \xC3\xA4"));

    // A stream that does not own its bytes gives copies.
    const QByteArray raw = QByteArray::fromRawData(encoded->constData(), encoded->size());
    const std::optional<rv::Array> fromRaw = schema.parseDelimited(raw);
    ASSERT_TRUE(fromRaw && fromRaw->size() == 3);
    const QByteArray& copied = rv::objectAs<NoteAsUtf8>((*fromRaw)[0])->text.utf8();
    EXPECT_TRUE(copied.constData() < raw.constData() || copied.constData() >= raw.constData() + raw.size());
    EXPECT_EQ(copied, QByteArray("first note"));
}

// The UTF-8 path checks text without decoding it; it must refuse exactly what the string path's
// strict decoder refuses. Every sequence of up to four bytes drawn from the bytes at the edges of
// the encoding's ranges, behind runs of ASCII of every length around the sixteen bytes the check
// passes over at once.
TEST(RVUtf8TextTest, RefusesExactlyWhatTheDecoderRefuses)
{
    const uchar edges[] = { 0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
        0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF };
    const qsizetype n = qsizetype(std::size(edges));
    const NoteSchema<NoteAsString> stringSchema;
    const NoteSchema<NoteAsUtf8> utf8Schema;
    const auto check = [&](const QByteArray& text) {
        QByteArray record("\x0A", 1);
        record.append(char(text.size())); // below 128 bytes: a one-byte length
        record.append(text);
        record.append('\0');
        const bool asString = stringSchema.parse(record).has_value();
        const bool asUtf8 = utf8Schema.parse(record).has_value();
        if (asString != asUtf8)
            ADD_FAILURE() << "bytes " << text.toHex(' ').toStdString() << ": the string path "
                          << (asString ? "reads" : "refuses") << " them";
    };
    for (const qsizetype ascii : { 0, 15 }) {
        const QByteArray prefix(ascii, 'a');
        for (qsizetype a = 0; a < n; ++a) {
            check(prefix + char(edges[a]));
            for (qsizetype b = 0; b < n; ++b) {
                check(prefix + char(edges[a]) + char(edges[b]));
                for (qsizetype c = 0; c < n; ++c) {
                    const QByteArray three = prefix + char(edges[a]) + char(edges[b]) + char(edges[c]);
                    check(three);
                    for (qsizetype d = 0; d < n; ++d)
                        check(three + char(edges[d]));
                }
            }
        }
    }
    for (qsizetype ascii = 0; ascii <= 33; ++ascii) {
        for (const char* tail : { "\xC3\xA9", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC3", "\x80" })
            check(QByteArray(ascii, 'b') + tail + QByteArray(ascii % 19, 'c'));
    }
}
