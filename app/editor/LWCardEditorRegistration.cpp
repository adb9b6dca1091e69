#include "LWCardEditorRegistration.h"

#include "LWDeckViewRegistry.h"
#include "LWTableOfContentsViewController.h"

void LWRegisterCardEditor(LWDeckViewRegistry& registry)
{
    registry.registerViewClass(LWDeckViewRegistry::kTableOfContentsViewControllerClassName,
        [] { return new LWTableOfContentsViewController; });
}
