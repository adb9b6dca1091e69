#pragma once
// LWTableOfContentsViewController: the card editor of a deck window, the view its window shows
// first. It can zoom and find and has a collapsible right sidebar.
//
// What it shows now: a read-only outline of the deck's cards (topics with their cards; a study card
// as its sequence number and the plain text of its question) in the left pane of an LWTocSplitView,
// an empty card-page pane and an empty sidebar. The outline follows the document's card signals.
// The selection is the outline's; "editing" a card selects it there, and find searches the
// outline's texts. Adding cards from outside, copying cards to the clipboard and editing the cover
// card need the card page and do nothing yet.
//
// Study lists: the selected cards; from the selected card on (every study card of the deck, the
// first selected one first); and, for a switch to the study screen, the cards of the topic the
// selection is in (nothing at the top level, so the whole deck is studied).
//
// Ownership: the split view and its panes are children of the view; the document is held weakly
// (see the base). Main thread only.

#include "LWDeckRepresentationViewController.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QSet>
#include <functional>

class LWTocSplitView;
class QTreeWidget;
class QTreeWidgetItem;

class LWTableOfContentsViewController : public LWDeckRepresentationViewController {
    Q_OBJECT
public:
    explicit LWTableOfContentsViewController(QWidget* parent = nullptr);
    ~LWTableOfContentsViewController() override;

    // --- Base operations

    void setFlashcardsDocument(LWFlashcardsDocument* document) override;
    // Rebuilds the outline.
    void setDeck(std::shared_ptr<LWDeck> deck) override;
    void setZoomLevel(double zoomLevel) override;
    std::optional<LWCardList> cardsForStudyingStartingAtSelectedCard() override;
    std::optional<LWCardList> cardsForStudyingSelectedCardsOnly() override;
    std::optional<LWCardList> cardsForStudyingBasedOnSelection() override;
    // The selected cards in outline order (empty when nothing is selected); absent without a deck.
    std::optional<LWCardList> selectedCards() override;
    void selectCards(const std::optional<LWCardList>& cards, bool animate) override;
    QWidget* preferredFirstResponder() override;

    // --- Editor operations

    // Gives the cards new keys, stores the images and inserts the cards below the selection as one
    // undoable step: needs the card page; nothing yet.
    virtual void addExternalCards(const LWCardList& cards, const QMap<QString, QByteArray>& images);
    // Selects the card in the outline.
    virtual void beginEditingTopOfCard(const std::shared_ptr<LWCard>& card);
    virtual void beginEditingBottomOfCard(const std::shared_ptr<LWCard>& card);
    // The cover card is edited in the card page: nothing yet.
    virtual void beginEditingCoverCard();
    // "#" and a sequence number (blanks around allowed) selects that study card; any other text is
    // looked for in the outline's texts after (`direction` true) or before the selection, case
    // insensitively, and the first match is selected. `completion` gets whether something was
    // found (asynchronous in the card page; here it is called before returning).
    virtual void findAndHighlightNextText(
        const QString& text, bool direction, const std::function<void(bool found)>& completion);
    // Putting cards on the clipboard needs the card page's format: nothing yet.
    virtual void copyCardsToPasteboard(const LWCardList& cards);
    // The file names of all images the deck's cards use.
    virtual QSet<QString> listAllCardImageNames() const;
    virtual void toggleRightSidebar();

    double zoomLevel() const { return m_zoomLevel; }
    LWTocSplitView* splitView() const { return m_splitView; }
    QTreeWidget* outlineView() const { return m_outline; }

private:
    void rebuildOutline();
    void fillOutline();
    void selectItems(const QList<QTreeWidgetItem*>& items);
    QList<QTreeWidgetItem*> itemsInOutlineOrder() const;
    QList<QTreeWidgetItem*> selectedItemsInOutlineOrder() const;

    QTreeWidget* m_outline;
    LWTocSplitView* m_splitView;
    QHash<const QTreeWidgetItem*, std::shared_ptr<LWCard>> m_cardsByItem;
    QHash<const LWCard*, QTreeWidgetItem*> m_itemsByCard;
    QMetaObject::Connection m_cardTreeConnection;
    QMetaObject::Connection m_cardsConnection;
    double m_zoomLevel = 1.0;
};
