// Fuzz target: the remote control's receiving side, from the bytes a peer sends to the command
// lines the channel hands on (LineFramer under LineBasedCommandHandler). The first byte chooses how
// the bytes are cut into arrivals (1 to 16 bytes each); the rest is what the peer sends.
// Properties: however the bytes are cut, the framer yields the same lines and the same verdict on
// the line cap as for one arrival of all of them; the channel hands on exactly those lines that
// are text and not "Ping", in order, and closes the connection when the cap is exceeded. Bounds:
// no read asks for more than kReadChunk bytes, no turn hands on more than kMaxLinesPerTurn lines,
// nothing is read while complete lines wait, and the bytes the channel holds never exceed
// bufferedInputBound() (scripts/fuzz.sh runs this target with a small -malloc_limit_mb as well).

#include "LWFuzzSupport.h"
#include "LineBasedCommandHandler.h"
#include "LineFramer.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdlib>

namespace {

struct Framed {
    QList<LineFramer::Line> lines;
    bool withinBounds = true;
};

Framed frame(QByteArrayView bytes, qsizetype chunk)
{
    Framed result;
    LineFramer framer;
    for (qsizetype at = 0; at < bytes.size() && result.withinBounds; at += chunk) {
        result.withinBounds
            = framer.append(bytes.sliced(at, std::min(chunk, bytes.size() - at)), [&](const LineFramer::Line& line) {
                  result.lines.append(line);
                  return true;
              });
    }
    if (!result.withinBounds)
        result.lines.clear(); // what came before the overflow depends on where the bytes were cut
    return result;
}

class BytesStreamPair : public ByteStreamPair {
public:
    explicit BytesStreamPair(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
    }
    // The turns of a peer that sends all its bytes at once: stream events while bytes remain, then
    // the channel's own posted turns for the lines still waiting.
    void run(const LineBasedCommandHandler& handler, const int& linesHandedOn)
    {
        report(StreamSide::Input, StreamEvent::OpenCompleted);
        report(StreamSide::Output, StreamEvent::OpenCompleted);
        while ((m_at < m_bytes.size() || handler.hasWaitingLines()) && !m_closed) {
            const qint64 readBefore = m_at;
            const int linesBefore = linesHandedOn;
            const bool waited = handler.hasWaitingLines();
            if (m_at < m_bytes.size())
                report(StreamSide::Input, StreamEvent::HasBytesAvailable);
            else
                QCoreApplication::processEvents();
            if (waited && m_at != readBefore)
                std::abort(); // read while complete lines waited
            if (linesHandedOn - linesBefore > LineBasedCommandHandler::kMaxLinesPerTurn)
                std::abort();
            if (handler.bufferedInputSize() > LineBasedCommandHandler::bufferedInputBound())
                std::abort();
        }
    }
    void open() override { }
    void close(StreamSide) override { m_closed = true; }
    bool isClosed(StreamSide) const override { return m_closed; }
    qint64 read(char* data, qint64 maxLength) override
    {
        if (maxLength > LineBasedCommandHandler::kReadChunk)
            std::abort();
        const qint64 count = std::min<qint64>(maxLength, m_bytes.size() - m_at);
        std::copy_n(m_bytes.constData() + m_at, count, data);
        m_at += count;
        return count;
    }
    qint64 write(const char*, qint64 length) override { return length; }
    bool hasSpaceAvailable() const override { return true; }
    int nativeSocket() const override { return -1; }
    QString description(StreamSide) const override { return QStringLiteral("fuzz"); }
    QString errorString() const override { return QString(); }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
    bool m_closed = false;
};

struct Collector : LineBasedCommandHandlerDelegate {
    QStringList commands;
    int linesHandedOn = 0;
    int closes = 0;
    void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler*) override { ++closes; }
    void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler*) override { }
    void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler*, const QString& command) override
    {
        commands << command;
        ++linesHandedOn;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 3 * size_t(LineFramer::kMaxLineBytes))
        return 0;
    const qsizetype chunk = (data[0] & 15) + 1;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const Framed whole = frame(bytes, std::max<qsizetype>(bytes.size(), 1));
    const Framed cut = frame(bytes, chunk);
    if (whole.withinBounds != cut.withinBounds || whole.lines.size() != cut.lines.size())
        std::abort();
    for (qsizetype i = 0; i < whole.lines.size(); ++i) {
        if (whole.lines[i].isValidText != cut.lines[i].isValidText || whole.lines[i].text != cut.lines[i].text)
            std::abort();
        if (whole.lines[i].text.size() > LineFramer::kMaxLineBytes)
            std::abort();
    }

    Collector collector;
    auto streams = std::make_unique<BytesStreamPair>(bytes);
    BytesStreamPair* pair = streams.get();
    LineBasedCommandHandler handler(std::move(streams), &collector);
    handler.openStreams();
    pair->run(handler, collector.linesHandedOn);
    if (!whole.withinBounds) {
        if (collector.closes != 1)
            std::abort();
    } else {
        QStringList expected;
        for (const LineFramer::Line& line : whole.lines)
            if (line.isValidText && line.text != LineBasedCommandHandler::PingCommand)
                expected << line.text;
        if (collector.commands != expected || collector.closes != 0)
            std::abort();
    }
    return 0;
}
