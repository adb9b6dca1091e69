#pragma once
// LWDelimitedTextReader: reads comma-, semicolon- or tab-separated text (any one-character delimiter)
// into records of field texts, fed piece by piece as the file is decoded, so a preview can stop after
// its first records without decoding the rest.
//
// Rules:
//   - Records are separated by line breaks: LF, VT, FF, CR, NEXT LINE (U+0085), LINE SEPARATOR
//     (U+2028), PARAGRAPH SEPARATOR (U+2029). A run of them separates once, and line breaks before the
//     first record or after the last one make no record: no record is ever empty, so a file that ends
//     with a line break (nearly every file) gets no blank last record, and an empty text has none.
//   - Fields are separated by the delimiter. A field that begins with the quote character is quoted: it
//     ends at the next quote that is not doubled, and holds the delimiter and line breaks literally; a
//     doubled quote stands for one. An unquoted field ends at the delimiter, a line break, a quote or the
//     end. White space stays; no comment lines, no backslash escapes. Without a quote character (no
//     quoting) a quote is an ordinary character.
//   - With sanitising a quoted field's value loses its enclosing quotes and has its doubled quotes made
//     single; without, every field is kept as written.
//   - After a field only the delimiter, a line break or the end may follow. Anything else (a quote inside
//     an unquoted field, text after a closing quote) fails the whole reading (failed() and the number of
//     the record where it happened).
//   - A quoted field still open at the end ends the reading without failure: it is dropped, and the
//     earlier fields of its record make its record (when there are any).
//   - With maxRecords > 0 at most that many records are read; feed() then answers false.
//   - A record of more than maxFieldsPerRecord fields fails the reading (failure() TooManyFields, with
//     the record's number): a file of nothing but delimiters is one record of as many empty fields.
//
// Bounds: the records never hold more characters than were fed, nor a record more fields than
// maxFieldsPerRecord, so with a record limit the records take memory in proportion to the text plus
// at most maxRecords × maxFieldsPerRecord fields. Not thread-safe; any thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

class LWDelimitedTextReader {
public:
    struct Options {
        QChar delimiter = QLatin1Char(',');
        // Absent: no quoting.
        std::optional<QChar> quote = QLatin1Char('"');
        bool sanitizeFields = true;
        qint64 maxRecords = 0; // 0 or less: all
        qsizetype maxFieldsPerRecord = kMaximumFieldsPerRecord;
    };
    // More fields than a card has sides by far, and than any table a person writes by hand.
    static constexpr qsizetype kMaximumFieldsPerRecord = 1000;
    enum class Failure { None, Malformed, TooManyFields };

    explicit LWDelimitedTextReader(const Options& options);

    // Reads the next piece of the text. Answers false once nothing more will be read (failed, or the
    // record limit reached); further pieces are then ignored.
    bool feed(QStringView text);
    // The end of the text: completes the last record.
    void finish();

    bool failed() const { return m_failed; }
    Failure failure() const { return m_failed ? m_failure : Failure::None; }
    // The record, counted from 1, in which the reading failed; 0 while it has not failed.
    qint64 failedRecordNumber() const { return m_failed ? m_records.size() + 1 : 0; }
    bool reachedLimit() const { return m_options.maxRecords > 0 && m_records.size() >= m_options.maxRecords; }

    const QList<QStringList>& records() const { return m_records; }
    QList<QStringList> takeRecords() { return std::exchange(m_records, {}); }

    static bool isLineBreak(char16_t c)
    {
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

private:
    enum class State { BetweenRecords, FieldStart, Unquoted, Quoted, QuoteInQuoted };

    // False (failed) when the record now has too many fields.
    [[nodiscard]] bool endField(QStringView text, qsizetype segmentStart, qsizetype end);
    void endRecord();
    bool isDone() const { return m_failed || m_finished || reachedLimit(); }

    // Whether a character ends an unquoted field (a line break, the delimiter, the quote): a table for
    // the characters below 256, and the two characters above that may do so besides the line breaks.
    bool endsUnquotedField(char16_t c) const
    {
        return c < 256 ? m_endsFieldBelow256[c] : ((c & 0xFFFE) == 0x2028 || c == m_wideDelimiter || c == m_wideQuote);
    }

    Options m_options;
    std::array<bool, 256> m_endsFieldBelow256 {};
    char16_t m_wideDelimiter = 0x2028;
    char16_t m_wideQuote = 0x2028;
    State m_state = State::BetweenRecords;
    QString m_field; // the current field's text from earlier pieces
    QStringList m_record;
    QList<QStringList> m_records;
    bool m_failed = false;
    Failure m_failure = Failure::Malformed;
    bool m_finished = false;
};
