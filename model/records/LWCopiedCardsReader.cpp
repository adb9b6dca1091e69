#include "LWCopiedCardsReader.h"

#include "LWCImageInventory.h"
#include "LWCopiedCardsRecords.h"
#include "LWParallel.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "RVDocumentSchema.h"
#include "RVRecordBytes.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <vector>

namespace {

using namespace lwCopiedCardsTag;

// Thrown for bytes this reader leaves to the schema; caught at the entry point and in every run.
struct LeftToSchema { };

[[noreturn]] void leaveToSchema()
{
    throw LeftToSchema();
}

void expectEnd(rv::bytes::Reader& in)
{
    if (in.readUint8() != kEnd)
        leaveToSchema();
}

// The first tag of a record: one that is only an end byte holds nothing, which the schema refuses.
quint8 readFirstTag(rv::bytes::Reader& in)
{
    const quint8 tag = in.readUint8();
    if (tag == kEnd)
        leaveToSchema();
    return tag;
}

// The tags of one record in the form writers give: each at most once, in mapping order, none above
// the class's last.
struct TagOrder {
    quint8 previous;
    quint8 last;

    void check(quint8 tag)
    {
        if (tag <= previous || tag > last)
            leaveToSchema();
        previous = tag;
    }
};

// The all-absent form of a record whose class's first tag is `firstTag`: the marker is already read.
void expectAllAbsentOf(rv::bytes::Reader& in, quint8 firstTag)
{
    if (in.readUint8() != firstTag)
        leaveToSchema();
    expectEnd(in);
}

// The first pass: the payload record's values and where each top-level card's record begins, found
// without making any card.
struct Layout {
    std::optional<QString> transientDocumentIdentifier;
    std::optional<QStringList> promisedImageFileNames;
    std::vector<quint64> cardStarts;
    quint64 cardsEnd = 0;
};

class LayoutScanner {
public:
    explicit LayoutScanner(const QByteArray& data)
        : m_data(data)
        , m_in(data, 0)
        , m_decoder(rv::bytes::makeStrictUtf8Decoder())
    {
    }

    Layout scan()
    {
        Layout layout;
        beginRecord(1);
        TagOrder order { kTransientDocumentIdentifier - 1, kPromisedImageFileNames };
        for (quint8 tag = readFirstTag(m_in); tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            if (tag == kTransientDocumentIdentifier) {
                layout.transientDocumentIdentifier = readText();
            } else if (tag == kCards) {
                const quint64 count = m_in.readBoundedCount("element count");
                // Every card record takes three bytes at least.
                layout.cardStarts.reserve(size_t(std::min(count, m_in.remaining() / 3)));
                for (quint64 i = 0; i < count; ++i) {
                    layout.cardStarts.push_back(m_in.position());
                    skipCard(2);
                }
                layout.cardsEnd = m_in.position();
            } else {
                const quint64 count = m_in.readBoundedCount("element count");
                QStringList names;
                names.reserve(qsizetype(std::min(count, m_in.remaining() / 3)));
                for (quint64 i = 0; i < count; ++i) {
                    beginRecord(2);
                    if (m_in.readUint8() != kStringRecord)
                        leaveToSchema();
                    names.append(readText());
                    expectEnd(m_in);
                }
                layout.promisedImageFileNames = std::move(names);
            }
        }
        if (m_in.position() != quint64(m_data.size()))
            leaveToSchema();
        return layout;
    }

private:
    void beginRecord(int depth)
    {
        if (depth > LWCopiedCardsReader::kMaxDepth || ++m_recordCount > RVDocumentSchema::kMaxRecordsPerStream)
            leaveToSchema();
    }

    QString readText()
    {
        std::optional<QString> text = m_in.readUtf8(m_decoder);
        if (!text)
            leaveToSchema();
        return std::move(*text);
    }

