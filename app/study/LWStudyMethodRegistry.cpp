/*
 * Keeps study method entries in a list in order of registration and builds methods from them.
 * Lookups compare type words one by one, and makeStudyMethod uses the same lookup before calling
 * the entry's factory.
 */
#include "LWStudyMethodRegistry.h"

#include "LWAbstractStudyMethodController.h"

LWStudyMethodRegistry& LWStudyMethodRegistry::sharedRegistry()
{
    static LWStudyMethodRegistry registry;
    return registry;
}

void LWStudyMethodRegistry::registerStudyMethod(
    const QString& typeWord, Factory factory, const QString& scriptResourcePath)
{
    Entry entry { typeWord, std::move(factory), scriptResourcePath };
    for (Entry& existing : m_entries) {
        if (existing.typeWord == typeWord) {
            existing = std::move(entry);
            return;
        }
    }
    m_entries.append(std::move(entry));
}

bool LWStudyMethodRegistry::hasStudyMethod(const QString& typeWord) const
{
    return entryForType(typeWord) != nullptr;
}

// The pointer leads into m_entries, so a later registration can invalidate it; use it at once and
// do not keep it.
const LWStudyMethodRegistry::Entry* LWStudyMethodRegistry::entryForType(const QString& typeWord) const
{
    for (const Entry& entry : m_entries) {
        if (entry.typeWord == typeWord)
            return &entry;
    }
    return nullptr;
}

std::shared_ptr<LWAbstractStudyMethodController> LWStudyMethodRegistry::makeStudyMethod(
    const QString& typeWord, const LWStudyMethodCreation& creation) const
{
    const Entry* entry = entryForType(typeWord);
    // An entry may hold an empty factory, and calling an empty std::function would throw.
    if (!entry || !entry->factory || creation.cards.isEmpty())
        return nullptr;
    return entry->factory(creation);
}
