#pragma once
// LWTopicCard: a title over a list of child cards (study cards and topic cards, nested to any depth), in
// deck order. The topic owns its child list.
//
// Trees read from files can be nested very deeply, so every walk here, the deep copy and the
// destruction of a subtree use an explicit stack instead of recursion. Walks go depth-first in child
// order, visiting a topic's children where the topic stands, and skip null elements. A tree must not
// contain itself.

#include "LWCard.h"
#include "LWStudyCard.h"

class LWTopicCard : public LWCard {
public:
    // No title, no children.
    LWTopicCard();
    // Takes the subtree apart iteratively (see above).
    ~LWTopicCard() override;

    // The record descriptor: title (string) and cards (mutable array of cards).
    static const rv::ClassInfo& rvClassInfo();

    static std::shared_ptr<LWTopicCard> topicCardWithTitle(std::optional<QString> title, qint64 primaryKey);

    bool isTopicCard() const override { return true; }

    const std::optional<QString>& title() const { return m_title; }
    void setTitle(std::optional<QString> title)
    {
        m_title = std::move(title);
        noteChange();
    }

    const LWCardList* cards() const override { return &m_cards; }
    // The child list itself, for editing in place. Such edits leave the change stamp alone.
    LWCardList& mutableCards() { return m_cards; }
    void setCards(LWCardList cards)
    {
        m_cards = std::move(cards);
        noteChange();
    }

    // MD5 hex digest of the title; nothing without a title.
    std::optional<QString> versionstamp() const override;

    // A deep copy: a new topic with this key, title and legacy identifier, and a copy of every child made
    // by the child's own class. Version histories are not copied.
    std::shared_ptr<LWTopicCard> copy() const;

    // The number of study cards below this topic.
    qint64 deepStudyCardCount() const;
    // The number of study cards in the list and below every topic in it.
    static qint64 deepStudyCardCountFor(const LWCardList& cards);
    // Appends every study card in the list and below its topics to `placeIn`, in tree order.
    static void findAllStudyCardsIn(const LWCardList& cards, LWStudyCardList& placeIn);
    // The first study card below this topic in tree order, or nullptr.
    std::shared_ptr<LWStudyCard> findFirstStudyCard() const;

protected:
    std::shared_ptr<LWCard> makeCopy() const override;

private:
    static std::shared_ptr<LWStudyCard> _findFirstStudyCardInTopic(const LWTopicCard& topic);

    std::optional<QString> m_title;
    LWCardList m_cards;
};
