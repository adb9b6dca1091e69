/*
 * Find requests from the search field, the two buttons, the panel's own keys and LWSharedFindPanel
 * all end in _findForward, which asks the registered function for a search, runs it with the
 * field's text and lets showResult display the answer. Two static slots hold what is shared: the
 * one panel and that function, which has to be registered before a search can reach a deck.
 * Closing the panel empties the first slot, so the next call of sharedFindPanelController builds a
 * new one.
 */
#include "LWFindPanelController.h"

#include "LWSearchFieldWithFeedback.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>

#include <algorithm>

namespace {

// A QPointer, because the panel can be deleted without a close event, as a child of its deck
// window; the slot then reads null by itself.
QPointer<LWFindPanelController>& sharedPanel()
{
    static QPointer<LWFindPanelController> panel;
    return panel;
}

// Empty until setCurrentDeckSearch has run. Callers test it first, since calling an empty
// std::function throws.
LWFindPanelController::CurrentDeckSearch& currentDeckSearch()
{
    static LWFindPanelController::CurrentDeckSearch search;
    return search;
}

} // namespace

LWFindPanelController* LWFindPanelController::sharedFindPanelController()
{
    QPointer<LWFindPanelController>& panel = sharedPanel();
    if (!panel)
        panel = new LWFindPanelController;
    return panel;
}

bool LWFindPanelController::isSharedFindPanelVisible()
{
    const QPointer<LWFindPanelController>& panel = sharedPanel();
    return panel && panel->isVisible();
}

void LWFindPanelController::setCurrentDeckSearch(CurrentDeckSearch search)
{
    currentDeckSearch() = std::move(search);
}

bool LWFindPanelController::findsForward(Sender sender, Qt::KeyboardModifiers modifiers, int segment)
{
    switch (sender) {
    // Shift with the keypad's Enter arrives as Shift plus the keypad flag; masking leaves Shift
    // alone, so it finds back. Ctrl+Shift is not equal to Shift and finds forward.
    case Sender::SearchField:
        // The keypad flag stands for the device-dependent bits, which do not count.
        return (modifiers & ~Qt::KeypadModifier) != Qt::ShiftModifier;
    case Sender::SegmentedControl:
        return segment == 1;
    case Sender::Other:
        break;
    }
    return true;
}

LWFindPanelController::LWFindPanelController()
    : QWidget(nullptr, Qt::Tool)
    , m_searchField(new LWSearchFieldWithFeedback(this))
    , m_segments(new QButtonGroup(this))
    , m_matchCount(new QLabel(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Find"));
    m_searchField->setPlaceholderText(tr("Find in Deck"));
    m_searchField->setMinimumWidth(120);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_searchField, 1);
    const struct {
        Qt::ArrowType arrow;
        QString toolTip;
    } segments[] = { { Qt::LeftArrow, tr("Find Previous") }, { Qt::RightArrow, tr("Find Next") } };
    // The loop index becomes the button's id, which idClicked hands on as the segment: 0 for
    // previous, 1 for next, as findsForward expects.
    for (int segment = 0; segment < 2; ++segment) {
        auto* button = new QToolButton(this);
        button->setArrowType(segments[segment].arrow);
        button->setToolTip(segments[segment].toolTip);
        button->setAutoRaise(true);
        m_segments->addButton(button, segment);
        layout->addWidget(button);
    }
    // Reserves room for two three-digit numbers, so the search field keeps its width while
    // ordinary counts come and go.
    m_matchCount->setMinimumWidth(
        m_matchCount->fontMetrics().horizontalAdvance(tr("%1 of %2").arg(QStringLiteral("888"), QStringLiteral("888"))));
    layout->addWidget(m_matchCount);

    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { findNextOrPrevious(Sender::SearchField); });
    connect(m_segments, &QButtonGroup::idClicked, this,
        [this](int segment) { findNextOrPrevious(Sender::SegmentedControl, segment); });
    // A new text has no count yet.
    connect(m_searchField, &QLineEdit::textEdited, m_matchCount, &QLabel::clear);

    // The panel is a window of its own: the deck window's Find Next and Find Previous keys do not
    // reach it, so it has them too, and Escape closes it.
    const struct {
        QKeySequence::StandardKey standard;
        QKeySequence fallback;
        void (LWFindPanelController::*action)();
    } keys[] = {
        { QKeySequence::FindNext, QKeySequence(Qt::Key_F3), &LWFindPanelController::findNext },
        { QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3), &LWFindPanelController::findPrevious },
        { QKeySequence::Cancel, QKeySequence(Qt::Key_Escape), &LWFindPanelController::closePanel },
    };
    for (const auto& key : keys) {
        QList<QKeySequence> sequences = QKeySequence::keyBindings(key.standard);
        // The fallback is added only when the platform's list lacks it: two shortcuts on one key
        // in the same window are ambiguous to Qt, and `activated` would not fire for either.
        if (!sequences.contains(key.fallback))
            sequences.prepend(key.fallback);
        for (const QKeySequence& sequence : sequences) {
            auto* shortcut = new QShortcut(sequence, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this, key.action);
        }
    }
}

