/*
 * Builds the column of formatting controls and turns clicks on them into calls to the card page.
 * What the controls show comes from m_state, which updateTextFormattingWithStyles decodes from the
 * page's mask and applyState copies to the widgets. The click handlers never write m_state: they
 * send a command and then run applyState, which undoes the toggling Qt has done, so a control
 * changes for good only with the next mask. Inserting an image is left to whoever listens to
 * insertImageRequested.
 */
#include "LWFormattingBar.h"

#include "LWCardsPage.h"
#include "LWDeckTreeController.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button has no parent yet; it gets one when makeRow puts it in a layout.
QToolButton* makeButton(const QString& text, const QString& toolTip, bool checkable)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(toolTip);
    button->setCheckable(checkable);
    button->setAutoRaise(false);
    return button;
}

// Buttons under a caption, one line of them per list: the sidebar is narrow (its width is fixed by
// the deck window's layout), so wide buttons get a line of their own rather than being cut.
void makeRow(const QString& caption, const QList<QList<QAbstractButton*>>& lines, QVBoxLayout* into)
{
    into->addWidget(new QLabel(caption));
    for (const QList<QAbstractButton*>& buttons : lines) {
        // Adding a button to the row's layout makes it a child of the row, and adding the row to
        // `into`, already installed on the bar, makes the row a child of the bar. The bar thus
        // deletes them all.
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (QAbstractButton* button : buttons)
            layout->addWidget(button);
        // Takes up the spare width, so the buttons stay together at the left.
        layout->addStretch();
        into->addWidget(row);
    }
}

// The shared N makes the compiler reject a button array and a state array of different lengths.
// setChecked does not emit `clicked`, so showing a state sends no command.
template <std::size_t N>
void setAllChecked(const std::array<QAbstractButton*, N>& buttons, const std::array<bool, N>& checked)
{
    for (std::size_t i = 0; i < N; ++i)
        buttons[i]->setChecked(checked[i]);
}

template <std::size_t N>
void setAllEnabled(const std::array<QAbstractButton*, N>& buttons, bool enabled)
{
    for (QAbstractButton* button : buttons)
        button->setEnabled(enabled);
}

} // namespace

