#include "LWCoverRegistration.h"

#include "LWCardEditorRegistration.h"
#include "LWCoverStyleSheet.h"
#include "LWTableOfContentsViewController.h"

void LWRegisterCardEditorWithCover(LWDeckViewRegistry& registry)
{
    LWRegisterCardEditor(
        registry, [](LWTableOfContentsViewController& view) { LWCoverStyleSheet::installOpeningButton(view); });
}
