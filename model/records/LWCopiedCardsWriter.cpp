#include "LWCopiedCardsWriter.h"

#include "LWCImageInventory.h"
#include "LWCopiedCardsRecords.h"
#include "LWParallel.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "RVDocumentSchema.h"
#include "RVRecordBytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <typeinfo>

namespace {

using namespace lwCopiedCardsTag;

// Cards take a few hundred bytes each (statistics included); the cap keeps the guess from claiming much
// memory for nothing. The buffer still grows when the guess is short.
constexpr qsizetype kBytesPerCardGuess = 512;

// Thrown for cards this writer leaves to the schema; caught at the entry points.
struct LeftToSchema { };

// Writes records in the order the schemas map the properties, a tag and value for each present value,
// as RVDocumentSchema does, appending to a buffer. One instance per buffer and thread.
class RecordsWriter {
public:
    RecordsWriter(QByteArray& out, qsizetype reserve, QSet<QString>* shownImageNames)
        : m_out(out, reserve)
        , m_shownImageNames(shownImageNames)
    {
    }

    quint64 recordCount() const { return m_recordCount; }
    void finish() { m_out.finish(); }

    // The payload record up to its card list's count.
    void writePayloadHead(qsizetype cardCount, const QString& transientDocumentIdentifier)
    {
        beginRecord(1);
        writeText(kTransientDocumentIdentifier, transientDocumentIdentifier, false);
        m_out.writeUint8(kCards);
        m_out.writeVarint(quint64(cardCount));
    }

    // The payload record after its cards.
    void writePayloadTail(const std::optional<QStringList>& promisedImageNames)
    {
        if (promisedImageNames) {
            m_out.writeUint8(kPromisedImageFileNames);
            m_out.writeVarint(quint64(promisedImageNames->size()));
            for (const QString& name : *promisedImageNames) {
                beginRecord(2);
                writeText(kStringRecord, name, false);
                m_out.writeUint8(kEnd);
            }
        }
        m_out.writeUint8(kEnd);
    }

    void writeCard(const LWCard* card, int depth)
    {
        // The schema maps these classes exactly: a derived class (a reversed stand-in) has no record.
        if (!card)
            throw LeftToSchema();
        beginRecord(depth);
        const std::type_info& type = typeid(*card);
        if (type == typeid(LWStudyCard))
            writeStudyCard(static_cast<const LWStudyCard&>(*card), depth);
        else if (type == typeid(LWTopicCard))
            writeTopicCard(static_cast<const LWTopicCard&>(*card), depth);
        else
            throw LeftToSchema();
    }

private:
    // Counts the record as the schema's writer does and refuses what it would refuse, or what is nested
    // deeper than this writer goes.
    void beginRecord(int depth)
    {
        if (depth > LWCopiedCardsWriter::kMaxDepth || ++m_recordCount > RVDocumentSchema::kMaxRecordsPerStream)
            throw LeftToSchema();
    }

    void writeText(quint8 tag, const QString& text, bool showsImages)
    {
        m_out.writeUint8(tag);
        m_out.writeUtf8(text);
        if (showsImages && m_shownImageNames)
            LWCImageInventory::findImageNamesUsedInHtml(text, *m_shownImageNames);
    }

    bool writeOptionalText(quint8 tag, const std::optional<QString>& text)
    {
        if (!text)
            return false;
        writeText(tag, *text, true);
        return true;
    }

    // A card side as held: its bytes are the UTF-8 writeUtf8 would write (RVUtf8Text.h).
    bool writeOptionalText(quint8 tag, const rv::Utf8Text& text)
    {
        if (text.isAbsent())
            return false;
        m_out.writeUint8(tag);
        m_out.writeData(text.utf8());
        if (m_shownImageNames)
            LWCImageInventory::findImageNamesUsedInHtml(text, *m_shownImageNames);
        return true;
    }

    void writeStudyCard(const LWStudyCard& card, int depth)
    {
        // The class is exact, so its own accessors answer what the record holds.
        bool wroteAny = writeOptionalText(kTop, card.LWStudyCard::topText());
        wroteAny |= writeOptionalText(kBottom, card.LWStudyCard::bottomText());
        if (card.LWStudyCard::hasStudyStats()) {
            m_out.writeUint8(kStudyStats);
            writeStats(*card.LWStudyCard::studyStats(), depth + 1);
            wroteAny = true;
        }
        if (card.LWStudyCard::hasReverseStudyStats()) {
            m_out.writeUint8(kReverseStudyStats);
            writeStats(*card.LWStudyCard::reverseStudyStats(), depth + 1);
            wroteAny = true;
        }
        // A record that wrote no value is the all-absent form with its class's first tag.
        if (!wroteAny) {
            m_out.writeUint8(kAllAbsent);
            m_out.writeUint8(kTop);
        }
        m_out.writeUint8(kEnd);
    }

    void writeStats(const LWStudyStats& stats, int depth)
    {
        beginRecord(depth);
        if (const std::optional<QDateTime>& date = stats.lastStudied()) {
            if (const std::optional<qint64> seconds = rv::recordSecondsFromDate(*date)) {
                m_out.writeUint8(kLastStudied);
                m_out.writeVarint(quint64(*seconds));
            }
        }
        // The packed ratings are always present (empty data for none), so the record is never all-absent.
        m_out.writeUint8(kPastResults);
        m_out.writeData(stats.pastResultsBinaryData());
        m_out.writeUint8(kEnd);
    }