    void skipCard(int depth)
    {
        beginRecord(depth);
        quint8 tag = m_in.readUint8();
        if (tag == kAllAbsent) {
            const quint8 firstTag = m_in.readUint8();
            if (firstTag != kTop && firstTag != kTitle)
                leaveToSchema();
            expectEnd(m_in);
            return;
        }
        if (tag < kTop || tag > kTopicCards)
            leaveToSchema();
        // The first tag decides the class, and with it the tags that may follow.
        TagOrder order { 0, tag <= kReverseStudyStats ? kReverseStudyStats : kTopicCards };
        for (; tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            if (tag == kStudyStats || tag == kReverseStudyStats) {
                skipStats(depth + 1);
            } else if (tag == kTopicCards) {
                const quint64 count = m_in.readBoundedCount("element count");
                for (quint64 i = 0; i < count; ++i)
                    skipCard(depth + 1);
            } else {
                m_in.skipData();
            }
        }
    }

    void skipStats(int depth)
    {
        beginRecord(depth);
        quint8 tag = readFirstTag(m_in);
        if (tag == kAllAbsent)
            return expectAllAbsentOf(m_in, kLastStudied);
        for (TagOrder order { kLastStudied - 1, kPastResults }; tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            if (tag == kLastStudied)
                m_in.readVarint();
            else
                m_in.skipData();
        }
    }

    const QByteArray& m_data;
    rv::bytes::Reader m_in;
    QStringDecoder m_decoder;
    quint64 m_recordCount = 0;
};

// The second pass: card records into cards holding what the schema would give them (study cards and
// statistics are made with their contents at once, where the schema makes them empty and sets each).
class CardReader {
public:
    CardReader(const QByteArray& data, quint64 position, QSet<QString>& shownImageNames)
        : m_in(data, position)
        , m_decoder(rv::bytes::makeStrictUtf8Decoder())
        , m_shownImageNames(shownImageNames)
    {
    }

    quint64 position() const { return m_in.position(); }

    std::shared_ptr<LWCard> readCard(int depth)
    {
        if (depth > LWCopiedCardsReader::kMaxDepth)
            leaveToSchema();
        const quint8 tag = m_in.readUint8();
        if (tag == kAllAbsent) {
            const quint8 firstTag = m_in.readUint8();
            expectEnd(m_in);
            if (firstTag == kTop)
                return std::make_shared<LWStudyCard>();
            if (firstTag == kTitle)
                return std::make_shared<LWTopicCard>();
            leaveToSchema();
        }
        if (tag >= kTop && tag <= kReverseStudyStats)
            return readStudyCard(tag, depth);
        if (tag == kTitle || tag == kTopicCards)
            return readTopicCard(tag, depth);
        leaveToSchema();
    }

private:
    QString readHtml()
    {
        std::optional<QString> text = m_in.readUtf8(m_decoder);
        if (!text)
            leaveToSchema();
        LWCImageInventory::findImageNamesUsedInHtml(*text, m_shownImageNames);
        return std::move(*text);
    }

    std::shared_ptr<LWCard> readStudyCard(quint8 tag, int depth)
    {
        std::optional<QString> top;
        std::optional<QString> bottom;
        std::shared_ptr<LWStudyStats> studyStats;
        std::shared_ptr<LWStudyStats> reverseStudyStats;
        for (TagOrder order { 0, kReverseStudyStats }; tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            switch (tag) {
            case kTop:
                top = readHtml();
                break;
            case kBottom:
                bottom = readHtml();
                break;
            case kStudyStats:
                studyStats = readStats(depth + 1);
                break;
            default:
                reverseStudyStats = readStats(depth + 1);
                break;
            }
        }
        // Statistics a record leaves out are the empty ones a new card has, as when the schema reads it.
        return LWStudyCard::studyCardWithContents(std::move(top), std::move(bottom),
            studyStats ? std::move(studyStats) : std::make_shared<LWStudyStats>(),
            reverseStudyStats ? std::move(reverseStudyStats) : std::make_shared<LWStudyStats>());
    }

