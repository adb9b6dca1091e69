#pragma once
// LWCardRecordBlock: a piece of the card records of an open deck, compressed with snappy as the
// document keeps them between saves (LWCardRecordSlices), from which the cards read their sides in
// place (LWCardTextBlock). A card of a big deck then holds no text of its own: its sides are ranges of
// the block's decoded records.
//
// Decoding: a block decodes when a side is read and is not among the recently decoded blocks. The
// process keeps the latest few decoded blocks (kCachedBlocks, at most kCachedBytes together), so
// reading the cards one after the other, as a find, a save or the card list does, decodes each block
// once, and a single card costs one block (kBlockBytes of records, some tens of microseconds). The
// decoded bytes a reader was handed stay valid as long as it holds them, whatever the cache drops.
//
// Thread safety: decodedBytes() may run on any number of threads at once (the cache has a lock; two
// threads missing the same block both decode it, and one result is kept).

#include "LWCardSides.h"

#include <QByteArray>

class LWCardRecordBlock final : public LWCardTextBlock {
public:
    // The records a block holds at most: snappy compresses in pieces of this size anyway, so blocks
    // cost nothing in compression, and decoding one takes some tens of microseconds.
    static constexpr qsizetype kBlockBytes = 64 * 1024;
    static constexpr int kCachedBlocks = 16;
    static constexpr qsizetype kCachedBytes = 8 * 1024 * 1024;

    // `elements` is snappy's output for `decodedSize` bytes without its length preamble (as
    // LWCardRecordSlices joins them); it is held as it is, sharing its buffer.
    static LWCardRecordBlock* create(QByteArray elements, quint64 decodedSize);

    QByteArray decodedBytes() const override;
    quint64 decodedSize() const override { return m_decodedSize; }
    const QByteArray& compressedElements() const { return m_elements; }

    // How many blocks were decoded since the process started (for tests).
    static quint64 decodeCount();

private:
    LWCardRecordBlock(QByteArray elements, quint64 decodedSize);
    ~LWCardRecordBlock() override;
    QByteArray decode() const;

    const QByteArray m_elements;
    const quint64 m_decodedSize;
    // Names the block in the cache: never reused, unlike the block's address.
    const quint64 m_identity;
};