// A void member that the table of keys can point to, as QWidget::close returns a bool.
void LWFindPanelController::closePanel()
{
    close();
}

void LWFindPanelController::placeOver(QWidget* deckWindow)
{
    if (!deckWindow)
        return;
    deckWindow = deckWindow->window();
    // A tool window of the deck window: it stays above it, and goes with it.
    if (parentWidget() != deckWindow) {
        // setParent hides the widget, so its visibility is noted first and restored afterwards.
        const bool shown = isVisible();
        setParent(deckWindow, Qt::Tool);
        if (shown)
            show();
    }
    const QRect frame = deckWindow->geometry();
    constexpr int kPreferredWidth = 420;
    // With a size hint of 300, a deck window 800 wide gives 420, placed 380 from its left edge;
    // one 360 wide gives 360 and the panel spans it.
    const int width = std::min(std::max(sizeHint().width(), kPreferredWidth), frame.width());
    // At the top right of the deck window's content, where a desktop puts its search bars.
    setGeometry(frame.x() + frame.width() - width, frame.y(), width, sizeHint().height());
}

LWFindPanelController::~LWFindPanelController() = default;

void LWFindPanelController::findNext()
{
    _findForward(true);
}

void LWFindPanelController::findPrevious()
{
    _findForward(false);
}

void LWFindPanelController::findNextOrPrevious(Sender sender, int segment)
{
    findNextOrPrevious(sender, QGuiApplication::keyboardModifiers(), segment);
}

void LWFindPanelController::findNextOrPrevious(Sender sender, Qt::KeyboardModifiers modifiers, int segment)
{
    _findForward(findsForward(sender, modifiers, segment));
}

void LWFindPanelController::_findForward(bool forward)
{
    const DeckSearch search = currentDeckSearch() ? currentDeckSearch()() : DeckSearch();
    // Set even when there is no search to run, so closing the panel later still tries to clear a
    // highlight.
    m_didSearchAtLeastOnce = true;
    if (!search) {
        showResult(false);
        return;
    }
    // The answer may come after the panel was closed and deleted; the QPointer then drops it.
    search(m_searchField->text(), forward, [panel = QPointer<LWFindPanelController>(this)](const LWFindResult& result) {
        if (panel)
            panel->showResult(result);
    });
}

void LWFindPanelController::showResult(const LWFindResult& result)
{
    if (!result.found) {
        m_searchField->blink();
        // An empty field blinks too but shows no text, as there was nothing to look for.
        m_matchCount->setText(m_searchField->text().isEmpty() ? QString() : tr("Not found"));
        return;
    }
    m_matchCount->setText(result.hasCounts()
            ? tr("%1 of %2").arg(QString::number(*result.matchNumber), QString::number(*result.matchCount))
            : QString());
}

QString LWFindPanelController::matchCountText() const
{
    return m_matchCount->text();
}

void LWFindPanelController::closeEvent(QCloseEvent* event)
{
    windowWillClose();
    QWidget::closeEvent(event);
}

void LWFindPanelController::windowWillClose()
{
    if (m_didSearchAtLeastOnce) {
        // The page search then finds nothing, which clears its highlight.
        if (const DeckSearch search = currentDeckSearch() ? currentDeckSearch()() : DeckSearch())
            search(QString(), true, {});
    }
    // WA_DeleteOnClose deletes the panel only later, from the event loop, so without this the slot
    // would still give out the closing panel. The comparison leaves the slot alone when a panel
    // other than the shared one closes.
    if (sharedPanel() == this)
        sharedPanel() = nullptr;
}

// --- LWSharedFindPanel ----------------------------------------------------------------------------

bool LWSharedFindPanel::isVisible() const
{
    return LWFindPanelController::isSharedFindPanelVisible();
}

void LWSharedFindPanel::findNext()
{
    // Checked first because sharedFindPanelController would create a panel when there is none.
    if (LWFindPanelController::isSharedFindPanelVisible())
        LWFindPanelController::sharedFindPanelController()->findNext();
}

void LWSharedFindPanel::findPrevious()
{
    if (LWFindPanelController::isSharedFindPanelVisible())
        LWFindPanelController::sharedFindPanelController()->findPrevious();
}

void LWSharedFindPanel::showWindow()
{
    LWFindPanelController* panel = LWFindPanelController::sharedFindPanelController();
    // The deck window that asked is the active one (unless the panel itself is).
    QWidget* active = QApplication::activeWindow();
    // When the panel itself or no window is active, it stays with the deck window it already has.
    // A new panel has no parent, and placeOver then does nothing.
    panel->placeOver(active && active != panel ? active : panel->parentWidget());
    panel->show();
    panel->raise();
    panel->activateWindow();
    panel->searchField()->setFocus();
    // Selects the previous text, so that typing replaces it and Return repeats it.
    panel->searchField()->selectAll();
}
