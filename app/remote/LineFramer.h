#pragma once
// LineFramer: splits the bytes of the remote-control channel into command lines. A line is UTF-8
// text ended by "\r\n"; a lone "\r" or "\n" is ordinary text, an empty line an empty command.
//
// The split works on the bytes 0x0D 0x0A, which never occur inside a multi-byte UTF-8 character, so
// a character cut between two reads simply waits for its rest. Each byte is looked at once while it
// waits (no decoding of the whole pending buffer after every read). A line that is not valid UTF-8
// is handed on as invalid (the caller drops it), so that it cannot block the lines after it.
//
// Bound: a line may hold at most kMaxLineBytes bytes. Bytes that exceed it, with or without a
// separator, make append() answer false; the framer then keeps nothing and the connection is to be
// closed, so a peer can never make the buffer grow without limit.
//
// Not thread-safe; one framer per connection.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

class LineFramer {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    struct Line {
        QString text;
        // False when the bytes were not valid UTF-8 (text is then empty).
        bool isValidText = true;
    };

    // Appends received bytes and hands every complete line to `onLine`, in arrival order. `onLine`
    // answers whether to go on (false: the framer stops and keeps the rest of the bytes for the next
    // call). Answers false, keeping nothing, when a line exceeds the cap.
    bool append(QByteArrayView bytes, const std::function<bool(const Line&)>& onLine);

    // The bytes not handed on yet (a line under way, and complete lines after a stop).
    qsizetype pendingSize() const { return m_pending.size() - m_consumed; }
    // Whether the bytes not handed on hold a complete line (after a stop).
    bool hasCompleteLine() const { return m_pending.indexOf("\r\n", m_consumed) >= 0; }
    void clear();

    // The text of the line's bytes; none when they are not valid UTF-8.
    static std::optional<QString> decodeLine(QByteArrayView bytes);

private:
    QByteArray m_pending;
    // The bytes before this offset have been handed on already.
    qsizetype m_consumed = 0;
    // The bytes before this offset (from m_consumed) hold no separator.
    qsizetype m_scanned = 0;
};
