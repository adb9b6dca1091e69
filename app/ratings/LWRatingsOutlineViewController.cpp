/*
 * Shows a deck's study cards as tiles under group headers and turns the user's selection into
 * study, copy and edit requests. Cards flow from setCards through _deepAddStudyCardsFrom into the
 * base class's list; _regroupCards then has the chosen strategy sort them into m_entries, calling
 * back here to make the groups, and hands these to the grid. The grid in turn calls the delegate
 * methods to fill headers and tiles. The strategy comes from the document's settings or a click in
 * the scope bar, and must exist before _regroupCards runs. Requests go to the window found through
 * iconDelegate().
 */
#include "LWRatingsOutlineViewController.h"

#include "LWCardWalk.h"
#include "LWDeckProgressViews.h"
#include "LWDeckWindowServices.h"
#include "LWLocalizedStrings.h"
#include "LWRatingsGroupCellView.h"
#include "LWReversedStudyCard.h"
#include "LWScopeBarControl.h"
#include "LWStatisticsTexts.h"
#include "LWStudyStats.h"
#include "LWStudyTexts.h"
#include "LWTopicCard.h"
#include "StandardShortcuts.h"

#include <QAbstractButton>
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString deckText(const char* key)
{
    return LWDeckViewLocalizedString(QString::fromLatin1(key));
}

// Copies the pointers one by one to their base type; the cards themselves stay shared, and the
// order is kept.
LWCardList asCardList(const LWStudyCardList& cards)
{
    LWCardList list;
    list.reserve(cards.size());
    for (const auto& card : cards)
        list << card;
    return list;
}

// Marks the ascending direction in the stored setting; a stored name without it means descending.
const QString kAscendingSuffix = QStringLiteral("_asc");

} // namespace

LWRatingsOutlineViewController::LWRatingsOutlineViewController(QWidget* parent)
    : LWDeckRepresentationViewController(parent)
    , m_outlineView(new LWTiledOutlineView(this))
    , m_segments(new LWScopeBarControl(this))
    , m_deckStatus(new LWCircularDeckStatusView(this))
    , m_copyAction(new QAction(deckText("RatingsCopyMenuItem"), this))
    , m_studySelectionAction(new QAction(deckText("RatingsStudyMenuItem"), this))
{
    setCanFind(true);

    // The bar: the four groupings as a scope bar, centred, and the deck's progress at the right.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 6, 8, 6);
    bar->addStretch(1);
    // The order here fixes the segment numbers: strategyForSegment and segmentForStrategy must use
    // the same 0 to 3, or a button would switch to another grouping than its title says.
    const char* titles[] = { "RatingsGroupingAlphabetic", "RatingsGroupingLastStudied", "RatingsGroupingDifficulty",
        "RatingsGroupingLeitner" };
    m_segments->setObjectName(QStringLiteral("groupingStrategyScopeBar"));
    m_segments->setAccessibleName(deckText("RatingsGroupingAccessibleName"));
    // Without focus on the scope buttons, a click on one leaves the keyboard with the grid.
    for (const char* title : titles)
        m_segments->addScopeButton(deckText(title))->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(m_segments);
    bar->addStretch(1);
    m_deckStatus->setFixedSize(m_deckStatus->sizeHint());
    bar->addWidget(m_deckStatus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_outlineView, 1);

    m_outlineView->setSelectionDelegate(this);
    m_outlineView->setMinimumEntryWidth(260);
    m_outlineView->setGroupHeight(60);
    m_outlineView->setEntryHeight(70);
    connect(m_segments, &LWScopeBarControl::scopeActivated, this, &LWRatingsOutlineViewController::changeGroupingStrategy);
    // Both actions follow the selection from here on; _regroupCards sets them as well, after it
    // has replaced the groups.
    connect(m_outlineView, &LWTiledOutlineView::selectionChanged, this, [this] {
        const bool hasSelection = !m_outlineView->selectedEntries().isEmpty();
        m_copyAction->setEnabled(hasSelection);
        m_studySelectionAction->setEnabled(hasSelection);
        emit selectionChanged();
    });
    connect(m_outlineView, &LWTiledOutlineView::returnPressed, this,
        [this] { studyCards(m_outlineView->selectedEntries()); });
    connect(m_outlineView, &LWTiledOutlineView::contextMenuRequested, this,
        &LWRatingsOutlineViewController::showContextMenu);

    // The shortcut context covers the child widgets, so copying works while the grid has the
    // focus. The shortcut also needs the addAction call below, which ties the action to this
    // widget; the study action has no shortcut and is used just through the context menu.
    m_copyAction->setShortcuts(standardShortcuts(QKeySequence::Copy));
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_copyAction->setEnabled(false);
    connect(m_copyAction, &QAction::triggered, this, &LWRatingsOutlineViewController::copy);
    addAction(m_copyAction);
    m_studySelectionAction->setEnabled(false);
    connect(
        m_studySelectionAction, &QAction::triggered, this, [this] { studyCards(m_outlineView->selectedEntries()); });

    // No document yet: this first load always gives the default.
    _loadUserPreferredGroupingStrategy();
}

