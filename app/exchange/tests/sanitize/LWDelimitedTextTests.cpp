// Reading delimited text, line-break normalisation and the encoding guess.

#include "LWCsvParserWrapper.h"
#include "LWDelimitedTextReader.h"
#include "LWTextEncodingGuesser.h"

#include <QSet>
#include <QStringEncoder>
#include <gtest/gtest.h>

namespace {

// Records as text: fields joined by "|", records by "/"; a failed reading as "nil".
QString shown(const std::optional<QList<QStringList>>& records)
{
    // Keeps a failed reading apart from an empty one: an empty list gives the empty text, not nil.
    if (!records)
        return QStringLiteral("nil");
    QStringList parts;
    // A record of n fields shows n - 1 bars, so the trailing empty field of "a,,b," is visible as
    // "a||b|".
    for (const QStringList& record : *records)
        parts << record.join(QLatin1Char('|'));
    return parts.join(QLatin1Char('/'));
}

} // namespace

TEST(DelimitedTextReader, ReadsRecordsAndFieldsByTheRules)
{
    // Each text is read in two ways. Sanitized fields lose their enclosing quotes and have doubled
    // quotes halved; fields as written keep every quote character. Where a text has no quotes the
    // two columns agree.
    const struct {
        const char* text;
        const char* sanitized;
        const char* asWritten;
        // Zero and below mean no limit: "1\n2\n3" gives all three records with -1 but only 1/2
        // with 2. Stopping at the limit counts as success, not as nil.
        qint64 limit;
    } cases[] = {
        { "a,b\nc,d", "a|b/c|d", "a|b/c|d", 0 },
        { "a,b\r\n\r\nc", "a|b/c", "a|b/c", 0 },
        // A trailing line break, leading line breaks and the empty text make no record.
        { "a,b\n", "a|b", "a|b", 0 },
        { "\n\na,b", "a|b", "a|b", 0 },
        { "", "", "", 0 },
        { "\r\n", "", "", 0 },
        { "a\vb\fc\u0085d\u2028e\u2029f", "a/b/c/d/e/f", "a/b/c/d/e/f", 0 },
        { "\"x,y\",z", "x,y|z", "\"x,y\"|z", 0 },
        { "\"say \"\"hi\"\"\",b", "say \"hi\"|b", "\"say \"\"hi\"\"\"|b", 0 },
        { "\"l1\nl2\",b\n", "l1\nl2|b", "\"l1\nl2\"|b", 0 },
        { "\"\",x", "|x", "\"\"|x", 0 },
        { "ab\"c,d", "nil", "nil", 0 },
        { "\"ab\"c,d", "nil", "nil", 0 },
        { " \"a\",b", "nil", "nil", 0 },
        { "ok\nstill ok\nbad\"", "nil", "nil", 0 },
        // A quoted field open at the end: dropped, with its record's earlier fields kept.
        { "a,\"open", "a", "a", 0 },
        { "x\n\"open\nmore", "x", "x", 0 },
        { "a,,b,", "a||b|", "a||b|", 0 },
        { ",a", "|a", "|a", 0 },
        { " a , b ", " a | b ", " a | b ", 0 },
        { "1\n2\n3", "1/2", "1/2", 2 },
        { "1\n2\n3\n", "1/2/3", "1/2/3", 3 },
        { "1\n2\n3", "1/2/3", "1/2/3", -1 },
        // The limit stops the reading before a later fault.
        { "1\n2\nbad\"", "1/2", "1/2", 2 },
    };
    // A quote may open a field only at its very start, and after the closing one a delimiter, a
    // line break or the end must follow. So ab"c, "ab"c and a blank before "a" are faults. A fault
    // turns the whole reading into nil, including the good records before it.
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(shown(LWCsvParserWrapper::parse(text, true, QStringLiteral(","), c.limit)),
            QString::fromUtf8(c.sanitized));
        EXPECT_EQ(shown(LWCsvParserWrapper::parse(text, false, QStringLiteral(","), c.limit)),
            QString::fromUtf8(c.asWritten));
        // The same, fed one character at a time: pieces may end anywhere.
        LWDelimitedTextReader::Options options;
        // Only the limit is set. The reader's defaults have to match what parse is given above:
        // comma, double quote, sanitized fields.
        options.maxRecords = c.limit;
        LWDelimitedTextReader reader(options);
        // Single characters split each pair that belongs together. The \r and \n of one break, or
        // the two halves of a doubled quote, arrive in separate calls and must still count as one.
        for (qsizetype i = 0; i < text.size(); ++i)
            reader.feed(QStringView(text).sliced(i, 1));
        // Only here does the reader learn that no more text comes. Before that, a last record
        // without a line break, such as c,d, could still grow, and a final quote could be the
        // first half of a doubled one.
        reader.finish();
        EXPECT_EQ(shown(reader.failed() ? std::nullopt : std::optional(reader.records())),
            QString::fromUtf8(c.sanitized));
        // Copied from the options above so that the record limit applies to the raw reading too.
        LWDelimitedTextReader::Options raw = options;
        raw.sanitizeFields = false;
        LWDelimitedTextReader rawReader(raw);
        for (qsizetype i = 0; i < text.size(); ++i)
            rawReader.feed(QStringView(text).sliced(i, 1));
        rawReader.finish();
        EXPECT_EQ(shown(rawReader.failed() ? std::nullopt : std::optional(rawReader.records())),
            QString::fromUtf8(c.asWritten));
    }
}