LWFormattingBar::LWFormattingBar(LWDeckTreeController& deckTreeController, QWidget* parent)
    : QWidget(parent)
    , m_deckTreeController(deckTreeController)
{
    auto* layout = new QVBoxLayout(this);

    m_fontTraits = { makeButton(tr("B"), tr("Bold"), true), makeButton(tr("I"), tr("Italic"), true),
        makeButton(tr("U"), tr("Underline"), true) };
    m_textAlignment = { makeButton(tr("Left"), tr("Align Left"), true),
        makeButton(tr("Center"), tr("Center"), true), makeButton(tr("Right"), tr("Align Right"), true) };
    m_listType = { makeButton(tr("1."), tr("Numbered List"), true), makeButton(tr("•"), tr("Bulleted List"), true) };
    // Not checkable, unlike the list types: indenting is a step with no on or off state to show.
    m_listIndentation = { makeButton(tr("⇤"), tr("Decrease Indent"), false),
        makeButton(tr("⇥"), tr("Increase Indent"), false) };
    m_imageAlignment = { makeButton(tr("Inline"), tr("Image Inline"), true),
        makeButton(tr("Left"), tr("Image Floats Left"), true), makeButton(tr("Right"), tr("Image Floats Right"), true) };
    m_multipleChoice = { makeButton(tr("Wrong"), tr("Mark as Wrong Answer"), true),
        makeButton(tr("Right"), tr("Mark as Right Answer"), true) };
    m_insertImage = makeButton(tr("Insert Image…"), tr("Insert an image from a file"), false);

    m_baseline = new QToolButton;
    m_baseline->setText(tr("abc  /  x²  /  H₂O"));
    m_baseline->setToolTip(tr("Baseline"));
    // A press opens the menu straight away; the button has no action of its own.
    m_baseline->setPopupMode(QToolButton::InstantPopup);
    auto* baselineMenu = new QMenu(m_baseline);
    const QStringList baselineTitles { tr("Normal"), tr("Superscript"), tr("Subscript") };
    // Items count from 1, as in kCommands and the state's baselineItems, while the titles count
    // from 0: item 2 takes title 1, Superscript. m_baselineItems[0] stays null.
    for (int item = 1; item <= 3; ++item) {
        QAction* action = baselineMenu->addAction(baselineTitles.at(item - 1));
        action->setCheckable(true);
        m_baselineItems[item] = action;
        // `triggered` comes from the user's choice and not from setChecked, so applyState can tick
        // items without sending commands.
        connect(action, &QAction::triggered, this, [this, item] { baselineAction(item); });
    }
    m_baseline->setMenu(baselineMenu);

    makeRow(tr("Style"), { { m_fontTraits[0], m_fontTraits[1], m_fontTraits[2] }, { m_baseline } }, layout);
    makeRow(tr("Alignment"), { { m_textAlignment[0], m_textAlignment[1], m_textAlignment[2] } }, layout);
    makeRow(tr("Lists"), { { m_listType[0], m_listType[1], m_listIndentation[0], m_listIndentation[1] } }, layout);
    makeRow(tr("Image"), { { m_imageAlignment[0], m_imageAlignment[1], m_imageAlignment[2] }, { m_insertImage } },
        layout);
    makeRow(tr("Multiple Choice"), { { m_multipleChoice[0], m_multipleChoice[1] } }, layout);
    layout->addStretch();

    // A click changes nothing by itself: the page's next report shows the result.
    const auto onClick = [this](QAbstractButton* button, auto action) {
        // Qt flips a checkable button before it emits `clicked`. With bold off, a click checks B,
        // the command goes out and applyState unchecks B until a mask reports bold. Should a
        // report arrive during action(), m_state is already new and applyState shows that.
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            action();
            applyState();
        });
    };
    onClick(m_fontTraits[0], [this] { boldAction(); });
    onClick(m_fontTraits[1], [this] { italicAction(); });
    onClick(m_fontTraits[2], [this] { underlineAction(); });
    onClick(m_listType[0], [this] { orderedListAction(); });
    onClick(m_listType[1], [this] { unorderedListAction(); });
    for (int segment = 0; segment < 2; ++segment) {
        onClick(m_listIndentation[segment], [this, segment] { listIndentationAction(segment); });
        // Asks for the opposite of the reported mark, read at the time of the click. If the page
        // reported a right answer, segment 1 sends false and the mark is taken away.
        onClick(m_multipleChoice[segment],
            [this, segment] { multipleChoiceItemAction(segment, !m_state.multipleChoiceAnswer[segment]); });
    }
    for (int segment = 0; segment < 3; ++segment) {
        onClick(m_textAlignment[segment], [this, segment] { textAlignmentAction(segment); });
        onClick(m_imageAlignment[segment], [this, segment] { imageAlignmentAction(segment); });
    }
    connect(m_insertImage, &QAbstractButton::clicked, this, &LWFormattingBar::insertImageRequested);

    // Brings the controls in line with the initial m_state, before the page has reported anything.
    applyState();
}

LWCardsPage& LWFormattingBar::page()
{
    return m_deckTreeController.cardsPageCalls();
}

void LWFormattingBar::updateTextFormattingWithStyles(quint32 styles)
{
    // The editing flags are read together with the mask and worked into m_state, so a later change
    // of a flag reaches these controls only with the next report.
    m_state = LWFormattingBarState::fromMask(
        styles, m_deckTreeController.isEditingCard(), m_deckTreeController.isEditingBottomPart());
    applyState();
}