LWRatingsOutlineViewController::~LWRatingsOutlineViewController()
{
    // The grid asks this delegate while it is torn down (its header views): not any more.
    m_outlineView->setSelectionDelegate(nullptr);
}

// --- LWDeckRepresentationViewController --------------------------------------------------------------

void LWRatingsOutlineViewController::setFlashcardsDocument(LWFlashcardsDocument* document)
{
    // The base class must take the document first, since loading the grouping below reads it back
    // through flashcardsDocument().
    LWDeckRepresentationViewController::setFlashcardsDocument(document);
    // Drops the previous document's signals, so that it can no longer refresh this view. On the
    // first call the connections are still unset and disconnecting them does nothing.
    disconnect(m_statsConnection);
    disconnect(m_textsConnection);
    disconnect(m_countsConnection);
    if (document) {
        // Ratings and texts change what the tiles show, not how they are grouped.
        m_statsConnection = connect(document, &LWFlashcardsDocument::studyStatsChanged, this, [this] {
            m_outlineView->reloadEntries();
            updateDeckStatus();
        });
        m_textsConnection
            = connect(document, &LWFlashcardsDocument::cardsChanged, m_outlineView, &LWTiledOutlineView::reloadEntries);
        m_countsConnection = connect(
            document, &LWFlashcardsDocument::countsChanged, this, &LWRatingsOutlineViewController::updateDeckStatus);
    }
    // Picks the new document's grouping and moves the scope bar, but does not regroup: that
    // happens in setCards, or when the user picks another grouping.
    _loadUserPreferredGroupingStrategy();
    updateDeckStatus();
}

void LWRatingsOutlineViewController::setCards(std::optional<LWCardList> cards)
{
    if (!cards) {
        LWDeckRepresentationViewController::setCards(std::nullopt);
        return;
    }
    // The base class stores the flattened list, not the one passed in. From here on cards() holds
    // study cards alone, reversed ones included, with no topics or nulls; the casts in
    // _regroupCards rely on that.
    LWDeckRepresentationViewController::setCards(asCardList(_deepAddStudyCardsFrom(*cards)));
    _regroupCards();
    updateDeckStatus();
}

QWidget* LWRatingsOutlineViewController::preferredFirstResponder()
{
    return m_outlineView;
}

void LWRatingsOutlineViewController::selectCards(const std::optional<LWCardList>&, bool)
{
    // A selection handed over from another view is not shown here.
}

std::optional<LWCardList> LWRatingsOutlineViewController::selectedCards()
{
    // With nothing selected this gives an empty list, not a missing one.
    return asCardList(m_outlineView->selectedEntries());
}

std::optional<LWCardList> LWRatingsOutlineViewController::cardsForStudyingSelectedCardsOnly()
{
    // There is no fallback to the whole deck here: an empty selection stays empty, also for
    // cardsForStudyingBasedOnSelection, which calls this.
    return selectedCards();
}

