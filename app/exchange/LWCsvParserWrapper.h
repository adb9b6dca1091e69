#pragma once
// LWCsvParserWrapper: the delimited-text import's reading of records (over LWDelimitedTextReader) with
// a record limit, and its normalisation of line breaks. No state; pure; any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class LWCsvParserWrapper {
public:
    // The result of a reading: the records, or the failure of a malformed text.
    struct Reading {
        QList<QStringList> records;
        bool failed = false;
        qint64 failedRecordNumber = 0; // from 1, when failed
        bool tooManyFields = false; // the failure: a record of more than kMaximumFieldsPerRecord fields
        // The text was not decoded cleanly (characters replaced by U+FFFD).
        bool lossy = false;
    };

    // The text read as records: `delimiter`'s first character separates fields, `quote` (absent: none)
    // quotes them, at most `maxRowsToParse` records (0 or less: all). Absent when the text is malformed
    // (see LWDelimitedTextReader) or the delimiter is empty. The decoded text is read as it is: encoding
    // it again first could only lose it.
    static std::optional<QList<QStringList>> parse(const QString& text, bool sanitizeFields, const QString& delimiter,
        qint64 maxRowsToParse, std::optional<QChar> quote = QLatin1Char('"'));

    // The same reading over file bytes in the given encoding (an IANA name), decoded piece by piece,
    // so that only as much of the file is decoded as the records need. Undecodable bytes are replaced.
    static Reading parseData(const QByteArray& data, const QString& encoding, bool sanitizeFields,
        const QString& delimiter, qint64 maxRowsToParse, std::optional<QChar> quote = QLatin1Char('"'));

    // One field as a writer of delimited text puts it: as it is, unless it holds a double quote, the
    // delimiter or a line break; then enclosed in double quotes with its quotes doubled. Read back
    // with sanitising, it gives the text again.
    static QString delimitedField(const QString& text, QChar delimiter);

    // Literal replacements over the whole text, in this order: CR LF to LF, a lone CR to LF, every LF
    // to `replacement`, every LINE SEPARATOR (U+2028) to `replacement`.
    static QString fixAndReplaceLineBreaksIn(const QString& text, const QString& replacement);
};