TEST(DelimitedTextReader, OtherDelimitersAndQuoteCharacters)
{
    // With the default double quote the apostrophes are plain text and the semicolon between them
    // splits the field. With the apostrophe as quote character, 'b;c' stays one field and loses
    // its marks. The tab is data in both readings.
    const QString text = QStringLiteral("a;'b;c';d\te\n");
    EXPECT_EQ(shown(LWCsvParserWrapper::parse(text, true, QStringLiteral(";"), 0)), QStringLiteral("a|'b|c'|d\te"));
    EXPECT_EQ(shown(LWCsvParserWrapper::parse(text, true, QStringLiteral(";"), 0, QLatin1Char('\''))),
        QStringLiteral("a|b;c|d\te"));
    EXPECT_EQ(shown(LWCsvParserWrapper::parse(QStringLiteral("x\t\"y\"\tz"), true, QStringLiteral("\t"), 0)),
        QStringLiteral("x|y|z"));
    // Without a quote character quoting is off, so a quote after a blank is plain text and not the
    // fault it would be by default.
    EXPECT_EQ(shown(LWCsvParserWrapper::parse(QStringLiteral("a \"b\",c"), true, QStringLiteral(","), 0, std::nullopt)),
        QStringLiteral("a \"b\"|c"));
    // An empty delimiter is refused with nil and not read as one field per record.
    EXPECT_EQ(shown(LWCsvParserWrapper::parse(QStringLiteral("a,b"), true, QString(), 0)), QStringLiteral("nil"));

    LWDelimitedTextReader reader({});
    reader.feed(QStringLiteral("1,2\n3,4\n5\"6"));
    reader.finish();
    EXPECT_TRUE(reader.failed());
    // Records are counted from 1: two good ones come first, and the stray quote in 5"6 stands in
    // the third.
    EXPECT_EQ(reader.failedRecordNumber(), 3);
}

TEST(DelimitedTextReader, LineBreaksAreNormalisedBeforeTheReplacement)
{
    // A \r\n pair becomes one break first, so "a\r\n\r\nb" holds two breaks and not four. The
    // replacement may contain \n itself and must not be replaced again. U+2028 counts as a break
    // here, while U+2029 and U+0085 stay as they are, although the reader above ends a record at
    // both.
    const struct {
        const char* text;
        const char* replacement;
        const char* expected;
    } cases[] = {
        { "a\r\nb\rc\nd\u2028e", "<br />\n", "a<br />\nb<br />\nc<br />\nd<br />\ne" },
        { "a\r\n\r\nb", "", "ab" },
        { "a\u2029b\u0085c", "|", "a\u2029b\u0085c" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LWCsvParserWrapper::fixAndReplaceLineBreaksIn(
                      QString::fromUtf8(c.text), QString::fromUtf8(c.replacement)),
            QString::fromUtf8(c.expected));
    }
}

