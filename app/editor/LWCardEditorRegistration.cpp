#include "LWCardEditorRegistration.h"

#include "LWCoverStyleSheet.h"
#include "LWDeckViewRegistry.h"
#include "LWTableOfContentsViewController.h"

void LWRegisterCardEditor(LWDeckViewRegistry& registry)
{
    registry.registerViewClass(LWDeckViewRegistry::kTableOfContentsViewControllerClassName, [] {
        auto* view = new LWTableOfContentsViewController;
        LWCoverStyleSheet::installOpeningButton(*view);
        return view;
    });
}
