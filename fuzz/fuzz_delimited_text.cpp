// Fuzz target: the delimited-text import's reading of file bytes: the encoding guess, the reader over
// the decoded text and over the bytes piece by piece, and the writer's fields read back.
//
// The first byte picks the reading: bits 0-1 the delimiter (comma, semicolon, tab, tab), bits 2-3 the
// quote (double, single, none, double), bit 4 sanitising, bits 5-7 a record limit (0 = all). The rest
// are the file's bytes.
// Properties: the records never hold more characters than the text, nor a record more fields than
// kMaximumFieldsPerRecord; the limit holds; the text and the bytes read piece by piece give the same
// records (inputs shorter than one piece); records written with quotes where needed read back the same; with the field limit scaled
// down to 4, the reading fails on exactly the records of more fields. scripts/fuzz.sh runs it on inputs
// up to 1 MiB with -malloc_limit_mb=32: no allocation grows with the fields of a record.

#include "LWCsvParserWrapper.h"
#include "LWDelimitedTextReader.h"
#include "LWFuzzSupport.h"
#include "LWTextEncodingGuesser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 1024 * 1024)
        return 0;
    const uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QString delimiter = QString(QChar(u",;\t\t"[choice & 3]));
    const std::optional<QChar> quotes[] = { QLatin1Char('"'), QLatin1Char('\''), std::nullopt, QLatin1Char('"') };
    const std::optional<QChar> quote = quotes[(choice >> 2) & 3];
    const bool sanitize = (choice >> 4) & 1;
    const qint64 limit = (choice >> 5) & 7;

    const std::optional<LWDecodedText> decoded = LWTextEncodingGuesser::guess(bytes, { QStringLiteral("UTF-8") }, true);
    LW_FUZZ_CHECK(bytes.isEmpty() == !decoded);
    if (!decoded)
        return 0;
    const std::optional<QList<QStringList>> records
        = LWCsvParserWrapper::parse(decoded->text, sanitize, delimiter, limit, quote);
    const LWCsvParserWrapper::Reading piecewise
        = LWCsvParserWrapper::parseData(bytes, decoded->encoding, sanitize, delimiter, limit, quote);
    // Longer inputs are decoded in pieces, where a guess and its pieces may differ on broken bytes.
    const bool onePiece = bytes.size() < 60000;
    LW_FUZZ_CHECK(!onePiece || piecewise.failed == !records);
    if (!records)
        return 0;
    LW_FUZZ_CHECK(!onePiece || piecewise.records == *records);
    LW_FUZZ_CHECK(!onePiece || !piecewise.tooManyFields);
    LW_FUZZ_CHECK(limit == 0 || records->size() <= limit);
    qsizetype characters = 0;
    bool moreThanFour = false;
    for (const QStringList& record : *records) {
        LW_FUZZ_CHECK(!record.isEmpty());
        LW_FUZZ_CHECK(record.size() <= LWDelimitedTextReader::kMaximumFieldsPerRecord);
        moreThanFour = moreThanFour || record.size() > 4;
        for (const QString& field : record)
            characters += field.size();
    }
    LW_FUZZ_CHECK(characters <= decoded->text.size());

    LWDelimitedTextReader::Options scaled;
    scaled.delimiter = delimiter.at(0);
    scaled.quote = quote;
    scaled.sanitizeFields = sanitize;
    scaled.maxRecords = limit;
    scaled.maxFieldsPerRecord = 4;
    LWDelimitedTextReader narrow(scaled);
    narrow.feed(decoded->text);
    narrow.finish();
    LW_FUZZ_CHECK((narrow.failure() == LWDelimitedTextReader::Failure::TooManyFields) == moreThanFour);
    if (!moreThanFour)
        LW_FUZZ_CHECK(narrow.records() == *records);

    if (sanitize && quote == QLatin1Char('"')) {
        QString written;
        QList<QStringList> expected;
        for (const QStringList& record : *records) {
            if (record == QStringList { QString() })
                continue; // an empty line: no record
            QStringList fields;
            for (const QString& field : record)
                fields << LWCsvParserWrapper::delimitedField(field, delimiter.at(0));
            written += fields.join(delimiter) + QLatin1Char('\n');
            expected << record;
        }
        LW_FUZZ_CHECK(LWCsvParserWrapper::parse(written, true, delimiter, 0) == expected);
    }
    return 0;
}
