/*
 * Keeps a locked table of open documents that plug-ins fill and the host's attachment scheme
 * reads.
 */
#include "LWPluginDocumentRegistry.h"

// Created at the first call; the language makes that safe between threads.
LWPluginDocumentRegistry& LWPluginDocumentRegistry::sharedRegistry()
{
    static LWPluginDocumentRegistry registry;
    return registry;
}

void LWPluginDocumentRegistry::addDocument(const QString& transientIdentifier, LWDeckAttachmentSource source)
{
    std::lock_guard lock(m_mutex);
    // An identifier already present gets the new source.
    m_documents.insert(transientIdentifier, std::move(source));
}

void LWPluginDocumentRegistry::removeDocument(const QString& transientIdentifier)
{
    std::lock_guard lock(m_mutex);
    m_documents.remove(transientIdentifier);
}

std::optional<LWDeckAttachmentSource> LWPluginDocumentRegistry::documentForIdentifier(
    const QString& transientIdentifier) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_documents.constFind(transientIdentifier);
    if (it == m_documents.cend())
        return std::nullopt;
    // The result is built before the lock is released.
    return it.value();
}

qsizetype LWPluginDocumentRegistry::count() const
{
    std::lock_guard lock(m_mutex);
    return m_documents.size();
}
