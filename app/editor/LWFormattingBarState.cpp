/*
 * Turns the page's mask and the two editing flags into one complete set of control states. The
 * on-states come from the mask alone, and the enabled flags are worked out last because they build
 * on the image selection and list type found before.
 */
#include "LWFormattingBarState.h"

namespace {

bool bit(quint32 mask, int index)
{
    return (mask >> index) & 1u;
}

} // namespace

LWFormattingBarState LWFormattingBarState::fromMask(quint32 mask, bool isEditingCard, bool isEditingBottomPart)
{
    LWFormattingBarState state;
    state.isImageSelected = bit(mask, 10) || bit(mask, 11) || bit(mask, 12);
    for (int i = 0; i < 3; ++i) {
        state.boldItalicUnderline[i] = bit(mask, i);
        state.textAlignment[i] = bit(mask, 5 + i);
        state.imageAlignment[i] = bit(mask, 10 + i);
    }
    // Normal has no bit of its own: it is on only when bits 8 and 9 are both clear.
    state.baselineItems[kBaselineNormalItem] = !bit(mask, 8) && !bit(mask, 9);
    state.baselineItems[kBaselineSuperscriptItem] = bit(mask, 9);
    state.baselineItems[kBaselineSubscriptItem] = bit(mask, 8);
    // Lists nested in lists of the other kind can report both kinds: the ordered one wins.
    if (bit(mask, 3))
        state.listTypeSegment = 0;
    else if (bit(mask, 4))
        state.listTypeSegment = 1;
    // The segments run opposite to the bits: mask 0x4000 (bit 14) turns on segment 0, mask 0x2000
    // (bit 13) segment 1.
    state.multipleChoiceAnswer[0] = bit(mask, 14);
    state.multipleChoiceAnswer[1] = bit(mask, 13);
    state.canChangeListIndentation = state.listTypeSegment != kNoSegment && !state.isImageSelected;
    state.listIndentationEnabled = state.canChangeListIndentation;
    state.textControlsEnabled = !state.isImageSelected && isEditingCard;
    state.multipleChoiceEnabled = !state.isImageSelected && isEditingBottomPart;
    state.imageAlignmentEnabled = state.isImageSelected && isEditingCard;
    return state;
}
