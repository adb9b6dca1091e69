#pragma once
// LWDeckTreeModel: the deck's card tree as a Qt item model, for the outline of the card editor. Its
// nodes are the cards themselves: the root's rows are the deck's top-level cards, a topic card's rows
// are its cards, a study card has none. One column; the display text is the card's plain text (a
// topic's title, a study card's question or else its answer). Views ask for it on every repaint, and
// converting a big card's HTML takes long, so each card's text is kept with the card's own change stamp
// (LWCard::ownChangeStamp) and converted again only when the stamp moved: any edit of the card, undo
// included, gives it a new stamp (ratings, which the text does not show, leave it alone).
//
// Positions are index paths (PMIndexPath): the first index picks a top-level card, each further index
// a card of the topic before it. The model edits the deck's lists in place (insertCard,
// removeCardAtIndexPath) and announces every change to its views; it records no undo and tells the
// document nothing, which is its callers' business (LWDeckTreeController and the card operations).
//
// Identity: a card is found by its address; a card must appear at most once in the tree, and
// insertCard refuses one that is already there. Null list elements carry nothing and are taken out
// of the lists when the content is set. Each card's parent topic and its primary key are kept in
// tables that insertions and removals keep current, so that finding a card by key (each typed
// change from the card page does) costs no walk of the deck; positions among siblings are looked
// up when asked, starting at the position found last time.
//
// Main thread only. The model shares the deck (content) with the document.

#include "LWCard.h"
#include "LWDeck.h"
#include "PMIndexPathAdditions.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <memory>
#include <optional>

class LWTopicCard;

class LWDeckTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit LWDeckTreeModel(QObject* parent = nullptr);
    ~LWDeckTreeModel() override;

    // The deck whose top-level cards are the root's rows; null shows nothing. Resets the model.
    void setContent(std::shared_ptr<LWDeck> deck);
    const std::shared_ptr<LWDeck>& content() const { return m_deck; }
    // The top-level cards (an empty list without content).
    const LWCardList& topLevelCards() const;

    // --- Cards and positions

    // The card at the path, or null when the path names none.
    std::shared_ptr<LWCard> cardAtIndexPath(const PMIndexPath& path) const;
    // The path of the card (by identity), or nothing when it is not in the tree.
    std::optional<PMIndexPath> indexPathForCard(const LWCard* card) const;
    bool containsCard(const LWCard* card) const { return card && m_parents.contains(card); }
    // The topic that holds the card; null for a top-level card and for a card not in the tree.
    LWTopicCard* parentTopicOfCard(const LWCard* card) const { return m_parents.value(card); }
    // The first card of a depth-first walk whose primary key is `primaryKey`, or null.
    std::shared_ptr<LWCard> findCardWithPrimaryKey(qint64 primaryKey) const;

    std::shared_ptr<LWCard> cardForIndex(const QModelIndex& index) const;
    QModelIndex indexForCard(const LWCard* card) const;
    QModelIndex indexForIndexPath(const PMIndexPath& path) const { return indexForCard(cardAtIndexPath(path).get()); }
    PMIndexPath indexPathForIndex(const QModelIndex& index) const;

    // --- Changes

    // Inserts the card (with its subtree) so that it stands at `path`: the parent path must name the
    // root or a topic card, and the last index may be at most the number of that parent's cards.
    // False (logged) for any other path, a null card, or a card already in the tree.
    bool insertCard(const std::shared_ptr<LWCard>& card, const PMIndexPath& path);
    // Inserts the cards (with their subtrees) as one run of siblings, the first at `path`, in one
    // announcement to the views. Nothing is inserted when the place is refused as above or any card
    // is null, already in the tree, or given twice.
    bool insertCards(const LWCardList& cards, const PMIndexPath& path);
    // The content's owner appends cards at the end of the top-level list (the rest of a deck that is
    // still being read): call begin before the list grows and end after, for one announcement to the
    // views. `count` is above 0.
    void beginAppendingTopLevelCards(qsizetype first, qsizetype count);
    void endAppendingTopLevelCards(qsizetype first, qsizetype count);
    // Removes the card at the path (with its subtree) and answers it; null when the path names none.
    std::shared_ptr<LWCard> removeCardAtIndexPath(const PMIndexPath& path);
    // The texts of these cards changed: their rows show the new text.
    void cardsDidChange(const LWCardList& cards);
    // Grows with every change the model makes or is told of (setContent, insertCard,
    // removeCardAtIndexPath, cardsDidChange): what was learnt from the deck's order and texts at one
    // revision still holds while the revision stays.
    quint64 revision() const { return m_revision; }

    // --- Searching

    // Whether the plain text of the card's sides (a topic's title; a study card's question and
    // answer; inline formatting adds no blank, so a word formatted in part stays one word, as the
    // card page shows it) contains `text`, not case-sensitive. Those texts are kept per card change stamp, so a
    // search after the first converts only the cards that changed.
    bool cardTextContains(const LWCard& card, const QString& text) const;
    // How often `text` occurs in those texts, likewise; occurrences do not overlap (as a page search
    // counts them).
    qsizetype cardTextMatchCount(const LWCard& card, const QString& text) const;
    // Where those occurrences lie, in order: the side (the editor's key on the card page: "title",
    // "top" or "bottom") and the offset in that side's plain text, as the card page works it out
    // from the side's elements to highlight the occurrence. Each is `text.size()` long.
    struct TextMatch {
        QString side;
        qsizetype start = 0;
        bool operator==(const TextMatch&) const = default;
    };
    QList<TextMatch> cardTextMatches(const LWCard& card, const QString& text) const;

    // --- QAbstractItemModel

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // The child list of the card at the index (the top level for the invalid index); null for a card
    // without children.
    const LWCardList* childListOf(const QModelIndex& parent) const;
    qsizetype rowOfCard(const LWCard* card) const;
    void noteSubtree(const std::shared_ptr<LWCard>& card, LWTopicCard* parent);
    void forgetSubtree(const std::shared_ptr<LWCard>& card);
    void noteKeyOf(const LWCard* card) const;
    // The card's display text, converted again only when its change stamp moved.
    QString plainTextOf(const LWCard& card) const;
    // The plain text of all the card's sides, likewise.
    const QString& searchTextOf(const LWCard& card) const;

    struct PlainText {
        quint64 stamp = 0;
        QString text;
        // In a search text of a study card: where the answer begins (after the line break that
        // follows the question).
        qsizetype bottomStart = 0;
    };

    std::shared_ptr<LWDeck> m_deck;
    QHash<const LWCard*, LWTopicCard*> m_parents; // every card of the tree -> its topic (null: top level)
    // Display texts of cards in the tree. No stamp is handed out twice, so a card made later at a
    // forgotten card's address never shows the stamp of an entry: it is never taken for another card.
    mutable QHash<const LWCard*, PlainText> m_plainTexts;
    // The same for the texts searched (made on the first search only).
    mutable QHash<const LWCard*, PlainText> m_searchTexts;
    quint64 m_revision = 0;
    // The primary keys the cards had when they were noted, each with its card, or null once a second
    // card was noted under it (such keys take the walk); built on the first search by key, then kept
    // current, so that opening a deck costs no table until a card is looked up. One entry per key, no
    // list per key: after the first typed change this table is as big as the deck.
    mutable QHash<qint64, const LWCard*> m_cardsByKey;
    mutable bool m_cardsByKeyIsBuilt = false;
    mutable QHash<const LWCard*, qsizetype> m_rowHints; // rows found before; checked before use
};
