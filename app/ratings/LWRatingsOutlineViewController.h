#pragma once
// LWRatingsOutlineViewController: the deck window's ratings view, beside the editor and the study
// screen. It shows every study card it is given (topics opened, a reversed copy after each card
// rated in reverse) as a tile in a grid of groups, grouped by one of four strategies the user picks
// in a scope bar of four buttons, one on (0 alphabetic, 1 last studied, 2 difficulty, 3 Leitner boxes). Each
// group header shows the group's share of all cards as a pie slice and a Study button that studies
// the group's selected tiles, or the whole group; each tile has a marker in its card's confidence
// colour. A double click edits the card's side in the editor; Copy copies the selected cards; the
// context menu and Return study the selection. A ring in the bar shows the deck's progress.
//
// The choice of grouping is kept per document in the setting LWPreferredGroupingStrategy ("difficulty",
// "leitner", "laststudied" or "alphabetically", with "_asc" when ascending); a document without it,
// or with another name, gets the difficulty grouping. Saving the choice marks the document changed
// (without an undo step), so that it is kept even when nothing else changes before closing.
// Groups are always built ascending; the stored direction is only carried along.
//
// Regrouping happens only when cards are set (each switch to the view) and when the user picks
// another grouping; ratings made while the view shows repaint the tiles (their markers and texts)
// through the document's change signals.
//
// Actions go to the deck window controller that made the view (its icon delegate): studying cards,
// editing a card side, copying cards. Main thread only; the document is held weakly by the base.

#include "LWCardGroupingStrategy.h"
#include "LWDeckRepresentationViewController.h"
#include "LWRatingsClock.h"
#include "LWTiledOutlineView.h"

#include <QPointer>
#include <memory>

class LWCircularDeckStatusView;
class LWDeckWindowServices;
class QAction;
class LWScopeBarControl;
class UserDefaults;

class LWRatingsOutlineViewController : public LWDeckRepresentationViewController,
                                       public LWGroupBuilder,
                                       public LWTiledOutlineViewSelectionDelegate {
    Q_OBJECT
public:
    static inline const QString kPreferredGroupingStrategyKey = QStringLiteral("LWPreferredGroupingStrategy");

    explicit LWRatingsOutlineViewController(QWidget* parent = nullptr);
    ~LWRatingsOutlineViewController() override;

    // --- Set-up (tests give a fixed clock and their own defaults for the Leitner box count)

    void setClock(LWRatingsClock clock) { m_clock = std::move(clock); }
    void setLeitnerDefaults(const UserDefaults* defaults) { m_leitnerDefaults = defaults; }

    // --- LWDeckRepresentationViewController

    void setFlashcardsDocument(LWFlashcardsDocument* document) override;
    // Collects the study cards of `cards` and regroups when a list is given.
    void setCards(std::optional<LWCardList> cards) override;
    QWidget* preferredFirstResponder() override;
    void selectCards(const std::optional<LWCardList>& cards, bool animate) override;
    std::optional<LWCardList> selectedCards() override;
    std::optional<LWCardList> cardsForStudyingSelectedCardsOnly() override;
    std::optional<LWCardList> cardsForStudyingBasedOnSelection() override;
    std::optional<LWCardList> cardsForStudyingStartingAtSelectedCard() override;

    // --- Parts

    LWTiledOutlineView* outlineView() const { return m_outlineView; }
    LWScopeBarControl* groupingStrategySegmentedControl() const { return m_segments; }
    LWCircularDeckStatusView* deckStatusView() const { return m_deckStatus; }
    const LWTiledOutlineViewGroupList& entries() const { return m_entries; }
    const LWAbstractCardGroupingStrategy& selectedGroupingStrategy() const { return *m_selectedGroupingStrategy; }
    bool isGroupedAscending() const { return m_isGroupedAscending; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* studySelectionAction() const { return m_studySelectionAction; }

    // --- Actions

    // The user picked segment `segment` (another segment than the four does nothing).
    void changeGroupingStrategy(int segment);
    // A header's Study button: the group's selected tiles, else all its cards.
    void studyGroup(QWidget* button);
    // Copies the selected cards (nothing when none is selected).
    void copy();
    // "copy:" is enabled only with a selected tile; everything else is enabled.
    bool validateMenuItem(const QString& action) const;

    // --- LWGroupBuilder

    std::shared_ptr<LWTiledOutlineViewGroup> makeGroupWithTitle(
        const QString& title, const LWStudyCardList& cards) override;
    bool isEmptyGroup(const LWTiledOutlineViewGroup& group) override;
    bool includeCardCountsInTitles() override { return true; }

    // --- LWTiledOutlineViewSelectionDelegate

    QWidget* outlineViewMakeGroupView(LWTiledOutlineView* outlineView) override;
    void outlineViewPrepareViewForGroup(
        LWTiledOutlineView* outlineView, QWidget* view, const std::shared_ptr<LWTiledOutlineViewGroup>& group) override;
    void outlineViewPrepareViewForEntry(LWTiledOutlineView* outlineView, LWRatingsOutlineViewCardCellView& view,
        const std::shared_ptr<LWStudyCard>& entry) override;
    void outlineViewSelectionDidChangeInGroupWithView(
        LWTiledOutlineView* outlineView, QWidget* view, qint64 selectedItems) override;
    void outlineViewDidDoubleClickOnEntry(
        LWTiledOutlineView* outlineView, const std::shared_ptr<LWStudyCard>& entry) override;

    // Depth first, in list order: study cards, each followed by a reversed copy when its reverse
    // direction has ratings; topics give their cards; anything else is left out.
    static LWStudyCardList _deepAddStudyCardsFrom(const LWCardList& cards);
    // The strategy of a segment (nullptr for another segment) and the segment of a strategy.
    std::unique_ptr<LWAbstractCardGroupingStrategy> strategyForSegment(int segment) const;
    static int segmentForStrategy(const LWAbstractCardGroupingStrategy& strategy);

private:
    void _regroupCards();
    void _loadUserPreferredGroupingStrategy();
    void _saveUserPreferredGroupingStrategy();
    void updateDeckStatus();
    void showContextMenu(const QPoint& globalPosition);
    LWDeckWindowServices* deckWindowServices() const;
    void studyCards(const LWStudyCardList& cards);

    LWTiledOutlineView* m_outlineView;
    LWScopeBarControl* m_segments;
    LWCircularDeckStatusView* m_deckStatus;
    QAction* m_copyAction;
    QAction* m_studySelectionAction;
    LWTiledOutlineViewGroupList m_entries;
    std::unique_ptr<LWAbstractCardGroupingStrategy> m_selectedGroupingStrategy;
    bool m_isGroupedAscending = true;
    LWRatingsClock m_clock = LWRatingsClock::system();
    const UserDefaults* m_leitnerDefaults = nullptr;
    QMetaObject::Connection m_statsConnection;
    QMetaObject::Connection m_textsConnection;
    QMetaObject::Connection m_countsConnection;
};
