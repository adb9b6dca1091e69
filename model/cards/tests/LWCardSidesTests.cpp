#include "LWCardSides.h"
#include "LWStudyCard.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// A block whose records are given decoded, that tells how often it was read and when it is gone.
class PlainBlock final : public LWCardTextBlock {
public:
    static PlainBlock* make(QByteArray bytes, bool* gone = nullptr) { return new PlainBlock(std::move(bytes), gone); }
    QByteArray decodedBytes() const override
    {
        ++reads;
        return m_bytes;
    }
    quint64 decodedSize() const override { return quint64(m_bytes.size()); }
    const char* begin() const { return m_bytes.constData(); }
    mutable int reads = 0;

private:
    PlainBlock(QByteArray bytes, bool* gone)
        : m_bytes(std::move(bytes))
        , m_gone(gone)
    {
    }
    ~PlainBlock() override
    {
        if (m_gone)
            *m_gone = true;
    }
    const QByteArray m_bytes;
    bool* m_gone;
};

rv::Utf8Text text(const std::optional<QString>& string)
{
    return rv::Utf8Text::fromString(string);
}

// A side of `records` as the record reader hands it over: the bytes in place.
rv::Utf8Text inPlace(const QByteArray& records, qsizetype from, qsizetype length)
{
    QByteArray slice = records;
    slice.data_ptr().ptr += from;
    slice.data_ptr().size = length;
    return rv::Utf8Text::fromValidUtf8(length == 0 ? QByteArray("", 0) : slice);
}

struct SidesRow {
    std::optional<QString> top;
    std::optional<QString> bottom;
};

// Absent and empty sides differ everywhere, and either side may be the only one.
const SidesRow kRows[] = {
    { std::nullopt, std::nullopt },
    { QString(), std::nullopt },
    { std::nullopt, QString() },
    { QString(), QString() },
    { QStringLiteral("Haus"), std::nullopt },
    { std::nullopt, QStringLiteral("house") },
    { QStringLiteral("<b>Wörterbuch</b> 字"), QStringLiteral("the dictionary 🙂") },
    { QString(), QStringLiteral("x") },
};

void expectSides(const LWCardSides& sides, const SidesRow& row, const char* form)
{
    EXPECT_EQ(sides.top(), text(row.top)) << form << " top " << row.top.value_or(QStringLiteral("(absent)")).toStdString();
    EXPECT_EQ(sides.top().isAbsent(), !row.top.has_value()) << form;
    EXPECT_EQ(sides.bottom(), text(row.bottom)) << form;
    EXPECT_EQ(sides.bottom().isAbsent(), !row.bottom.has_value()) << form;
}

} // namespace

TEST(LWCardSides, EveryFormReadsBackWhatWasSet)
{
    for (const SidesRow& row : kRows) {
        // Set one by one, as a reader does.
        LWCardSides handedOver;
        handedOver.setTop(text(row.top));
        handedOver.setBottom(text(row.bottom));
        expectSides(handedOver, row, "handed over");

        const LWCardSides joined = LWCardSides::joined(text(row.top), text(row.bottom));
        expectSides(joined, row, "joined");

        // In a block: the sides lie somewhere in records between other bytes.
        const QByteArray topBytes = text(row.top).utf8();
        const QByteArray bottomBytes = text(row.bottom).utf8();
        const QByteArray records = "ab" + topBytes + "cd" + bottomBytes + "ef";
        LWCardSides read;
        read.setTop(row.top ? inPlace(records, 2, topBytes.size()) : rv::Utf8Text());
        read.setBottom(row.bottom ? inPlace(records, 4 + topBytes.size(), bottomBytes.size()) : rv::Utf8Text());
        PlainBlock* block = PlainBlock::make(records);
        ASSERT_TRUE(read.moveIntoBlock(block, records.constData()));
        const bool inBlock = read.store() == block;
        EXPECT_EQ(inBlock, row.top || row.bottom);
        expectSides(read, row, "block");
        // Absent and empty sides are answered without decoding.
        EXPECT_EQ(block->reads > 0, (row.top && !row.top->isEmpty()) || (row.bottom && !row.bottom->isEmpty()));

        // Copies share, and stay as they were when the original changes.
        LWCardSides copy = read;
        EXPECT_EQ(copy.store(), read.store());
        read.setTop(text(QStringLiteral("changed")));
        expectSides(copy, row, "copy");
        EXPECT_EQ(read.top(), text(QStringLiteral("changed")));
        EXPECT_EQ(read.bottom(), text(row.bottom));
        block->release();
    }
}

TEST(LWCardSides, ACardChangedAfterAReadHoldsNothingOfTheBlock)
{
    const QByteArray records = QByteArrayLiteral("..question..answer..");
    bool gone = false;
    PlainBlock* block = PlainBlock::make(records, &gone);
    auto card = std::make_shared<LWStudyCard>();
    card->sidesAsHeld().setTop(inPlace(records, 2, 8));
    card->sidesAsHeld().setBottom(inPlace(records, 12, 6));
    ASSERT_TRUE(card->sidesAsHeld().moveIntoBlock(block, records.constData()));
    block->release();
    EXPECT_EQ(block->reads, 0);

    // Changing one side of a card that was never read keeps the other as it was.
    const quint64 stamp = card->changeStamp();
    card->setTop(QStringLiteral("Frage"));
    EXPECT_GT(card->changeStamp(), stamp);
    EXPECT_EQ(card->top(), QStringLiteral("Frage"));
    EXPECT_EQ(card->bottom(), QStringLiteral("answer"));
    // Its text is its own now: the block goes with its last card.
    EXPECT_TRUE(gone);
}

TEST(LWCardSides, OnlySidesWithinTheBlockMoveIntoIt)
{
    const QByteArray records("0123456789abcdef");
    PlainBlock* block = PlainBlock::make(records.left(8));
    const struct {
        qsizetype topFrom, topLength, bottomFrom, bottomLength;
        bool moves;
    } rows[] = {
        { 0, 4, 4, 4, true },
        { 0, 8, 8, 0, true }, // empty sides fit anywhere
        { 6, 3, 0, 1, false }, // the top runs past the block's end
        { 0, 1, 8, 2, false }, // the bottom lies behind it
    };
    for (const auto& row : rows) {
        LWCardSides sides;
        sides.setTop(inPlace(records, row.topFrom, row.topLength));
        sides.setBottom(inPlace(records, row.bottomFrom, row.bottomLength));
        const LWCardTextStore* before = sides.store();
        EXPECT_EQ(sides.moveIntoBlock(block, records.constData()), row.moves) << row.topFrom;
        EXPECT_EQ(sides.store() == before, !row.moves);
        EXPECT_EQ(sides.top().utf8(), records.mid(row.topFrom, row.topLength));
        EXPECT_EQ(sides.bottom().utf8(), records.mid(row.bottomFrom, row.bottomLength));

        // Sides left out get bytes of their own; the records are then held by nothing else.
        sides.keepApartFrom(records.constData(), records.size());
        EXPECT_TRUE(records.isDetached());
        EXPECT_EQ(sides.top().utf8(), records.mid(row.topFrom, row.topLength));
        EXPECT_EQ(sides.bottom().utf8(), records.mid(row.bottomFrom, row.bottomLength));
    }
    block->release();
}
