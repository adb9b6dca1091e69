/*
 * Hands the registry a factory under the ratings view's class name; each call makes a new,
 * parentless controller.
 */
#include "LWRatingsViewRegistration.h"

#include "LWDeckViewRegistry.h"
#include "LWRatingsOutlineViewController.h"

void LWRegisterRatingsView(LWDeckViewRegistry& registry)
{
    registry.registerViewClass(
        LWDeckViewRegistry::kRatingsOutlineViewControllerClassName, [] { return new LWRatingsOutlineViewController; });
}