std::optional<LWCardList> LWRatingsOutlineViewController::cardsForStudyingBasedOnSelection()
{
    return cardsForStudyingSelectedCardsOnly();
}

std::optional<LWCardList> LWRatingsOutlineViewController::cardsForStudyingStartingAtSelectedCard()
{
    // The cards are gathered group by group, so they enter the arrangement in the order of the
    // groups and not in deck order. Of several selected cards the first one is the start; with no
    // selection a null start is passed.
    const LWStudyCardList selected = m_outlineView->selectedEntries();
    LWStudyCardList all;
    for (const auto& group : m_entries)
        all << group->representedEntryObjects();
    return asCardList(arrangeStudyCards(all, selected.isEmpty() ? nullptr : selected.first()));
}

// --- Collecting and grouping -------------------------------------------------------------------------

LWStudyCardList LWRatingsOutlineViewController::_deepAddStudyCardsFrom(const LWCardList& cards)
{
    // Walks topics depth first and keeps the order of the cards. A card whose reverse side has
    // been rated is followed by a reversed twin: a topic holding A with 2 reverse ratings and B
    // with none gives A, A reversed, B. The twins are new objects on each call, so they must not
    // be compared by pointer with those of an earlier call.
    LWStudyCardList result;
    std::function<void(const LWCardList&)> add = [&](const LWCardList& list) {
        for (const std::shared_ptr<LWCard>& card : list) {
            if (!card)
                continue;
            if (card->isStudyCard()) {
                auto studyCard = std::static_pointer_cast<LWStudyCard>(card);
                result << studyCard;
                // A card that is already reversed gets no twin, so running a flattened list
                // through here again cannot wrap a reversed card a second time.
                if (!studyCard->isReversed() && studyCard->reverseStudyStats()->numberOfRatings() > 0)
                    result << std::make_shared<LWReversedStudyCard>(studyCard);
            } else if (card->isTopicCard() && card->cards()) {
                add(*card->cards());
            }
        }
    };
    add(cards);
    return result;
}

std::unique_ptr<LWAbstractCardGroupingStrategy> LWRatingsOutlineViewController::strategyForSegment(int segment) const
{
    // Makes a new strategy at each call, owned by the caller; a number outside 0 to 3 gives null.
    // The clock and the Leitner defaults are handed over at creation.
    switch (segment) {
    case 0:
        return std::make_unique<LWAlphabeticGroupingStrategy>();
    case 1:
        return std::make_unique<LWLastStudiedGroupingStrategy>(m_clock);
    case 2:
        return std::make_unique<LWDifficultyGroupingStrategy>();
    case 3:
        return std::make_unique<LWLeitnerGroupingStrategy>(m_leitnerDefaults);
    default:
        return nullptr;
    }
}

int LWRatingsOutlineViewController::segmentForStrategy(const LWAbstractCardGroupingStrategy& strategy)
{
    // The inverse of strategyForSegment, by name. An unknown name gives -1, which
    // _saveUserPreferredGroupingStrategy takes as a reason not to store it.
    const QString name = strategy.name();
    if (name == QLatin1String("alphabetically"))
        return 0;
    if (name == QLatin1String("laststudied"))
        return 1;
    if (name == QLatin1String("difficulty"))
        return 2;
    if (name == QLatin1String("leitner"))
        return 3;
    return -1;
}

void LWRatingsOutlineViewController::_regroupCards()
{
    LWStudyCardList cards;
    if (const std::optional<LWCardList>& list = this->cards()) {
        cards.reserve(list->size());
        // The unchecked cast is valid because setCards has put nothing but study cards into the
        // list.
        for (const auto& card : *list)
            cards << std::static_pointer_cast<LWStudyCard>(card);
    }
    // Always ascending: the stored direction plays no part in the grouping.
    m_entries = m_selectedGroupingStrategy->groupStudyCards(cards, true, *this);
    m_outlineView->reloadTiledData(m_entries);
    // The grid shows new groups folded; the ratings view is there to show the tiles, and nothing
    // would unfold them again while the width stays, so every regrouping opens them.
    m_outlineView->setAllGroupsExpanded(true);
    // The new groups start out as having no selection: both actions go off, and listeners are told
    // to read the selection again.
    m_copyAction->setEnabled(false);
    m_studySelectionAction->setEnabled(false);
    emit selectionChanged();
}