    std::shared_ptr<LWCard> readTopicCard(quint8 tag, int depth)
    {
        auto topic = std::make_shared<LWTopicCard>();
        for (TagOrder order { 0, kTopicCards }; tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            if (tag == kTitle) {
                topic->setTitle(readHtml());
                continue;
            }
            // No storage is set aside from the count: the list grows with the cards actually read.
            const quint64 count = m_in.readBoundedCount("element count");
            LWCardList children;
            for (quint64 i = 0; i < count; ++i)
                children.append(readCard(depth + 1));
            topic->setCards(std::move(children));
        }
        return topic;
    }

    std::shared_ptr<LWStudyStats> readStats(int depth)
    {
        if (depth > LWCopiedCardsReader::kMaxDepth)
            leaveToSchema();
        quint8 tag = readFirstTag(m_in);
        if (tag == kAllAbsent) {
            expectAllAbsentOf(m_in, kLastStudied);
            return std::make_shared<LWStudyStats>();
        }
        std::optional<QDateTime> lastStudied;
        // Unpacked straight from the payload, without a copy of the packed bytes.
        QByteArrayView packedRatings;
        for (TagOrder order { kLastStudied - 1, kPastResults }; tag != kEnd; tag = m_in.readUint8()) {
            order.check(tag);
            if (tag == kLastStudied)
                lastStudied = rv::dateFromRecordSeconds(qint64(m_in.readVarint()));
            else
                packedRatings = m_in.readDataView();
        }
        return LWStudyStats::studyStatsWithStoredValues(packedRatings, std::move(lastStudied));
    }

    rv::bytes::Reader m_in;
    QStringDecoder m_decoder;
    QSet<QString>& m_shownImageNames;
};

} // namespace

std::optional<LWCopiedCardsReader::Payload> LWCopiedCardsReader::read(const QByteArray& data, int threads)
{
    Layout layout;
    try {
        layout = LayoutScanner(data).scan();
    } catch (const LeftToSchema&) {
        return std::nullopt;
    } catch (const rv::bytes::Fault&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }

    const size_t count = layout.cardStarts.size();
    // Plain variables: the runs' lambda may not capture structured bindings on every compiler.
    const LWCopiedCardsRuns split = lwCopiedCardsRunsFor(count, threads);
    const size_t runs = split.runs;
    const int threadCount = split.threads;
    Payload payload;
    payload.transientDocumentIdentifier = std::move(layout.transientDocumentIdentifier);
    payload.promisedImageFileNames = std::move(layout.promisedImageFileNames);
    payload.cards.resize(qsizetype(count));
    // Each run fills its own places; the list is not touched otherwise meanwhile.
    std::shared_ptr<LWCard>* places = payload.cards.data();
    std::vector<QSet<QString>> shownImageNames(runs);
    std::atomic<bool> failed { false };
    lwRunInParallel(runs, threadCount, [&](size_t run) {
        const size_t first = count * run / runs;
        const size_t last = count * (run + 1) / runs;
        if (first == last || failed.load(std::memory_order_relaxed))
            return;
        try {
            CardReader reader(data, layout.cardStarts[first], shownImageNames[run]);
            for (size_t index = first; index < last; ++index) {
                places[index] = reader.readCard(2);
                if (reader.position() != (index + 1 < count ? layout.cardStarts[index + 1] : layout.cardsEnd))
                    leaveToSchema();
            }
        } catch (...) {
            // Exceptions stay on their thread: the whole payload goes to the schema.
            failed = true;
        }
    });
    if (failed)
        return std::nullopt;
    QSet<QString> names;
    for (QSet<QString>& runNames : shownImageNames)
        names.unite(runNames);
    payload.imageNamesShownByCards = names.values();
    payload.imageNamesShownByCards.sort();
    return payload;
}