    void writeTopicCard(const LWTopicCard& topic, int depth)
    {
        writeOptionalText(kTitle, topic.title());
        // The child list is always present, so the record is never all-absent.
        const LWCardList& children = *topic.cards();
        m_out.writeUint8(kTopicCards);
        m_out.writeVarint(quint64(children.size()));
        for (const std::shared_ptr<LWCard>& child : children)
            writeCard(child.get(), depth + 1);
        m_out.writeUint8(kEnd);
    }

    rv::bytes::Writer m_out;
    QSet<QString>* m_shownImageNames;
    quint64 m_recordCount = 0;
};

qsizetype reserveFor(qsizetype cards)
{
    return std::min<qsizetype>(cards, qsizetype(1) << 20) * kBytesPerCardGuess + 256;
}

// The payload in one buffer. A big list's top-level cards are written in runs on several threads: the
// first run straight after the payload's head, in the buffer reserved for the whole payload, the others
// in buffers of their own that are then appended in order.
QByteArray writePayload(const LWCardList& cards, std::optional<QStringList> promisedImageNames,
    const QString& transientDocumentIdentifier, QStringList* shownImageNames, int threads)
{
    // Plain variables: the runs' lambda may not capture structured bindings on every compiler.
    const LWCopiedCardsRuns split = lwCopiedCardsRunsFor(size_t(cards.size()), threads);
    const size_t runs = split.runs;
    const int threadCount = split.threads;
    const size_t count = size_t(cards.size());
    QByteArray data;
    std::vector<QByteArray> buffers(runs);
    std::vector<QSet<QString>> shown(runs);
    std::vector<std::unique_ptr<RecordsWriter>> writers(runs);
    QSet<QString>* gather = shownImageNames ? &shown[0] : nullptr;
    writers[0] = std::make_unique<RecordsWriter>(data, reserveFor(cards.size()), gather);
    writers[0]->writePayloadHead(cards.size(), transientDocumentIdentifier);
    for (size_t run = 1; run < runs; ++run) {
        gather = shownImageNames ? &shown[run] : nullptr;
        writers[run] = std::make_unique<RecordsWriter>(buffers[run], reserveFor(qsizetype(count / runs)), gather);
    }
    std::atomic<bool> leftToSchema { false };
    lwRunInParallel(runs, threadCount, [&](size_t run) {
        try {
            const size_t first = count * run / runs;
            const size_t last = count * (run + 1) / runs;
            for (size_t index = first; index < last; ++index) {
                if (leftToSchema.load(std::memory_order_relaxed))
                    return;
                writers[run]->writeCard(cards.at(qsizetype(index)).get(), 2);
            }
            writers[run]->finish();
        } catch (...) {
            // Exceptions stay on their thread.
            leftToSchema = true;
        }
    });
    if (leftToSchema)
        throw LeftToSchema();

    quint64 recordCount = 0;
    for (size_t run = 0; run < runs; ++run) {
        recordCount += writers[run]->recordCount();
        writers[run].reset();
    }
    // The other runs' bytes go into place side by side: copied one after the other, they would take
    // the calling thread about as long as writing all the cards took the threads together.
    if (runs > 1) {
        std::vector<qsizetype> offsets(runs, data.size());
        for (size_t run = 1; run + 1 < runs; ++run)
            offsets[run + 1] = offsets[run] + buffers[run].size();
        data.resize(offsets[runs - 1] + buffers[runs - 1].size());
        char* const base = data.data();
        lwRunInParallel(runs - 1, threadCount, [&](size_t index) {
            const size_t run = index + 1;
            if (!buffers[run].isEmpty())
                std::memcpy(base + offsets[run], buffers[run].constData(), size_t(buffers[run].size()));
            buffers[run] = QByteArray();
        });
    }
    // The names follow the cards, so those the cards show are all known by now.
    if (shownImageNames) {
        QSet<QString> names;
        for (QSet<QString>& runNames : shown)
            names.unite(runNames);
        *shownImageNames = names.values();
        shownImageNames->sort();
        promisedImageNames = *shownImageNames;
    }
    RecordsWriter tail(data, 16, nullptr);
    tail.writePayloadTail(promisedImageNames);
    tail.finish();
    if (recordCount + tail.recordCount() > RVDocumentSchema::kMaxRecordsPerStream)
        throw LeftToSchema();
    return data;
}

std::optional<QByteArray> writeOrLeave(const LWCardList& cards, const std::optional<QStringList>& promisedImageNames,
    const QString& transientDocumentIdentifier, QStringList* shownImageNames, int threads)
{
    try {
        return writePayload(cards, promisedImageNames, transientDocumentIdentifier, shownImageNames, threads);
    } catch (const LeftToSchema&) {
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> LWCopiedCardsWriter::payloadWithCards(const LWCardList& cards,
    const std::optional<QStringList>& promisedImageNames, const QString& transientDocumentIdentifier, int threads)
{
    return writeOrLeave(cards, promisedImageNames, transientDocumentIdentifier, nullptr, threads);
}

std::optional<QByteArray> LWCopiedCardsWriter::payloadWithCardsPromisingTheirImages(
    const LWCardList& cards, const QString& transientDocumentIdentifier, QStringList& imageNames, int threads)
{
    return writeOrLeave(cards, std::nullopt, transientDocumentIdentifier, &imageNames, threads);
}