void LWRatingsOutlineViewController::_loadUserPreferredGroupingStrategy()
{
    // Difficulty is the fallback for a missing document, missing settings, a missing value or a
    // name that no strategy bears.
    std::unique_ptr<LWAbstractCardGroupingStrategy> strategy = std::make_unique<LWDifficultyGroupingStrategy>();
    LWFlashcardsDocument* document = flashcardsDocument();
    std::optional<QString> value;
    if (document && document->userDocumentSettings())
        value = document->userDocumentSettings()->stringSettingForKey(kPreferredGroupingStrategyKey);
    bool ascending = false;
    QString name;
    // A stored "leitner_asc" gives the name "leitner" and ascending; "leitner" alone gives the
    // same grouping, descending. A missing value leaves the name empty, so the fallback stays, and
    // counts as ascending.
    if (!value) {
        ascending = true;
    } else {
        name = *value;
        if (name.endsWith(kAscendingSuffix)) {
            ascending = true;
            name.chop(kAscendingSuffix.size());
        }
    }
    for (int segment = 0; segment < 4; ++segment) {
        std::unique_ptr<LWAbstractCardGroupingStrategy> candidate = strategyForSegment(segment);
        if (candidate->name() == name) {
            strategy = std::move(candidate);
            break;
        }
    }
    m_selectedGroupingStrategy = std::move(strategy);
    m_isGroupedAscending = ascending;
    m_segments->setSelectedSegment(segmentForStrategy(*m_selectedGroupingStrategy));
}

void LWRatingsOutlineViewController::_saveUserPreferredGroupingStrategy()
{
    LWFlashcardsDocument* document = flashcardsDocument();
    if (!document || !document->userDocumentSettings() || segmentForStrategy(*m_selectedGroupingStrategy) < 0)
        return;
    // The direction is written back as it was loaded, since choosing another grouping does not
    // change it: after loading "leitner", a switch to difficulty stores "difficulty" without the
    // suffix.
    const QString value = m_selectedGroupingStrategy->name() + (m_isGroupedAscending ? kAscendingSuffix : QString());
    document->userDocumentSettings()->setStringSetting(value, kPreferredGroupingStrategyKey);
    // Marked changed (no undo step), so that the choice reaches the file even when nothing else
    // changes before the document closes.
    document->didUpdateUserDocumentSettings_recordChange();
}

void LWRatingsOutlineViewController::changeGroupingStrategy(int segment)
{
    std::unique_ptr<LWAbstractCardGroupingStrategy> strategy = strategyForSegment(segment);
    // Clicking the grouping in force neither regroups nor saves, which keeps the selection and
    // leaves the document unchanged.
    if (strategy && strategy->name() != m_selectedGroupingStrategy->name()) {
        m_selectedGroupingStrategy = std::move(strategy);
        _regroupCards();
        _saveUserPreferredGroupingStrategy();
    }
    // A click on the grouping that is on turns its scope button off: the bar shows the grouping
    // in force, whatever the click did.
    m_segments->setSelectedSegment(segmentForStrategy(*m_selectedGroupingStrategy));
}

// --- Actions -----------------------------------------------------------------------------------------

LWDeckWindowServices* LWRatingsOutlineViewController::deckWindowServices() const
{
    // The delegate need not offer the window services; the cast then gives null and the callers do
    // nothing.
    return dynamic_cast<LWDeckWindowServices*>(iconDelegate());
}

void LWRatingsOutlineViewController::studyCards(const LWStudyCardList& cards)
{
    if (cards.isEmpty())
        return;
    if (LWDeckWindowServices* window = deckWindowServices())
        window->startStudyingContextMenuCards(asCardList(cards));
}

