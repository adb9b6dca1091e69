/*
 * Reads delimited text into records by feeding LWDelimitedTextReader, either with a whole string
 * or with file bytes decoded in pieces, and offers the matching quoting of a field for writing.
 * Both ways of reading build their options in one place, so they differ just in decoding and in
 * how much they report about a failure. The reader says after each piece whether it wants more,
 * which lets a limited reading stop early.
 */
#include "LWCsvParserWrapper.h"

#include "LWDelimitedTextReader.h"

#include <QStringDecoder>

namespace {

// Decoded pieces of this many bytes: small enough that a preview stops early, large enough to be cheap.
constexpr qsizetype kPieceSize = 64 * 1024;

// A decoder that tells whether the bytes so far end inside a character.
class PieceDecoder : public QStringDecoder {
public:
    using QStringDecoder::QStringDecoder;
    // The decoder's state is a protected member, which is why a subclass is needed to look at it.
    bool endsInsideCharacter() const { return state.remainingChars > 0; }
};

LWDelimitedTextReader::Options readerOptions(
    bool sanitizeFields, const QString& delimiter, qint64 maxRowsToParse, std::optional<QChar> quote)
{
    LWDelimitedTextReader::Options options;
    // The delimiter must not be empty; both callers test that before they come here.
    options.delimiter = delimiter.at(0);
    options.quote = quote;
    options.sanitizeFields = sanitizeFields;
    options.maxRecords = maxRowsToParse;
    return options;
}

} // namespace

std::optional<QList<QStringList>> LWCsvParserWrapper::parse(const QString& text, bool sanitizeFields,
    const QString& delimiter, qint64 maxRowsToParse, std::optional<QChar> quote)
{
    if (delimiter.isEmpty())
        return std::nullopt;
    LWDelimitedTextReader reader(readerOptions(sanitizeFields, delimiter, maxRowsToParse, quote));
    reader.feed(text);
    reader.finish();
    if (reader.failed())
        return std::nullopt;
    return reader.takeRecords();
}

LWCsvParserWrapper::Reading LWCsvParserWrapper::parseData(const QByteArray& data, const QString& encoding,
    bool sanitizeFields, const QString& delimiter, qint64 maxRowsToParse, std::optional<QChar> quote)
{
    Reading reading;
    if (delimiter.isEmpty()) {
        reading.failed = true;
        return reading;
    }
    // An encoding name the decoder does not know makes it invalid, and the reading fails with
    // record number 0.
    PieceDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid()) {
        reading.failed = true;
        return reading;
    }
    LWDelimitedTextReader reader(readerOptions(sanitizeFields, delimiter, maxRowsToParse, quote));
    bool more = true;
    for (qsizetype at = 0; more && at < data.size(); at += kPieceSize) {
        // The decoder keeps its state between pieces, so a character split at a boundary still
        // decodes whole. 150000 bytes are taken as 65536, 65536 and 18928.
        const QString piece = decoder.decode(QByteArrayView(data).sliced(at, std::min(kPieceSize, data.size() - at)));
        more = reader.feed(piece);
    }
    // A character cut off at the end of the file reads as a replacement character, as in one piece.
    const bool cutOff = more && decoder.endsInsideCharacter();
    if (cutOff)
        more = reader.feed(QString(QChar::ReplacementCharacter));
    // After the reader has asked for no more, it is not told that the text ended, since the rest
    // was not read.
    if (more)
        reader.finish();
    // This speaks for the decoded bytes alone: what lies beyond an early stop is not judged.
    reading.lossy = decoder.hasError() || cutOff;
    reading.failed = reader.failed();
    reading.failedRecordNumber = reader.failedRecordNumber();
    reading.tooManyFields = reader.failure() == LWDelimitedTextReader::Failure::TooManyFields;
    if (!reading.failed)
        reading.records = reader.takeRecords();
    return reading;
}

QString LWCsvParserWrapper::delimitedField(const QString& text, QChar delimiter)
{
    const bool quoted = std::any_of(text.cbegin(), text.cend(), [delimiter](QChar c) {
        return c == QLatin1Char('"') || c == delimiter || LWDelimitedTextReader::isLineBreak(c.unicode());
    });
    if (!quoted)
        return text;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled as well.
    // With a comma as delimiter, a,"b" becomes "a,""b""".
    QString doubled = text;
    doubled.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + doubled + QLatin1Char('"');
}

QString LWCsvParserWrapper::fixAndReplaceLineBreaksIn(const QString& text, const QString& replacement)
{
    QString result = text;
    // The pair goes before the single characters, so that CR LF gives one replacement instead of
    // two.
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    result.replace(QLatin1Char('\n'), replacement);
    result.replace(QChar(0x2028), replacement);
    return result;
}
