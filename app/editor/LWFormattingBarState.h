#pragma once
// LWFormattingBarState: what the formatting bar shows for the formatting the card page reports at
// the caret. The page sends a bit mask (an unsigned 32-bit value, bit 0 the least significant):
//
//   bit 0-2  bold, italic, underline             bit 8   subscript
//   bit 3    in an ordered (numbered) list        bit 9   superscript
//   bit 4    in an unordered (bulleted) list      bit 10-12 selected image inline, left, right
//   bit 5-7  text aligned left, centred, right    bit 13  right multiple-choice answer
//                                                 bit 14  wrong multiple-choice answer
//
// Bits 15 to 31 carry nothing. The mask 0 (no editor has the focus) clears every control, and the
// editing flags, mirrored from the page's focus callbacks by the deck tree controller, decide which
// controls can be used.
//
// A plain value; fromMask is pure.

#include <QtGlobal>
#include <array>

struct LWFormattingBarState {
    // Segments of the controls; a list or image segment of -1 means none is selected.
    static constexpr int kNoSegment = -1;
    // Items of the baseline menu (item 0 is the menu's label).
    static constexpr int kBaselineNormalItem = 1;
    static constexpr int kBaselineSuperscriptItem = 2;
    static constexpr int kBaselineSubscriptItem = 3;

    bool isImageSelected = false;
    bool canChangeListIndentation = false;
    std::array<bool, 3> boldItalicUnderline {};
    std::array<bool, 3> textAlignment {};
    // On-states of the baseline items 1 (normal), 2 (superscript), 3 (subscript); index 0 unused.
    std::array<bool, 4> baselineItems {};
    int listTypeSegment = kNoSegment;
    // Segment 0 marks a wrong answer, segment 1 a right one; each can be on by itself.
    std::array<bool, 2> multipleChoiceAnswer {};
    std::array<bool, 3> imageAlignment {};

    bool textControlsEnabled = false; // bold/italic/underline, alignment, baseline, list type
    bool listIndentationEnabled = false;
    bool multipleChoiceEnabled = false;
    bool imageAlignmentEnabled = false;

    static LWFormattingBarState fromMask(quint32 mask, bool isEditingCard, bool isEditingBottomPart);

    friend bool operator==(const LWFormattingBarState&, const LWFormattingBarState&) = default;
};
