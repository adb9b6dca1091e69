/*
 * Maps class names to creator functions and runs the matching one for each request, so two calls
 * with one name run its creator twice.
 */
#include "LWDeckViewRegistry.h"

#include "LWErrorStateViewController.h"

LWDeckViewRegistry& LWDeckViewRegistry::sharedRegistry()
{
    // Built on the first call and never deleted, so the reference stays valid until the process
    // ends.
    static LWDeckViewRegistry* registry = [] {
        auto* r = new LWDeckViewRegistry;
        r->registerViewClass(kErrorStateViewControllerClassName, [] { return new LWErrorStateViewController; });
        return r;
    }();
    return *registry;
}

void LWDeckViewRegistry::registerViewClass(const QString& className, Creator creator)
{
    m_creators.insert(className, std::move(creator));
}

LWDeckRepresentationViewController* LWDeckViewRegistry::makeView(const QString& className) const
{
    const auto it = m_creators.constFind(className);
    return it != m_creators.cend() && *it ? (*it)() : nullptr;
}
