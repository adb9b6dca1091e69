// The formatting bar: the page's formatting mask shown in its controls, and the page commands its
// controls send.

#include "LWEditorTestSupport.h"
#include "LWFormattingBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QToolButton>

namespace {

using State = LWFormattingBarState;

// One row of the table below: the three inputs of State::fromMask and the edits that lead to the
// expected state. `what` is printed when the comparison fails, so it has to tell the rows apart.
struct MaskCase {
    const char* what;
    quint32 mask;
    bool isEditingCard;
    bool isEditingBottomPart;
    std::function<void(State&)> expect; // changes against the state of mask 0 while editing an answer
};

} // namespace

TEST(LWFormattingBarState, MasksBecomeControlStates)
{
    // This part of the starting state comes from the focus, not from the mask. Rows with
    // isEditingCard or isEditingBottomPart false must switch these fields off again in their own
    // lambda.
    const auto editing = [](State& s) {
        s.textControlsEnabled = true;
        s.multipleChoiceEnabled = true;
    };
    const QList<MaskCase> cases {
        { "nothing", 0, true, true, [](State&) {} },
        { "bold, underline, centred", 0b1000101, true, true,
            [](State& s) {
                // 0b1000101 has bits 0, 2 and 6 set: bold, underline and the middle alignment
                // segment. Bit 1, italic, stays off.
                s.boldItalicUnderline = { true, false, true };
                s.textAlignment = { false, true, false };
            } },
        { "both list kinds: the ordered one", (1u << 3) | (1u << 4), true, true,
            [](State& s) {
                // listTypeSegment is a single index and can name only one kind, so with bits 3 and
                // 4 both set the ordered list wins.
                s.listTypeSegment = 0;
                s.canChangeListIndentation = s.listIndentationEnabled = true;
            } },
        { "bulleted list", 1u << 4, true, true,
            [](State& s) {
                s.listTypeSegment = 1;
                s.canChangeListIndentation = s.listIndentationEnabled = true;
            } },
        { "superscript", 1u << 9, true, true,
            [](State& s) {
                // The whole array is replaced, which also unchecks the normal item that the loop
                // checked beforehand. Bit 9 belongs to entry 2 and bit 8 to entry 3.
                s.baselineItems = { false, false, true, false };
            } },
        { "subscript", 1u << 8, true, true,
            [](State& s) {
                s.baselineItems = { false, false, false, true };
            } },
        { "right and wrong answer marks", (1u << 13) | (1u << 14), true, true,
            [](State& s) { s.multipleChoiceAnswer = { true, true }; } },
        { "an image floating right in a list: text controls off, indentation off", (1u << 12) | (1u << 3), true, true,
            [](State& s) {
                s.isImageSelected = true;
                s.imageAlignment = { false, false, true };
                s.listTypeSegment = 0;
                // The list bit still picks its segment, but the selected image takes precedence
                // for what can be used: only the image alignment is on, and neither indentation
                // field is set.
                s.textControlsEnabled = s.multipleChoiceEnabled = false;
                s.imageAlignmentEnabled = true;
            } },
        { "an image while no card is edited: image alignment off", 1u << 10, false, false,
            [](State& s) {
                // The mask alone decides what is shown as selected and aligned.
                // imageAlignmentEnabled is left out here because it also needs a card being
                // edited.
                s.isImageSelected = true;
                s.imageAlignment = { true, false, false };
                s.textControlsEnabled = s.multipleChoiceEnabled = false;
            } },
        { "a question: no multiple-choice marks", 0, true, false, [](State& s) { s.multipleChoiceEnabled = false; } },
        { "a list while the focus is gone: only indentation", 1u << 3, false, false,
            [](State& s) {
                s.listTypeSegment = 0;
                // Indentation follows the list bit and ignores the focus, unlike the text controls
                // and the marks.
                s.canChangeListIndentation = s.listIndentationEnabled = true;
                s.textControlsEnabled = s.multipleChoiceEnabled = false;
            } },
        { "bits 15 to 31 carry nothing", 0xffff8000u, true, true, [](State&) {} },
    };
    for (const MaskCase& c : cases) {
        State expected;
        // Mask 0 has neither script bit, so the normal item is the default. It must be set before
        // the row's own edits, which may overwrite it.
        expected.baselineItems[State::kBaselineNormalItem] = true;
        editing(expected);
        c.expect(expected);
        EXPECT_TRUE(State::fromMask(c.mask, c.isEditingCard, c.isEditingBottomPart) == expected) << c.what;
    }
}

// The bar over a tree controller whose page records the calls it gets.
class LWFormattingBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Attaching and loading the page can record calls of their own. They are taken out here so
        // that the lists compared later hold only what the controls sent.
        controller.setCardsPage(&page);
        controller.didLoadCards();
        page.takeCalls();
    }
    // The page reports focus on the answer of a card, then the mask.
    void editAnswerWithMask(quint32 mask)
    {
        // The focus goes first because the control states depend on it as well as on the mask.
        controller.cardDidReceiveFocusIsInBottomEditor(QStringLiteral("c1"), true);
        bar.updateTextFormattingWithStyles(mask);
    }

    // Members are destroyed in reverse order, so the bar goes before the controller it refers to,
    // and the controller before the page it was given.
    LWRecordingCardsPage page;
    LWDeckTreeController controller;
    LWFormattingBar bar { controller };
};

