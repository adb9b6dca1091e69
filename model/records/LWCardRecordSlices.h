#pragma once
// LWCardRecordSlices: the card section of "All cards.lwick" (the top-level cards' delimited records as
// one raw snappy stream), kept between saves in slices of consecutive top-level cards, so that a save
// encodes and compresses again only the slices that hold a changed card.
//
// Each slice keeps its records compressed on their own. A raw snappy stream is the varint of the
// uncompressed length followed by literal and copy elements whose copies reach back only into what the
// same compression produced, so the slices' elements, joined behind one length preamble for their sum,
// form a valid stream that decompresses to the records of all cards one after the other: byte for byte
// the stream a single encoding of the whole list gives. The compressed bytes differ from compressing
// that stream in one piece (the compressor starts afresh at every slice); a list that fits one slice
// gives exactly the one-piece bytes.
//
// Knowing what changed: a slice remembers its cards' tree as encoded (every card in depth-first order,
// null elements included, with each topic's child count) and the newest change stamp in it (cards and
// statistics, LWChangeStamp.h). It is reused only when the cards at that place form the same tree of the
// same objects and show the same newest stamp. Having remembered stamps, update() and adoptRecords() raise
// the stamps' floor, so any later change of a stored property gives a stamp above all stamps remembered
// before, and an object made later at a remembered address does too: a reused slice always holds what
// encoding its cards now would give. Slices are found again by their first card, so
// cards added or removed elsewhere leave them alone; the cards between reused slices are encoded anew
// in slices of at most cardsPerSlice. A topic is never split: a deck that is one big topic is one slice.
//
// Ownership: the slices hold compressed bytes and addresses of cards, never the cards; remembered
// addresses are only compared, never followed. Thread safety: none; one thread at a time. The cards
// must not change during update(); comparing and encoding run on helper threads that end before
// update() returns.

#include "Error.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCard.h"

#include <QByteArray>
#include <QList>
#include <memory>
#include <optional>
#include <vector>

class LWCardRecordBlock;

class LWCardRecordSlices {
public:
    // A save encodes at least one whole slice: small slices keep that short. Below about 256 cards
    // (some 100 KB of records) the compressor's restart at every slice starts to cost more than a
    // percent of the section's size.
    static constexpr qsizetype kDefaultCardsPerSlice = 256;

    explicit LWCardRecordSlices(qsizetype cardsPerSlice = kDefaultCardsPerSlice);

    // Brings the slices up to date for `cards`, encoding with `schema` (which must be the same for
    // every call) the slices that changed. The cards are compared and encoded on up to `threads`
    // threads (0: one per processor, up to 8, with a few thousand cards at least for each). On failure the error of the first card that cannot
    // be encoded, or a record-format error ("RVRuvanet", -1) when the joined records pass
    // RVSnappy::kMaxUncompressedLength bytes or RVDocumentSchema::kMaxRecordsPerStream records, which
    // reading would refuse; every slice is forgotten then.
    bool update(const LWCardList& cards, const LWCCardsDocumentSchema& schema, int threads = 0, Error* error = nullptr);

    // Makes the slices from the records the cards were just read from, instead of encoding them:
    // `records` is the uncompressed delimited stream, `recordBoundaries` where each top-level card's
    // record starts and, last, where the last one ends (RVDocumentSchema::parseDelimited). The cards
    // are grouped as update() groups them and each slice's records compressed; such a slice stands
    // for its cards until they change, as an encoded one does (the bytes may come from another
    // writer, but they decode to these very cards). False, and no slices, when the boundaries do not
    // fit the cards or compressing fails.
    // Each slice is compressed in blocks of LWCardRecordBlock::kBlockBytes records, whose text the
    // cards can read in place (moveCardTextIntoBlocks).
    bool adoptRecords(const LWCardList& cards, const QByteArray& records, const std::vector<quint64>& recordBoundaries,
        int threads = 0);

    // Right after a successful adoptRecords, with the same cards, records and boundaries (the cards'
    // text unchanged or set anew, never set from the records elsewhere): makes every study card whose
    // sides lie in the records read them from the adopted blocks, and gives the few whose sides
    // span two blocks copies of their own, so that nothing keeps the records alive. The slices stay
    // as they are (this is no change of the cards). Without adopted slices, nothing happens and the
    // answer is false.
    bool moveCardTextIntoBlocks(const LWCardList& cards, const QByteArray& records,
        const std::vector<quint64>& recordBoundaries, int threads = 0);

    // The card section for the cards of the last successful update(): nothing for no cards, else the
    // length preamble and every slice's compressed elements.
    qsizetype compressedSize() const;
    void appendCompressedRecords(QByteArray& out) const;
    // The same bytes in pieces, without joining them: the preamble, then each slice's elements, which
    // share the slices' storage (a save hands them to the archive writer as they are).
    QList<QByteArray> compressedRecordPieces() const;

    // How many slices there are, and how many the last update() encoded (for tests and logs).
    qsizetype sliceCount() const { return qsizetype(m_slices.size()); }
    qsizetype lastEncodedSliceCount() const { return m_lastEncodedSliceCount; }

    void clear();

private:
    // A slice's tree: every card's address in depth-first order (null for a null element) and, for
    // the topics that have children, where they stand in that order and how many children they have
    // (in order; kept apart, as most cards of a big deck have none).
    struct Tree {
        std::vector<const LWCard*> cards;
        std::vector<std::pair<size_t, qsizetype>> children;
        void clear()
        {
            cards.clear();
            children.clear();
        }
    };
    struct Slice {
        qsizetype topLevelCount = 0;
        Tree tree;
        quint64 newestStamp = 0;
        // False when the tree could not be walked (nested beyond the record format's limit).
        bool known = false;
        // snappy's output for the slice's records without its length preamble: the elements only.
        QByteArray compressed;
        quint64 uncompressedSize = 0;
        quint64 recordCount = 0;
        // An adopted slice's blocks (its compressed elements, in pieces), until the cards take them.
        std::vector<std::shared_ptr<LWCardRecordBlock>> textBlocks;
    };

    // Walks the tree of cards [begin, begin + count) into `slice` (tree, newest stamp, known).
    static void walk(const LWCardList& cards, qsizetype begin, qsizetype count, Slice& slice);
    // Loads the top-level cards [begin, begin + count) and what their stamps read ahead of a walk.
    static void prefetchStamps(const LWCardList& cards, qsizetype begin, qsizetype count);
    // Whether the slice's remembered tree and stamp are those of the cards from `begin` on now.
    static bool matches(const Slice& slice, const LWCardList& cards, qsizetype begin);
    // A slice still to encode: its place among the new slices and its first card.
    struct Job {
        size_t slice;
        qsizetype begin;
    };
    // Appends the cards [begin, end) as new slices to encode, none above m_cardsPerSlice.
    void addSlicesToEncode(qsizetype begin, qsizetype end, std::vector<Slice>& into, std::vector<Job>& jobs) const;
    // The slice's first top-level card as remembered; null when it has none (or a null card).
    static const LWCard* firstCardOf(const Slice& slice);

    qsizetype m_cardsPerSlice;
    std::vector<Slice> m_slices;
    quint64 m_uncompressedSize = 0;
    qsizetype m_lastEncodedSliceCount = 0;
};