TEST(TextEncodingGuesser, TellsTheCommonEncodingsApart)
{
    // The curly quotes and the euro sign exist in windows-1252 but not in ISO-8859-1. The second
    // text keeps to characters that both encode with the same bytes, and there ISO-8859-1 is the
    // expected name.
    const QString text = QStringLiteral("Café;crème brûlée\n“Straße”;€ 5\n");
    const QString latin = QStringLiteral("Café;crème brûlée\nnaïve;Straße\nFrançois;Grüße\n");
    // The encoder writes no byte order mark unless told to, so the marks below are put in front by
    // hand. The expected texts lack them, which means the guesser must strip them.
    const auto encoded = [](const QString& value, const char* encoding) {
        QStringEncoder encoder(encoding);
        return QByteArray(encoder.encode(value));
    };
    const QByteArray utf8Bom = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    const QByteArray utf16LeBom = QByteArray("\xFF\xFE") + encoded(text, "UTF-16LE");
    const QByteArray utf16BeBom = QByteArray("\xFE\xFF") + encoded(text, "UTF-16BE");
    const struct {
        const char* name;
        QByteArray data;
        const char* encoding;
        QString text;
    } cases[] = {
        { "UTF-8", text.toUtf8(), "UTF-8", text },
        { "UTF-8 with a mark", utf8Bom, "UTF-8", text },
        { "ASCII", QByteArray("a,b\n"), "UTF-8", QStringLiteral("a,b\n") },
        { "UTF-16LE with a mark", utf16LeBom, "UTF-16LE", text },
        { "UTF-16BE with a mark", utf16BeBom, "UTF-16BE", text },
        { "UTF-16LE without", encoded(latin, "UTF-16LE"), "UTF-16LE", latin },
        { "UTF-16BE without", encoded(latin, "UTF-16BE"), "UTF-16BE", latin },
        // Plain ASCII in UTF-16 is valid UTF-8 too (with NUL characters): the zero bytes decide.
        { "ASCII UTF-16LE without", encoded(QStringLiteral("q\ta\nb\tc\n"), "UTF-16LE"), "UTF-16LE", QStringLiteral("q\ta\nb\tc\n") },
        { "ASCII UTF-16BE without", encoded(QStringLiteral("q\ta\nb\tc\n"), "UTF-16BE"), "UTF-16BE", QStringLiteral("q\ta\nb\tc\n") },
        { "windows-1252", encoded(text, "windows-1252"), "windows-1252", text },
        { "ISO-8859-1", encoded(latin, "ISO-8859-1"), "ISO-8859-1", latin },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // UTF-8 is suggested for each row, so the UTF-16 and single-byte rows show that the
        // suggestion gives way when the bytes speak against it.
        const std::optional<LWDecodedText> guessed
            = LWTextEncodingGuesser::guess(c.data, { QStringLiteral("UTF-8") }, true);
        ASSERT_TRUE(guessed);
        EXPECT_EQ(guessed->encoding.toUpper(), QString::fromLatin1(c.encoding).toUpper());
        EXPECT_EQ(guessed->text, c.text);
        EXPECT_FALSE(guessed->lossy);
    }
    // Empty data gives no guess, not an empty text in UTF-8.
    EXPECT_FALSE(LWTextEncodingGuesser::guess({}, { QStringLiteral("UTF-8") }, true));
    // Bytes that are no UTF-8: with the Windows hint, windows-1252 at worst.
    const std::optional<LWDecodedText> odd = LWTextEncodingGuesser::guess(QByteArray("\x81\x8D\x8F"), { "UTF-8" }, true);
    // None of the three bytes can start a UTF-8 character, and windows-1252 assigns no character
    // to them. So only the presence of a guess is asked for, not its text.
    ASSERT_TRUE(odd);
}

TEST(TextEncodingGuesser, ListsAndFindsEncodingsByTheirIanaNames)
{
    const QStringList encodings = LWTextEncodingGuesser::availableEncodings();
    for (const char* name : { "UTF-8", "UTF-16LE", "UTF-16BE", "windows-1252", "ISO-8859-1", "Shift_JIS" })
        EXPECT_TRUE(encodings.contains(QLatin1String(name), Qt::CaseInsensitive)) << name;
    // A set drops repeated names, so equal sizes mean that each name is listed once.
    EXPECT_EQ(encodings.size(), QSet<QString>(encodings.cbegin(), encodings.cend()).size());
    // The lookup ignores case and answers with its own spelling, not the caller's: utf-8 comes
    // back as UTF-8.
    EXPECT_EQ(LWTextEncodingGuesser::encodingForName(QStringLiteral("utf-8")), QStringLiteral("UTF-8"));
    EXPECT_EQ(LWTextEncodingGuesser::encodingForName(QStringLiteral("WINDOWS-1252"))->toLower(),
        QStringLiteral("windows-1252"));
    EXPECT_FALSE(LWTextEncodingGuesser::encodingForName(QStringLiteral("no-such-encoding")));

    // decode keeps to the encoding it is told. In UTF-8 the byte E9 announces three bytes, but the
    // data ends there, so it becomes one replacement character and the text is still returned,
    // marked as lossy.
    const std::optional<LWDecodedText> wrong = LWTextEncodingGuesser::decode(QByteArray("caf\xE9"), "UTF-8");
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(wrong->lossy);
    EXPECT_EQ(wrong->text, QStringLiteral("caf\uFFFD"));
}