void LWFormattingBar::applyState()
{
    setAllChecked(m_fontTraits, m_state.boldItalicUnderline);
    setAllChecked(m_textAlignment, m_state.textAlignment);
    setAllChecked(m_imageAlignment, m_state.imageAlignment);
    setAllChecked(m_multipleChoice, m_state.multipleChoiceAnswer);
    // At most one of the two is checked; a listTypeSegment other than 0 or 1 leaves both
    // unchecked.
    for (int segment = 0; segment < 2; ++segment)
        m_listType[segment]->setChecked(m_state.listTypeSegment == segment);
    // Starts at 1 because index 0 holds no action and would be a null dereference.
    for (int item = 1; item <= 3; ++item)
        m_baselineItems[item]->setChecked(m_state.baselineItems[item]);

    setAllEnabled(m_fontTraits, m_state.textControlsEnabled);
    setAllEnabled(m_textAlignment, m_state.textControlsEnabled);
    setAllEnabled(m_listType, m_state.textControlsEnabled);
    m_baseline->setEnabled(m_state.textControlsEnabled);
    setAllEnabled(m_listIndentation, m_state.listIndentationEnabled);
    setAllEnabled(m_multipleChoice, m_state.multipleChoiceEnabled);
    setAllEnabled(m_imageAlignment, m_state.imageAlignmentEnabled);
    // Asks the controller directly instead of m_state, so each applyState, even one after a click,
    // picks up the current flag.
    m_insertImage->setEnabled(m_deckTreeController.isEditingCard());
}

// Like the other actions except baselineAction, this only sends the command; the refresh after a
// click is done by the handler set up in the constructor.
void LWFormattingBar::boldAction()
{
    page().execFormattingCommand(QStringLiteral("bold"));
}

void LWFormattingBar::italicAction()
{
    page().execFormattingCommand(QStringLiteral("italic"));
}

void LWFormattingBar::underlineAction()
{
    page().execFormattingCommand(QStringLiteral("underline"));
}

void LWFormattingBar::orderedListAction()
{
    page().execFormattingCommand(QStringLiteral("insertOrderedList"));
}

void LWFormattingBar::unorderedListAction()
{
    page().execFormattingCommand(QStringLiteral("insertUnorderedList"));
}

void LWFormattingBar::listIndentationAction(int segment)
{
    // Any other segment sends nothing.
    if (segment == 0)
        page().execFormattingCommand(QStringLiteral("outdent"));
    else if (segment == 1)
        page().execFormattingCommand(QStringLiteral("indent"));
}

void LWFormattingBar::baselineAction(int item)
{
    // The normal baseline is a page command too: the page takes the super- or subscript away.
    static const std::array<QString, 4> kCommands { QString(), QStringLiteral("unscript"),
        QStringLiteral("superscript"), QStringLiteral("subscript") };
    // Keeps the index inside kCommands and item 0's empty string from being sent.
    if (item >= 1 && item <= 3)
        page().execFormattingCommand(kCommands[item]);
    // The menu items are connected straight to this slot, not through onClick, so it has to put
    // the reported tick back itself.
    applyState();
}

void LWFormattingBar::textAlignmentAction(int segment)
{
    static const std::array<QString, 3> kCommands { QStringLiteral("justifyLeft"), QStringLiteral("justifyCenter"),
        QStringLiteral("justifyRight") };
    // operator[] does not check its index, and this public slot can be called with any number.
    if (segment >= 0 && segment < 3)
        page().execFormattingCommand(kCommands[segment]);
}

void LWFormattingBar::imageAlignmentAction(int segment)
{
    static const std::array<QString, 3> kAlignments { QStringLiteral("inline"), QStringLiteral("left"),
        QStringLiteral("right") };
    // Images have a page call of their own, which takes a placement word instead of a formatting
    // command.
    if (segment >= 0 && segment < 3)
        page().setAlignmentOfSelectedImage(kAlignments[segment]);
}

void LWFormattingBar::multipleChoiceItemAction(int segment, bool selected)
{
    // `selected` is passed on unchanged. The two marks are separate page calls, and setting one
    // sends nothing about the other.
    if (segment == 1)
        page().toggleRightMultipleChoiceAnswerOfTextUnderCursor(selected);
    else if (segment == 0)
        page().toggleWrongMultipleChoiceAnswerOfTextUnderCursor(selected);
}
