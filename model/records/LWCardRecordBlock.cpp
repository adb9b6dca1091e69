#include "LWCardRecordBlock.h"

#include "PMLogger.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <snappy-sinksource.h>
#include <snappy.h>
#include <vector>

namespace {

std::atomic<quint64> nextIdentity { 1 };
std::atomic<quint64> decodes { 0 };

// The latest decoded blocks, newest last.
class DecodedBlocks {
public:
    std::optional<QByteArray> find(quint64 identity)
    {
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(
            m_entries.begin(), m_entries.end(), [identity](const Entry& entry) { return entry.identity == identity; });
        if (found == m_entries.end())
            return std::nullopt;
        // Moved to the end: the newest.
        std::rotate(found, found + 1, m_entries.end());
        return m_entries.back().bytes;
    }

    // Keeps the bytes, unless another thread decoded the same block meanwhile: then its bytes.
    QByteArray add(quint64 identity, QByteArray bytes)
    {
        std::lock_guard lock(m_mutex);
        for (const Entry& entry : m_entries)
            if (entry.identity == identity)
                return entry.bytes;
        m_bytes += bytes.size();
        m_entries.push_back({ identity, bytes });
        while (m_entries.size() > 1
            && (m_entries.size() > size_t(LWCardRecordBlock::kCachedBlocks) || m_bytes > LWCardRecordBlock::kCachedBytes)) {
            m_bytes -= m_entries.front().bytes.size();
            m_entries.erase(m_entries.begin());
        }
        return bytes;
    }

    void forget(quint64 identity)
    {
        QByteArray dropped; // freed outside the lock
        std::lock_guard lock(m_mutex);
        const auto found = std::find_if(
            m_entries.begin(), m_entries.end(), [identity](const Entry& entry) { return entry.identity == identity; });
        if (found == m_entries.end())
            return;
        dropped = std::move(found->bytes);
        m_bytes -= dropped.size();
        m_entries.erase(found);
    }

private:
    struct Entry {
        quint64 identity;
        QByteArray bytes;
    };
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    qsizetype m_bytes = 0;
};

DecodedBlocks& decodedBlocks()
{
    // Never destroyed: blocks held by static objects may go after the statics of this file.
    static DecodedBlocks* const blocks = new DecodedBlocks();
    return *blocks;
}

// The length preamble followed by the elements, read as one stream without joining them.
class PreambleAndElements final : public snappy::Source {
public:
    PreambleAndElements(quint64 length, const QByteArray& elements)
    {
        while (length >= 0x80) {
            m_preamble[m_preambleSize++] = char(uchar(length) | 0x80);
            length >>= 7;
        }
        m_preamble[m_preambleSize++] = char(length);
        m_parts[0] = { m_preamble, m_preambleSize };
        m_parts[1] = { elements.constData(), size_t(elements.size()) };
    }

    size_t Available() const override
    {
        size_t available = 0;
        for (size_t part = m_part; part < 2; ++part)
            available += m_parts[part].size - (part == m_part ? m_offset : 0);
        return available;
    }

    const char* Peek(size_t* length) override
    {
        if (m_part >= 2) {
            *length = 0;
            return m_preamble;
        }
        *length = m_parts[m_part].size - m_offset;
        return m_parts[m_part].data + m_offset;
    }

    void Skip(size_t count) override
    {
        m_offset += count;
        while (m_part < 2 && m_offset >= m_parts[m_part].size) {
            m_offset -= m_parts[m_part].size;
            ++m_part;
        }
    }

private:
    struct Part {
        const char* data = nullptr;
        size_t size = 0;
    };
    char m_preamble[10] {};
    size_t m_preambleSize = 0;
    Part m_parts[2];
    size_t m_part = 0;
    size_t m_offset = 0;
};

} // namespace

LWCardRecordBlock* LWCardRecordBlock::create(QByteArray elements, quint64 decodedSize)
{
    return new LWCardRecordBlock(std::move(elements), decodedSize);
}

LWCardRecordBlock::LWCardRecordBlock(QByteArray elements, quint64 decodedSize)
    : m_elements(std::move(elements))
    , m_decodedSize(decodedSize)
    , m_identity(nextIdentity.fetch_add(1, std::memory_order_relaxed))
{
}

LWCardRecordBlock::~LWCardRecordBlock()
{
    decodedBlocks().forget(m_identity);
}

quint64 LWCardRecordBlock::decodeCount()
{
    return decodes.load(std::memory_order_relaxed);
}

QByteArray LWCardRecordBlock::decodedBytes() const
{
    if (std::optional<QByteArray> cached = decodedBlocks().find(m_identity))
        return std::move(*cached);
    // Decoded outside the lock: other threads go on reading other blocks meanwhile.
    return decodedBlocks().add(m_identity, decode());
}

QByteArray LWCardRecordBlock::decode() const
{
    decodes.fetch_add(1, std::memory_order_relaxed);
    QByteArray bytes(qsizetype(m_decodedSize), Qt::Uninitialized);
    PreambleAndElements source(m_decodedSize, m_elements);
    if (!snappy::RawUncompress(&source, bytes.data())) {
        // The block was compressed by this process from records it had just read, so this cannot
        // happen short of a broken memory; the text reads as zero bytes (valid UTF-8) then.
        PMLOG_WARN(QStringLiteral("A block of card records (%1 bytes) could not be decoded.").arg(m_decodedSize));
        bytes.fill('\0');
    }
    return bytes;
}
