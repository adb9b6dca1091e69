#pragma once
// LWPluginDocumentRegistry: the documents a plug-in has open in the host's process, by transient
// identifier, so that the host's attachment scheme can serve a preview's card images. It stands in
// for the process-wide document controller a preview generator adds its document to.
//
// Plug-ins add a document while its preview is drawn and remove it afterwards, possibly from
// several threads at once, while the host's scheme handler looks documents up on the main thread:
// every operation takes the registry's lock. A source found stays usable only while its document
// is registered; the one who registered it keeps the document alive until it removes it.

#include "LWDeckAttachmentsURLProtocol.h"
#include "lw_plugin.h"

#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

class LW_PLUGIN_EXPORT LWPluginDocumentRegistry {
public:
    static LWPluginDocumentRegistry& sharedRegistry();

    void addDocument(const QString& transientIdentifier, LWDeckAttachmentSource source);
    void removeDocument(const QString& transientIdentifier);
    std::optional<LWDeckAttachmentSource> documentForIdentifier(const QString& transientIdentifier) const;
    qsizetype count() const;

private:
    mutable std::mutex m_mutex;
    QHash<QString, LWDeckAttachmentSource> m_documents;
};
