/*
 * Builds, copies, counts, searches and destroys trees of titled card lists. Counting and searching
 * hand a callback to lwWalkCards, which goes on while the callback returns true and stops at
 * false. Copying and destruction keep their own vector of pending work instead, so a deep tree
 * costs heap rather than call stack.
 */
#include "LWTopicCard.h"

#include "LWCardWalk.h"
#include "LWCStringAdditions.h"
#include "RVClassBuilder.h"

#include <vector>

namespace {

// A copy of the topic without its children.
std::shared_ptr<LWTopicCard> shallowCopy(const LWTopicCard& topic)
{
    auto copy = LWTopicCard::topicCardWithTitle(topic.title(), topic.primaryKey());
    copy->setLegacyIdentifier(topic.legacyIdentifier());
    return copy;
}

} // namespace

LWTopicCard::LWTopicCard() = default;

const rv::ClassInfo& LWTopicCard::rvClassInfo()
{
    // Built on the first call and shared by later ones. The lambda is there because cards()
    // returns a pointer, while the descriptor's getter gives the list by value.
    static const rv::ClassInfo info
        = rv::ClassBuilder<LWTopicCard>(QStringLiteral("LWTopicCard"))
              .property(QStringLiteral("title"), &LWTopicCard::title, &LWTopicCard::setTitle)
              .mutableArray(
                  QStringLiteral("cards"), [](const LWTopicCard& topic) { return topic.m_cards; },
                  &LWTopicCard::setCards)
              .build();
    return info;
}

LWTopicCard::~LWTopicCard()
{
    // Letting the members go would destroy nested topics recursively, one stack frame per level. Instead
    // children that die with this topic are emptied here first, so each dies without descending.
    std::vector<std::shared_ptr<LWCard>> pending(m_cards.cbegin(), m_cards.cend());
    // The member list must let go first: with its references still in place every child in pending
    // would count at least 2 and be skipped.
    m_cards = LWCardList();
    while (!pending.empty()) {
        std::shared_ptr<LWCard> card = std::move(pending.back());
        pending.pop_back();
        // A null element counts 0 and is skipped here too. A child listed twice counts 2 at its
        // first turn and 1 at its second, when it is taken apart.
        if (card.use_count() != 1)
            continue; // still held elsewhere: not ours to take apart
        if (auto* topic = dynamic_cast<LWTopicCard*>(card.get())) {
            // This local list ends with the block, so a grandchild held nowhere else is back to a
            // count of 1 when its turn comes.
            const LWCardList children = std::move(topic->m_cards);
            topic->m_cards = LWCardList();
            pending.insert(pending.end(), children.cbegin(), children.cend());
        }
    }
}

std::shared_ptr<LWTopicCard> LWTopicCard::topicCardWithTitle(std::optional<QString> title, qint64 primaryKey)
{
    auto topic = std::make_shared<LWTopicCard>();
    topic->setTitle(std::move(title));
    topic->setPrimaryKey(primaryKey);
    return topic;
}

std::optional<QString> LWTopicCard::versionstamp() const
{
    // An empty title still has a digest; an absent one has none.
    if (!m_title)
        return std::nullopt;
    return lwMD5HexDigest(*m_title);
}

std::shared_ptr<LWTopicCard> LWTopicCard::copy() const
{
    return std::static_pointer_cast<LWTopicCard>(makeCopy());
}

std::shared_ptr<LWCard> LWTopicCard::makeCopy() const
{
    std::shared_ptr<LWTopicCard> root = shallowCopy(*this);
    // Pairs of (topic being copied, its copy) whose children are still to be copied.
    std::vector<std::pair<const LWTopicCard*, LWTopicCard*>> pending { { this, root.get() } };
    while (!pending.empty()) {
        // The raw pointers stay valid: the source is not changed here, and each copy is already in
        // its parent's list, below root, when its turn comes.
        const auto [source, target] = pending.back();
        pending.pop_back();
        target->m_cards.reserve(source->m_cards.size());
        for (const std::shared_ptr<LWCard>& child : source->m_cards) {
            if (!child) {
                // Nulls are kept, so positions in the copy match those in the source.
                target->m_cards.append(nullptr);
                continue;
            }
            if (auto* topic = dynamic_cast<const LWTopicCard*>(child.get())) {
                std::shared_ptr<LWTopicCard> topicCopy = shallowCopy(*topic);
                pending.emplace_back(topic, topicCopy.get());
                target->m_cards.append(std::move(topicCopy));
            } else {
                target->m_cards.append(child->copy());
            }
        }
    }
    return root;
}

qint64 LWTopicCard::deepStudyCardCount() const
{
    return deepStudyCardCountFor(m_cards);
}

qint64 LWTopicCard::deepStudyCardCountFor(const LWCardList& cards)
{
    qint64 count = 0;
    lwWalkCards(cards, [&count](const std::shared_ptr<LWCard>& card) {
        if (card->isStudyCard())
            ++count;
        return true;
    });
    return count;
}

void LWTopicCard::findAllStudyCardsIn(const LWCardList& cards, LWStudyCardList& placeIn)
{
    // Only study cards say isStudyCard: no cast to try on each card of a big deck.
    lwWalkCards(cards, [&placeIn](const std::shared_ptr<LWCard>& card) {
        if (card->isStudyCard())
            placeIn.append(std::static_pointer_cast<LWStudyCard>(card));
        return true;
    });
}

std::shared_ptr<LWStudyCard> LWTopicCard::findFirstStudyCard() const
{
    return _findFirstStudyCardInTopic(*this);
}

std::shared_ptr<LWStudyCard> LWTopicCard::_findFirstStudyCardInTopic(const LWTopicCard& topic)
{
    std::shared_ptr<LWStudyCard> found;
    lwWalkCards(topic.m_cards, [&found](const std::shared_ptr<LWCard>& card) {
        // The cast gives null for a topic, so the walk goes on into its children; without any
        // study card, found ends as null.
        found = std::dynamic_pointer_cast<LWStudyCard>(card);
        return found == nullptr;
    });
    return found;
}
