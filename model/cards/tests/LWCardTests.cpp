/*
 * Exercises the card classes on trees built in memory: keys and their text form, digests of the
 * contents, version history, and the walking, copying and destroying of topics. study() and
 * deepChain() build the input. Cards are held by shared pointers, so comparing two of them, or two
 * lists of them, compares identity and not contents. Several tests rely on this to show that a
 * walk returns the original cards or that a copy shares nothing with its source.
 */
#include "LWCStringAdditions.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"

#include <gtest/gtest.h>

namespace {

// The bottom is the same for all cards made here, so tests tell them apart by top or key.
std::shared_ptr<LWStudyCard> study(const char* top, qint64 key)
{
    return LWStudyCard::studyCardWithTop(QString::fromUtf8(top), QStringLiteral("answer"), key);
}

// A chain of `depth` topics, each holding the next, with one study card at the bottom.
std::shared_ptr<LWTopicCard> deepChain(int depth)
{
    auto root = LWTopicCard::topicCardWithTitle(QStringLiteral("0"), 1);
    // A plain pointer is enough for walking down, since each topic is owned by the one above and
    // root owns the first.
    LWTopicCard* current = root.get();
    for (int level = 1; level < depth; ++level) {
        // The topic at a level gets the key level + 1, starting with 1 at the root. The study card
        // below therefore gets depth + 1, which the deep tree test looks for.
        auto child = LWTopicCard::topicCardWithTitle(QString::number(level), level + 1);
        current->mutableCards().append(child);
        current = child.get();
    }
    current->mutableCards().append(study("bottom", depth + 1));
    return root;
}

} // namespace

TEST(LWCard, PrimaryKeysRoundTripThroughTheirText)
{
    const struct {
        qint64 key;
        const char* text;
    } keys[] = { { 0, "c0" }, { 7, "c7" }, { -7, "c-7" }, { 1234567890123, "c1234567890123" } };
    for (const auto& row : keys) {
        auto card = study("q", row.key);
        EXPECT_EQ(card->primaryKeyAsString(), QString::fromLatin1(row.text));
        EXPECT_EQ(LWCard::primaryKeyFromString(QString::fromLatin1(row.text)), row.key);
    }

    // The first character is skipped whatever it is, then a number is read as far as it goes:
    // "x12y" gives 12 and "c1-2" gives 1. Space and sign before the digits are accepted. Text
    // without a number gives 0, which cannot be told from the real key 0 of "c0".
    const struct {
        const char* text;
        qint64 key;
    } texts[] = { { "c", 0 }, { "", 0 }, { "x12y", 12 }, { "cab", 0 }, { "c+5", 5 }, { "c 9", 9 }, { "c1-2", 1 } };
    for (const auto& row : texts)
        EXPECT_EQ(LWCard::primaryKeyFromString(QString::fromLatin1(row.text)), row.key) << row.text;
}

TEST(LWCard, VersionstampsDigestTheContents)
{
    auto ab = LWStudyCard::studyCardWithTop(QStringLiteral("a"), QStringLiteral("b"), 1);
    auto joined = LWStudyCard::studyCardWithTop(QStringLiteral("ab"), QString(), 2);
    auto empty = LWStudyCard::studyCardWithTop(std::nullopt, std::nullopt, 3);
    EXPECT_EQ(ab->versionstamp(), lwMD5HexDigest(QStringLiteral("ab")));
    // Top and bottom are digested one after the other without a separator, so "a" + "b" and "ab" +
    // "" have equal stamps. Equal stamps thus do not prove equal sides.
    EXPECT_EQ(joined->versionstamp(), ab->versionstamp());
    EXPECT_EQ(empty->versionstamp(), lwMD5HexDigest(QString()));

    EXPECT_EQ(
        LWTopicCard::topicCardWithTitle(QStringLiteral("T"), 4)->versionstamp(), lwMD5HexDigest(QStringLiteral("T")));
    // A topic without a title has no stamp at all, unlike a study card without sides, which gets
    // the digest of an empty string.
    EXPECT_FALSE(LWTopicCard::topicCardWithTitle(std::nullopt, 5)->versionstamp().has_value());

    LWReversedStudyCard reversed(ab);
    // The reversed card swaps the sides before digesting, giving "b" + "a".
    EXPECT_EQ(reversed.versionstamp(), lwMD5HexDigest(QStringLiteral("ba")));
}

TEST(LWCard, VersionHistoryKeepsTheNewest25Stamps)
{
    auto card = study("q", 1);
    card->recordVersionIfNeeded();
    card->recordVersionIfNeeded();
    // The second call finds the contents unchanged and adds nothing.
    EXPECT_EQ(card->versionHistory().size(), 1);

    QStringList stamps;
    for (int version = 0; version < 30; ++version) {
        card->setTop(QString::number(version));
        card->recordVersionIfNeeded();
        stamps.append(*card->versionstamp());
    }
    // With the stamp of "q" 31 were recorded. The history keeps the last 25, oldest first, which
    // are those of versions 5 to 29, so mid(5) of the 30 collected here.
    EXPECT_EQ(card->versionHistory(), stamps.mid(5));

    auto untitled = LWTopicCard::topicCardWithTitle(std::nullopt, 2);
    untitled->recordVersionIfNeeded();
    EXPECT_TRUE(untitled->versionHistory().isEmpty());
    EXPECT_TRUE(card->copy()->versionHistory().isEmpty());
}