TEST_F(LWFormattingBarTest, ControlsSendTheirPageCommandsAndShowOnlyWhatThePageReports)
{
    editAnswerWithMask(1u << 0);
    ASSERT_TRUE(bar.boldItalicUnderlineButton(0)->isEnabled());

    bar.boldItalicUnderlineButton(0)->click();
    // The click does not change what the control shows: the page's next report does.
    EXPECT_TRUE(bar.boldItalicUnderlineButton(0)->isChecked());
    bar.boldItalicUnderlineButton(1)->click();
    bar.boldItalicUnderlineButton(2)->click();
    EXPECT_FALSE(bar.boldItalicUnderlineButton(2)->isChecked());
    for (int segment = 0; segment < 3; ++segment)
        bar.textAlignmentButton(segment)->click();
    bar.listTypeButton(0)->click();
    bar.listTypeButton(1)->click();
    // Item 1 is the normal baseline and sends "unscript"; items 2 and 3 are superscript and
    // subscript.
    bar.baselineItem(2)->trigger();
    bar.baselineItem(3)->trigger();
    bar.baselineItem(1)->trigger();
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "execFormattingCommand(bold)", "execFormattingCommand(italic)", "execFormattingCommand(underline)",
            "execFormattingCommand(justifyLeft)", "execFormattingCommand(justifyCenter)",
            "execFormattingCommand(justifyRight)", "execFormattingCommand(insertOrderedList)",
            "execFormattingCommand(insertUnorderedList)", "execFormattingCommand(superscript)",
            "execFormattingCommand(subscript)", "execFormattingCommand(unscript)" }));
    // Items 2 and 3 were triggered too, but the last mask had no script bit, so the normal item is
    // still the checked one.
    EXPECT_TRUE(bar.baselineItem(1)->isChecked());
    EXPECT_FALSE(bar.baselineItem(2)->isChecked());

    editAnswerWithMask(1u << 4);
    // Segment 1 indents and segment 0 outdents, hence the order of the first two calls expected
    // below.
    bar.listIndentationButton(1)->click();
    bar.listIndentationButton(0)->click();
    // A mark that is on is taken away, one that is off is set.
    editAnswerWithMask((1u << 4) | (1u << 14));
    // Bit 14 is the wrong mark and bit 13 the right one. Button 0 therefore sends false to remove
    // its mark, and button 1 sends true.
    bar.multipleChoiceButton(0)->click();
    bar.multipleChoiceButton(1)->click();
    editAnswerWithMask(1u << 10);
    ASSERT_TRUE(bar.imageAlignmentButton(0)->isEnabled());
    EXPECT_FALSE(bar.boldItalicUnderlineButton(0)->isEnabled());
    for (int segment = 0; segment < 3; ++segment)
        bar.imageAlignmentButton(segment)->click();
    EXPECT_EQ(page.takeCalls(),
        QStringList({ "execFormattingCommand(indent)", "execFormattingCommand(outdent)",
            "toggleWrongMultipleChoiceAnswerOfTextUnderCursor(false)",
            "toggleRightMultipleChoiceAnswerOfTextUnderCursor(true)", "setAlignmentOfSelectedImage(inline)",
            "setAlignmentOfSelectedImage(left)", "setAlignmentOfSelectedImage(right)" }));
    // The last click was on segment 2, yet segment 0 stays checked because bit 10 is what the page
    // reported.
    EXPECT_TRUE(bar.imageAlignmentButton(0)->isChecked());
    EXPECT_FALSE(bar.imageAlignmentButton(2)->isChecked());

    // Focus lost: the tree controller reports 0 and every control is off and cleared.
    controller.cardEditorLostFocus();
    // Mask 0 alone would leave the text controls on, as the row "nothing" above shows. The lost
    // focus is what turns them off.
    bar.updateTextFormattingWithStyles(0);
    for (QAbstractButton* button : { bar.boldItalicUnderlineButton(0), bar.listTypeButton(0),
             bar.multipleChoiceButton(0), bar.imageAlignmentButton(0), bar.insertImageButton() })
        EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(bar.baselineButton()->isEnabled());
    EXPECT_FALSE(bar.imageAlignmentButton(0)->isChecked());
}

TEST_F(LWFormattingBarTest, EveryControlShowsWholeInTheSidebarsWidth)
{
    // The deck window places the bar in its sidebar, 200 px wide, whatever the bar would like.
    QWidget sidebar;
    sidebar.resize(200, 600);
    bar.setParent(&sidebar);
    bar.setGeometry(0, 0, 200, 600);
    sidebar.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(bar.width(), 200);
    for (QAbstractButton* button : bar.findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        // A button's own position is relative to its direct parent, which may be a nested
        // container, so it is mapped to the bar first.
        const QRect inBar(button->mapTo(&bar, QPoint()), button->size());
        EXPECT_LE(inBar.right(), bar.contentsRect().right());
        EXPECT_GE(inBar.left(), 0);
        EXPECT_GE(button->width(), button->sizeHint().width()) << "the title is cut";
    }
    // The sidebar deletes its children when it goes out of scope, but the bar is a member of the
    // fixture and must not be deleted that way. It has to be detached first.
    bar.setParent(nullptr);
}
