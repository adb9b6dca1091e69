#pragma once
// A scripted pair of streams for the command channel: the test decides which events come, what the
// input side holds and how much each write takes.

#include "ByteStreamPair.h"

#include <QByteArray>
#include <QList>

class FakeStreamPair : public ByteStreamPair {
public:
    struct Shared {
        QByteArray incoming;
        QByteArray written;
        // Bytes one write takes; below 0 all of them. 0 makes the write fail.
        qint64 writeLimit = -1;
        bool inputClosed = false;
        bool outputClosed = false;
        bool opened = false;
        int reads = 0;
        FakeStreamPair* pair = nullptr;
    };

    explicit FakeStreamPair(std::shared_ptr<Shared> shared)
        : m_shared(std::move(shared))
    {
        m_shared->pair = this;
    }
    ~FakeStreamPair() override { m_shared->pair = nullptr; }

    void fire(StreamSide side, StreamEvent event) { report(side, event); }
    // Bytes-available events until the input side is drained (or the channel stops reading).
    int drain()
    {
        int events = 0;
        while (!m_shared->incoming.isEmpty() && !m_shared->inputClosed && events < 100000) {
            report(StreamSide::Input, StreamEvent::HasBytesAvailable);
            ++events;
        }
        return events;
    }

    void open() override { m_shared->opened = true; }
    void close(StreamSide side) override
    {
        (side == StreamSide::Input ? m_shared->inputClosed : m_shared->outputClosed) = true;
    }
    bool isClosed(StreamSide side) const override
    {
        return side == StreamSide::Input ? m_shared->inputClosed : m_shared->outputClosed;
    }
    qint64 read(char* data, qint64 maxLength) override
    {
        ++m_shared->reads;
        const qint64 count = std::min<qint64>(maxLength, m_shared->incoming.size());
        std::copy_n(m_shared->incoming.constData(), count, data);
        m_shared->incoming.remove(0, count);
        return count;
    }
    qint64 write(const char* data, qint64 length) override
    {
        const qint64 count = m_shared->writeLimit < 0 ? length : std::min(length, m_shared->writeLimit);
        if (count <= 0)
            return -1;
        m_shared->written.append(data, count);
        return count;
    }
    bool hasSpaceAvailable() const override { return true; }
    int nativeSocket() const override { return -1; }
    QString description(StreamSide) const override { return QStringLiteral("fake"); }
    QString errorString() const override { return QString(); }

private:
    std::shared_ptr<Shared> m_shared;
};