void LWRatingsOutlineViewController::studyGroup(QWidget* button)
{
    // The group is looked up at the time of the click, from the button's place in the grid. The
    // cards selected inside that group go first; without any, the whole group is studied.
    const std::shared_ptr<LWTiledOutlineViewGroup> group = m_outlineView->groupEntryForView(button);
    if (!group)
        return;
    const LWStudyCardList selected = m_outlineView->selectedEntriesForGroup(group.get());
    studyCards(selected.isEmpty() ? group->representedEntryObjects() : selected);
}

void LWRatingsOutlineViewController::copy()
{
    const LWStudyCardList selected = m_outlineView->selectedEntries();
    if (selected.isEmpty())
        return;
    if (LWDeckWindowServices* window = deckWindowServices())
        window->copyCardsToPasteboard(asCardList(selected));
}

bool LWRatingsOutlineViewController::validateMenuItem(const QString& action) const
{
    // Copying needs a selection; other action names count as valid.
    if (action == QLatin1String("copy:"))
        return !m_outlineView->selectedEntries().isEmpty();
    return true;
}

void LWRatingsOutlineViewController::showContextMenu(const QPoint& globalPosition)
{
    // The menu lives on the stack until exec returns. Its two actions belong to the controller and
    // outlast it, and their enabled state is already up to date with the selection.
    QMenu menu(this);
    menu.addAction(m_studySelectionAction);
    menu.addAction(m_copyAction);
    menu.exec(globalPosition);
}

void LWRatingsOutlineViewController::updateDeckStatus()
{
    const std::shared_ptr<LWDeck>& deck = this->deck();
    if (!deck) {
        m_deckStatus->setProgress({ 0, 0 });
        m_deckStatus->setOverallPercentage(0);
        return;
    }
    // Learned (green) and rated but not learned yet (red), as shares of the deck's study cards.
    qint64 total = 0, learned = 0, underway = 0;
    // Counts from the deck itself, not from cards(), so the figures cover the whole deck even if
    // the view was given fewer cards.
    for (const std::shared_ptr<LWStudyCard>& card : _deepAddStudyCardsFrom(deck->cards())) {
        // A reversed twin stands for a card that is counted already; its ratings enter through
        // reverseStudyStats() below.
        if (card->isReversed())
            continue;
        ++total;
        if (!card->isUnstudied())
            ++learned;
        else if (card->studyStats()->numberOfRatings() > 0 || card->reverseStudyStats()->numberOfRatings() > 0)
            ++underway;
    }
    // With 8 cards, 2 learned and 3 underway, the scale is 12.5 and the shares are 25 and 37.5. An
    // empty deck gets a scale of 0 instead of a division by zero.
    const double scale = total > 0 ? 100.0 / double(total) : 0.0;
    m_deckStatus->setProgress({ learned * scale, underway * scale });
    m_deckStatus->setOverallPercentage(learned * scale);
    m_deckStatus->setToolTip(LWCircularDeckStatusView::labelText(learned * scale).value_or(QString()));
}

// --- LWGroupBuilder ----------------------------------------------------------------------------------

std::shared_ptr<LWTiledOutlineViewGroup> LWRatingsOutlineViewController::makeGroupWithTitle(
    const QString& title, const LWStudyCardList& cards)
{
    // Called back by the strategy during groupStudyCards, which receives this controller as its
    // builder; the title becomes the header text.
    return LWTiledOutlineViewGroup::groupEntryWithRepresentedObject(title, cards);
}

bool LWRatingsOutlineViewController::isEmptyGroup(const LWTiledOutlineViewGroup& group)
{
    return group.representedEntryObjects().isEmpty();
}

// --- LWTiledOutlineViewSelectionDelegate -------------------------------------------------------------

QWidget* LWRatingsOutlineViewController::outlineViewMakeGroupView(LWTiledOutlineView*)
{
    // Made without a parent, so its lifetime rests with the grid that asked for it. The click
    // handler captures the button and not a group, because the view is filled later, by
    // outlineViewPrepareViewForGroup.
    auto* view = new LWRatingsGroupCellView;
    QPushButton* button = view->studyButton();
    connect(button, &QPushButton::clicked, this, [this, button] { studyGroup(button); });
    return view;
}

