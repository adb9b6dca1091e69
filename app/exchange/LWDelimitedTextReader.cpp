/*
 * Splits text into records with a state machine whose state outlasts each feed() call, so a piece
 * may end anywhere, even between two doubled quotes. Within a piece a field is only a start index
 * into the text; it is copied when the field ends, or into m_field when the piece runs out first.
 * endField() moves the finished field into m_record, and endRecord() moves that into m_records.
 * After the last feed() call finish() must run, or a last record without a line break is lost.
 */
#include "LWDelimitedTextReader.h"

#include <algorithm>

LWDelimitedTextReader::LWDelimitedTextReader(const Options& options)
    : m_options(options)
{
    for (char16_t c = 0; c < 256; ++c)
        m_endsFieldBelow256[c] = isLineBreak(c);
    // Characters from 256 up do not fit the table and are kept in the two wide members. Those
    // start as U+2028, already a line break, so an unset one adds no further stop character.
    const auto stopAt = [this](char16_t c, char16_t& wide) {
        if (c < 256)
            m_endsFieldBelow256[c] = true;
        else
            wide = c;
    };
    stopAt(options.delimiter.unicode(), m_wideDelimiter);
    if (options.quote)
        stopAt(options.quote->unicode(), m_wideQuote);
}

bool LWDelimitedTextReader::endField(QStringView text, qsizetype segmentStart, qsizetype end)
{
    // Tested before the field is added: with a limit of 1000 the thousandth field is accepted and
    // the next one fails. A limit below 1 counts as 1.
    if (m_record.size() >= std::max<qsizetype>(m_options.maxFieldsPerRecord, 1)) {
        m_failed = true;
        m_failure = Failure::TooManyFields;
        m_field.clear();
        return false;
    }
    // Nothing is left from earlier pieces, so the field is built by one copy. A negative start
    // means this piece has no text to add.
    if (m_field.isEmpty()) {
        m_record.append(segmentStart >= 0 ? text.sliced(segmentStart, end - segmentStart).toString() : QString());
        return true;
    }
    if (segmentStart >= 0)
        m_field.append(text.sliced(segmentStart, end - segmentStart));
    m_record.append(std::exchange(m_field, QString()));
    return true;
}

void LWDelimitedTextReader::endRecord()
{
    const qsizetype fields = m_record.size();
    // The number of finished records also drives reachedLimit() and failedRecordNumber(), so a
    // record may be added only once it is complete.
    m_records.append(std::exchange(m_record, QStringList()));
    // Records of a file mostly have the same number of fields: one allocation each.
    m_record.reserve(std::min<qsizetype>(fields, 64));
}

bool LWDelimitedTextReader::feed(QStringView text)
{
    if (isDone())
        return false;
    const char16_t delimiter = m_options.delimiter.unicode();
    const bool quoting = m_options.quote.has_value();
    const char16_t quote = quoting ? m_options.quote->unicode() : 0;
    // Traced with sanitising, "a""b" copies a at the second quote, adds one quote at the third and
    // copies b at the last, giving a"b. Without it the segment simply runs on over all the quotes.
    const bool sanitize = m_options.sanitizeFields;
    // Where the current field's text not yet copied begins in this piece (-1: nothing to copy).
    qsizetype segment = (m_state == State::Unquoted || m_state == State::Quoted) ? 0 : -1;
    const qsizetype size = text.size();
    const char16_t* chars = text.utf16();

    for (qsizetype i = 0; i < size; ++i) {
        char16_t c = chars[i];
        switch (m_state) {
        case State::BetweenRecords:
            if (isLineBreak(c))
                break;
            m_state = State::FieldStart;
            [[fallthrough]];
        case State::FieldStart:
            if (quoting && c == quote) {
                m_state = State::Quoted;
                // Sanitising starts the segment after the opening quote. If that quote ends the
                // piece, the start equals the size, nothing is copied, and the next call begins at
                // 0.
                segment = sanitize ? i + 1 : i;
            } else if (c == delimiter) {
                if (!endField(text, -1, i))
                    return false;
            } else if (isLineBreak(c)) {
                if (!endField(text, -1, i))
                    return false;
                endRecord();
                m_state = State::BetweenRecords;
                if (reachedLimit())
                    return false;
            } else {
                m_state = State::Unquoted;
                segment = i;
            }
            break;
        case State::Unquoted:
            // Most characters are ordinary: skip them without the state machine.
            while (!endsUnquotedField(c) && i + 1 < size)
                c = chars[++i];
            if (c == delimiter) {
                if (!endField(text, segment, i))
                    return false;
                segment = -1;
                m_state = State::FieldStart;
            } else if (isLineBreak(c)) {
                if (!endField(text, segment, i))
                    return false;
                segment = -1;
                endRecord();
                m_state = State::BetweenRecords;
                if (reachedLimit())
                    return false;
            } else if (quoting && c == quote) {
                m_failed = true;
                m_failure = Failure::Malformed;
                return false;
            }
            break;
        case State::Quoted:
            while (c != quote && i + 1 < size)
                c = chars[++i];
            if (c == quote) {
                if (sanitize && segment >= 0) {
                    m_field.append(text.sliced(segment, i - segment));
                    segment = -1;
                }
                // Whether this quote closes the field or is the first of a pair depends on the
                // next character, which may come only with the next piece.
                m_state = State::QuoteInQuoted;
            }
            break;
        case State::QuoteInQuoted:
            if (c == quote) {
                // A doubled quote: one quote of the text (as written, both).
                if (sanitize) {
                    m_field.append(QChar(quote));
                    segment = i + 1;
                } else if (segment < 0) {
                    segment = i; // the piece began between the two quotes
                }
                m_state = State::Quoted;
            } else if (c == delimiter) {
                if (!endField(text, segment, i))
                    return false;
                segment = -1;
                m_state = State::FieldStart;
            } else if (isLineBreak(c)) {
                if (!endField(text, segment, i))
                    return false;
                segment = -1;
                endRecord();
                m_state = State::BetweenRecords;
                if (reachedLimit())
                    return false;
            } else {
                m_failed = true;
                m_failure = Failure::Malformed;
                return false;
            }
            break;
        }
    }
    // The text passed in may be gone after this call, so the unfinished part of the field is
    // copied now.
    if (segment >= 0 && segment < size)
        m_field.append(text.sliced(segment));
    return true;
}

void LWDelimitedTextReader::finish()
{
    if (isDone())
        return;
    m_finished = true;
    switch (m_state) {
    case State::BetweenRecords:
        return;
    case State::Quoted:
        // Open at the end: the field is dropped, the record keeps its earlier fields.
        m_field.clear();
        if (!m_record.isEmpty())
            endRecord();
        break;
    case State::FieldStart:
    case State::Unquoted:
    case State::QuoteInQuoted:
        // FieldStart at the end means the text stopped right after a delimiter: "a," makes the two
        // fields "a" and an empty one. For the other states m_field already holds the whole field.
        if (endField({}, -1, 0))
            endRecord();
        break;
    }
    m_state = State::BetweenRecords;
}