TEST(DelimitedTextReader, HostileTextsReadCleanlyAndWithinTheirSize)
{
    QString manyDelimiters(200000, QLatin1Char(','));
    QString openQuote = QStringLiteral("\"") + QString(100000, QLatin1Char('x'));
    // An even number matters: one quote opens, one closes, and the 100000 between them are 50000
    // doubled ones, which makes a single field of 50000 quotes.
    QString quotes(100002, QLatin1Char('"'));
    QString oddUnits = QStringLiteral("a?,?b\n?,\uFFFF");
    oddUnits[1] = QChar(0xD800);
    oddUnits[3] = QChar(0xDC00);
    oddUnits[6] = QChar(0);
    const struct {
        QString text;
        bool failed;
        qsizetype records;
    } cases[] = {
        { manyDelimiters, true, 0 }, // one record of more fields than allowed
        { openQuote, false, 0 },
        { quotes, false, 1 },
        { QString(100000, QLatin1Char('\n')), false, 0 },
        { oddUnits, false, 2 },
        { QStringLiteral("\"a\"\"\",\"b\"\"\"x"), true, 0 },
    };
    for (const auto& c : cases) {
        LWDelimitedTextReader reader({});
        reader.feed(c.text);
        reader.finish();
        EXPECT_EQ(reader.failed(), c.failed);
        // A failed reading is judged by its flag alone. In the last row b""" closes its field
        // properly, and the x behind it is the fault.
        if (c.failed)
            continue;
        EXPECT_EQ(reader.records().size(), c.records);
        qsizetype characters = 0;
        for (const QStringList& record : reader.records()) {
            for (const QString& field : record)
                characters += field.size();
        }
        // Reading only takes away delimiters, line breaks and quotes, so the fields together can
        // never be longer than the text.
        EXPECT_LE(characters, c.text.size());
    }
}