TEST(LWCard, DescriptionNamesClassAndKey)
{
    // The address in the middle differs from run to run, so only the beginning and the end are
    // compared.
    EXPECT_TRUE(study("q", 7)->description().startsWith(QStringLiteral("<LWStudyCard: 0x")));
    EXPECT_TRUE(study("q", 7)->description().endsWith(QStringLiteral("> primary key: 7")));
}

TEST(LWTopicCard, WalksFindStudyCardsInTreeOrder)
{
    auto first = study("first", 2);
    auto second = study("second", 3);
    auto third = study("third", 5);
    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("inner"), 1);
    inner->setCards({ first, second });
    auto emptyTopic = LWTopicCard::topicCardWithTitle(QStringLiteral("empty"), 4);
    auto outer = LWTopicCard::topicCardWithTitle(QStringLiteral("outer"), 0);
    // The empty topic comes first and a null entry lies between the others, so the walks must pass
    // over both without stopping.
    outer->setCards({ emptyTopic, inner, nullptr, third });

    EXPECT_EQ(outer->deepStudyCardCount(), 3);
    EXPECT_EQ(outer->findFirstStudyCard(), first);
    EXPECT_EQ(emptyTopic->findFirstStudyCard(), nullptr);

    // The list starts with a card in it to show that the walk appends and does not clear what the
    // caller had.
    LWStudyCardList found { third };
    LWTopicCard::findAllStudyCardsIn(*outer->cards(), found);
    EXPECT_EQ(found, (LWStudyCardList { third, first, second, third }));
    EXPECT_EQ(LWTopicCard::deepStudyCardCountFor({}), 0);
    // The null entry is skipped by the walks but stays in the list and counts in its size.
    EXPECT_EQ(outer->cards()->size(), 4);
    EXPECT_EQ(first->cards(), nullptr);
}

TEST(LWTopicCard, CopiesTheWholeSubtree)
{
    auto card = study("q", 2);
    card->setLegacyIdentifier(QStringLiteral("legacy"));
    card->setSequenceNumber(4);
    card->rate(1);
    auto inner = LWTopicCard::topicCardWithTitle(QStringLiteral("inner"), 1);
    inner->setCards({ card });
    auto root = LWTopicCard::topicCardWithTitle(QStringLiteral("root"), 9);
    root->setLegacyIdentifier(QStringLiteral("root-id"));
    root->setCards({ inner, study("r", 3) });

    const std::shared_ptr<LWTopicCard> copy = root->copy();
    EXPECT_EQ(copy->title(), QStringLiteral("root"));
    // A copy keeps the primary key, so the key alone does not tell a copy from its original.
    EXPECT_EQ(copy->primaryKey(), 9);
    EXPECT_EQ(copy->legacyIdentifier(), QStringLiteral("root-id"));
    ASSERT_EQ(copy->cards()->size(), 2);
    auto innerCopy = std::dynamic_pointer_cast<LWTopicCard>(copy->cards()->at(0));
    ASSERT_TRUE(innerCopy);
    EXPECT_NE(innerCopy, inner);
    EXPECT_EQ(innerCopy->title(), QStringLiteral("inner"));
    auto cardCopy = std::dynamic_pointer_cast<LWStudyCard>(innerCopy->cards()->at(0));
    ASSERT_TRUE(cardCopy);
    EXPECT_NE(cardCopy, card);
    EXPECT_EQ(cardCopy->top(), QStringLiteral("q"));
    EXPECT_EQ(cardCopy->legacyIdentifier(), QStringLiteral("legacy"));
    EXPECT_EQ(cardCopy->sequenceNumber(), 4);
    EXPECT_EQ(cardCopy->primaryKey(), 2);
    // The ratings must be equal while the statistics object must be another one; sharing it would
    // let a rating of the copy reach the original, which the last lines try out.
    EXPECT_TRUE(cardCopy->studyStats()->hasSameRatingsAs(*card->studyStats()));
    EXPECT_NE(cardCopy->studyStats(), card->studyStats());

    cardCopy->rate(2);
    EXPECT_EQ(card->studyStats()->numberOfRatings(), 1);
}

TEST(LWTopicCard, DeepTreesAreWalkedCopiedAndDestroyedWithoutRecursion)
{
    // Deep enough to overflow the stack of a recursive walk, copy or destructor.
    constexpr int kDepth = 300000;
    std::shared_ptr<LWTopicCard> root = deepChain(kDepth);
    EXPECT_EQ(root->deepStudyCardCount(), 1);
    // Stops the test if nothing is found, because the next line dereferences the result.
    ASSERT_TRUE(root->findFirstStudyCard());
    EXPECT_EQ(root->findFirstStudyCard()->primaryKey(), kDepth + 1);
    std::shared_ptr<LWTopicCard> copy = root->copy();
    EXPECT_EQ(copy->deepStudyCardCount(), 1);
    // Releasing the trees here makes their destruction a visible step of the test, first the
    // original and then the copy.
    root.reset();
    copy.reset();
}

TEST(LWTopicCard, DestroyingATopicKeepsSubtreesHeldElsewhere)
{
    auto kept = LWTopicCard::topicCardWithTitle(QStringLiteral("kept"), 2);
    kept->setCards({ study("q", 3) });
    auto root = LWTopicCard::topicCardWithTitle(QStringLiteral("root"), 1);
    root->setCards({ kept });
    // The topic "kept" has two owners, this variable and the list in root. Taking root apart must
    // drop only the list's share and leave the children of "kept" in place.
    root.reset();
    EXPECT_EQ(kept->deepStudyCardCount(), 1);
}
