#pragma once
// LWFormattingBar: the card formatting controls beside the card page: bold, italic and underline;
// text alignment; the baseline (normal, superscript, subscript); list type and list indentation;
// the alignment of a selected image; the marks of multiple-choice answers; and a button to insert an
// image from a file.
//
// The controls show the formatting the page last reported (updateTextFormattingWithStyles, a mask
// described in LWFormattingBarState) and nothing else: a click sends its command to the card page
// and the control keeps showing the reported state until the page reports the new one. Which
// controls can be used follows the mask and the deck tree controller's editing flags, native
// mirrors of the page's focus callbacks.
//
// Page commands go through the tree controller's page calls (cardsPageCalls), so they keep their
// order with the controller's own calls.
//
// Ownership: the tree controller is not owned and must outlive the bar. Main thread only.

#include "LWFormattingBarState.h"

#include <QWidget>
#include <array>

class LWCardsPage;
class LWDeckTreeController;
class QAbstractButton;
class QAction;
class QButtonGroup;
class QToolButton;

class LWFormattingBar : public QWidget {
    Q_OBJECT
public:
    explicit LWFormattingBar(LWDeckTreeController& deckTreeController, QWidget* parent = nullptr);

    // Shows the formatting of the page's mask (bits 15 to 31 are ignored).
    void updateTextFormattingWithStyles(quint32 styles);
    const LWFormattingBarState& state() const { return m_state; }

    // The controls, by their segments (for the window's menus and for tests).
    QAbstractButton* boldItalicUnderlineButton(int segment) const { return m_fontTraits.at(segment); }
    QAbstractButton* textAlignmentButton(int segment) const { return m_textAlignment.at(segment); }
    QAbstractButton* listTypeButton(int segment) const { return m_listType.at(segment); }
    QAbstractButton* listIndentationButton(int segment) const { return m_listIndentation.at(segment); }
    QAbstractButton* imageAlignmentButton(int segment) const { return m_imageAlignment.at(segment); }
    QAbstractButton* multipleChoiceButton(int segment) const { return m_multipleChoice.at(segment); }
    QToolButton* baselineButton() const { return m_baseline; }
    // Items 1 to 3 of the baseline menu: normal, superscript, subscript (index 0 is null).
    QAction* baselineItem(int item) const { return m_baselineItems.at(item); }
    QAbstractButton* insertImageButton() const { return m_insertImage; }

public slots:
    void boldAction();
    void italicAction();
    void underlineAction();
    void orderedListAction();
    void unorderedListAction();
    // Segment 0 outdents, segment 1 indents.
    void listIndentationAction(int segment);
    // Item 1 normal, 2 superscript, 3 subscript.
    void baselineAction(int item);
    // Segments 0 to 2: left, centre, right.
    void textAlignmentAction(int segment);
    // Segments 0 to 2: inline, float left, float right.
    void imageAlignmentAction(int segment);
    // Segment 1 marks the text under the caret as a right answer, segment 0 as a wrong one, or takes
    // the mark away when `selected` is false.
    void multipleChoiceItemAction(int segment, bool selected);

signals:
    void insertImageRequested();

private:
    LWCardsPage& page();
    void applyState();

    LWDeckTreeController& m_deckTreeController;
    LWFormattingBarState m_state;
    std::array<QAbstractButton*, 3> m_fontTraits {};
    std::array<QAbstractButton*, 3> m_textAlignment {};
    std::array<QAbstractButton*, 2> m_listType {};
    std::array<QAbstractButton*, 2> m_listIndentation {};
    std::array<QAbstractButton*, 3> m_imageAlignment {};
    std::array<QAbstractButton*, 2> m_multipleChoice {};
    QToolButton* m_baseline = nullptr;
    std::array<QAction*, 4> m_baselineItems {};
    QAbstractButton* m_insertImage = nullptr;
};