TEST(DelimitedTextReader, WrittenFieldsReadBack)
{
    // The comma and the tab are each data under the other delimiters and must be quoted under
    // their own. The \r\n has to return as it was, because breaks inside quotes are not
    // normalised.
    const QStringList record = { "plain", "with,comma", "with\ttab", "say \"hi\"", "two\r\nlines", "", "\u2028" };
    for (const QChar delimiter : { QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t') }) {
        QStringList fields;
        for (const QString& field : record)
            fields << LWCsvParserWrapper::delimitedField(field, delimiter);
        const QString text = fields.join(delimiter) + QLatin1Char('\n');
        EXPECT_EQ(LWCsvParserWrapper::parse(text, true, QString(delimiter), 0), QList<QStringList>({ record }));
    }
    // Whether a field gets quotes depends on the delimiter in use: a comma is harmless between
    // tabs.
    EXPECT_EQ(LWCsvParserWrapper::delimitedField(QStringLiteral("a,b"), QLatin1Char('\t')), QStringLiteral("a,b"));
}

TEST(DelimitedTextReader, FileBytesAreReadPieceByPieceInTheirEncoding)
{
    // More than one piece, with characters cut at the pieces' edges.
    QString text;
    // Each turn adds one record, whose quoted second field spans two lines, so i is also the
    // record's index. The dash, the umlaut and the euro sign take two or three bytes each in
    // UTF-8, which lets a piece end inside a character.
    for (int i = 0; text.size() < 200000; ++i)
        text += QStringLiteral("Frage %1 – ü\t\"Antwort\n€ %1\"\n").arg(i);
    const QByteArray utf8 = text.toUtf8();
    const LWCsvParserWrapper::Reading all = LWCsvParserWrapper::parseData(utf8, "UTF-8", true, "\t", 0);
    EXPECT_FALSE(all.failed);
    EXPECT_FALSE(all.lossy);
    // Reading the whole text at once is the yardstick: cutting the bytes into pieces must not
    // change a record.
    EXPECT_EQ(all.records, LWCsvParserWrapper::parse(text, true, "\t", 0).value());
    const LWCsvParserWrapper::Reading first = LWCsvParserWrapper::parseData(utf8, "UTF-8", true, "\t", 3);
    ASSERT_EQ(first.records.size(), 3);
    EXPECT_EQ(first.records.at(2), QStringList({ "Frage 2 – ü", "Antwort\n€ 2" }));

    const LWCsvParserWrapper::Reading wrong = LWCsvParserWrapper::parseData(QByteArray("caf\xE9\tx\n"), "UTF-8", true, "\t", 0);
    EXPECT_TRUE(wrong.lossy);
    // A character cut off at the end reads as a replacement character, as when decoded in one piece.
    const LWCsvParserWrapper::Reading cut = LWCsvParserWrapper::parseData(QByteArray("a\tb\xC3"), "UTF-8", true, "\t", 0);
    EXPECT_TRUE(cut.lossy);
    EXPECT_EQ(cut.records, QList<QStringList>({ { "a", "b\uFFFD" } }));
    // An encoding that is not known makes the reading fail; there is no fallback to UTF-8.
    EXPECT_TRUE(LWCsvParserWrapper::parseData(utf8, "no-such-encoding", true, "\t", 0).failed);
    const LWCsvParserWrapper::Reading stray = LWCsvParserWrapper::parseData("a\nb\"c\n", "UTF-8", true, ",", 0);
    EXPECT_TRUE(stray.failed);
    EXPECT_EQ(stray.failedRecordNumber, 2);
}

// A file of nothing but delimiters is one record of as many empty fields: 100 MiB of tabs made
// 100 million fields and ended the application. A record may have only so many.
TEST(DelimitedTextReader, ARecordOfTooManyFieldsFailsAtTheLimit)
{
    // Delimiters number one fewer than fields. With a limit of 3, ",," is three empty fields and
    // fits, while ",,," is four and fails in record 2. Likewise kMaximumFieldsPerRecord - 1 commas
    // just fit and one more does not. A reading that succeeds reports record 0.
    const struct {
        QString text;
        qsizetype limit;
        LWDelimitedTextReader::Failure failure;
        qint64 record;
    } cases[] = {
        { QStringLiteral("a,b,c\nd,e,f\n"), 3, LWDelimitedTextReader::Failure::None, 0 },
        { QStringLiteral("a,b,c,d\n"), 3, LWDelimitedTextReader::Failure::TooManyFields, 1 },
        { QStringLiteral("x\n\"a\",\"b\",\"c\",\"d\""), 3, LWDelimitedTextReader::Failure::TooManyFields, 2 },
        { QStringLiteral("x\n,,,"), 3, LWDelimitedTextReader::Failure::TooManyFields, 2 },
        { QStringLiteral("x\n,,"), 3, LWDelimitedTextReader::Failure::None, 0 },
        { QStringLiteral("a,\"b"), 1, LWDelimitedTextReader::Failure::None, 0 }, // the open field is dropped
        { QString(LWDelimitedTextReader::kMaximumFieldsPerRecord - 1, QLatin1Char(',')), LWDelimitedTextReader::kMaximumFieldsPerRecord,
            LWDelimitedTextReader::Failure::None, 0 },
        { QString(LWDelimitedTextReader::kMaximumFieldsPerRecord, QLatin1Char(',')), LWDelimitedTextReader::kMaximumFieldsPerRecord,
            LWDelimitedTextReader::Failure::TooManyFields, 1 },
    };
    for (const auto& c : cases) {
        // Shortened, because two of the texts are as long as the field limit.
        SCOPED_TRACE(c.text.left(40).toStdString());
        LWDelimitedTextReader::Options options;
        options.maxFieldsPerRecord = c.limit;
        LWDelimitedTextReader reader(options);
        reader.feed(c.text);
        reader.finish();
        EXPECT_EQ(reader.failure(), c.failure);
        EXPECT_EQ(reader.failedRecordNumber(), c.record);
        // Checked after failures too: records finished before the fault must also keep to the
        // limit.
        for (const QStringList& record : reader.records())
            EXPECT_LE(record.size(), c.limit);
    }

    // The reproduced file, a tenth of it: the reading stops at the limit, whatever follows.
    const QByteArray tabs(10 * 1024 * 1024, '\t');
    // The record limit of 1001 cannot end this reading, since the tabs hold no line break and the
    // first record never closes. Only the field limit can.
    const LWCsvParserWrapper::Reading reading = LWCsvParserWrapper::parseData(tabs, QStringLiteral("UTF-8"), true, QStringLiteral("\t"), 1001);
    EXPECT_TRUE(reading.failed);
    EXPECT_TRUE(reading.tooManyFields);
    EXPECT_EQ(reading.failedRecordNumber, 1);
    // The record that broke the limit is not handed out in part.
    EXPECT_TRUE(reading.records.isEmpty());
}
