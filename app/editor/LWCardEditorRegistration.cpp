/*
 * Registers a factory under the table-of-contents class name; each call builds a view and runs the
 * stored hook on it before returning it.
 */
#include "LWCardEditorRegistration.h"

#include "LWDeckViewRegistry.h"
#include "LWTableOfContentsViewController.h"

void LWRegisterCardEditor(LWDeckViewRegistry& registry, LWCardEditorViewHook onEachView)
{
    registry.registerViewClass(
        LWDeckViewRegistry::kTableOfContentsViewControllerClassName, [onEachView = std::move(onEachView)] {
            auto* view = new LWTableOfContentsViewController;
            if (onEachView)
                onEachView(*view);
            return view;
        });
}