void LWRatingsOutlineViewController::outlineViewPrepareViewForGroup(
    LWTiledOutlineView*, QWidget* view, const std::shared_ptr<LWTiledOutlineViewGroup>& group)
{
    auto* header = qobject_cast<LWRatingsGroupCellView*>(view);
    if (!header || !group)
        return;
    header->setObjectValue(group->representedGroupObject());
    if (auto* button = qobject_cast<QPushButton*>(header->viewWithTag(LWRatingsGroupCellView::kStudyButtonTag))) {
        // Sets the plain title; the count of selected cards comes in through
        // outlineViewSelectionDidChangeInGroupWithView.
        button->setText(deckText("RatingsStudyButtonTitle"));
        button->setEnabled(!group->representedEntryObjects().isEmpty());
    }
    auto* pie = qobject_cast<LWPieSliceWidget*>(header->viewWithTag(LWRatingsGroupCellView::kPieSliceTag));
    if (!pie)
        return;
    qint64 total = 0;
    for (const auto& entry : m_entries)
        total += entry->representedEntryObjects().size();
    if (total == 0) {
        pie->setSlizeSize(0, 0);
        return;
    }
    // The slice starts where the groups before it end. With groups of 10 and 30 cards, the second
    // has the fraction 0.75 after 0.25, so it spans 270 degrees from an offset of 90.
    double before = 0;
    for (const auto& entry : m_entries) {
        const double fraction = double(entry->representedEntryObjects().size()) / double(total);
        if (entry == group) {
            if (fraction > 0)
                pie->setSlizeSize(fraction * 360.0, before * 360.0);
            else
                pie->setSlizeSize(0, 0);
            return;
        }
        before += fraction;
    }
}

void LWRatingsOutlineViewController::outlineViewPrepareViewForEntry(
    LWTiledOutlineView*, LWRatingsOutlineViewCardCellView& view, const std::shared_ptr<LWStudyCard>& entry)
{
    // Cleared before the null check, so that an unfilled position is painted blank even if the
    // cell last showed a card.
    view.setShowMarker(false);
    view.setMarkerColor(std::nullopt);
    view.title.clear();
    view.detail.clear();
    if (!entry)
        return;
    view.setMarkerColor(LWConfidenceLevelToColorTransformer().transformedValue(entry->topBottomConfidenceLevel()));
    // The cell looks at this flag just when there is no marker colour, so the grey strip stands
    // for a card that has a top but no colour for its confidence level.
    view.setShowMarker(entry->top().has_value());
    view.title = entry->plainTextTopOrBottom().value_or(QString());
    view.detail = LWStudyCardToMiniSummaryTransformer().transformedValue(entry.get());
}

void LWRatingsOutlineViewController::outlineViewSelectionDidChangeInGroupWithView(
    LWTiledOutlineView*, QWidget* view, qint64 selectedItems)
{
    auto* header = qobject_cast<LWRatingsGroupCellView*>(view);
    if (!header)
        return;
    auto* button = qobject_cast<QPushButton*>(header->viewWithTag(LWRatingsGroupCellView::kStudyButtonTag));
    if (!button)
        return;
    // At 0 the button returns to the same title that the header was prepared with; from 1 upwards
    // the number goes into the format.
    button->setText(selectedItems < 1 ? deckText("RatingsStudyButtonTitle")
                                      : LWStudyFormat(deckText("RatingsStudyButtonTitleFormat"), { selectedItems }));
}

void LWRatingsOutlineViewController::outlineViewDidDoubleClickOnEntry(
    LWTiledOutlineView*, const std::shared_ptr<LWStudyCard>& entry)
{
    LWDeckWindowServices* window = deckWindowServices();
    if (!window || !entry)
        return;
    // The front of a reversed tile is the bottom of its original card, so editing goes there, on
    // the original and not on the temporary twin.
    if (entry->isReversed())
        window->beginEditingBottomOfCard(std::static_pointer_cast<LWReversedStudyCard>(entry)->originalCard());
    else
        window->beginEditingTopOfCard(entry);
}
