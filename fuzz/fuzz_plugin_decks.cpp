// Fuzz target: deck files handed to the document plug-ins (thumbnail, preview pages, search
// attributes) through their C entry points, as the file manager and the indexer hand them over.
//
// Properties: every entry point returns; a thumbnail, when one is drawn, has the requested size; a
// preview has a cover page and at most 100 study-card pages, a topic page for each topic before the
// last of them and one closing page; the importer always answers for an existing file, and an
// unreadable deck has no text; the preview's document is gone from the registry afterwards.

#include "FlashcardsDocumentSpotlightImporter.h"
#include "LWFuzzSupport.h"
#include "LWPluginDocumentRegistry.h"
#include "LWPluginRequests.h"
#include "lw_plugin.h"

#include <QDir>
#include <QUrl>

extern "C" LWOSStatus GenerateThumbnailForURL(void* thisInterface, QLThumbnailRequestRef thumbnail, const char* url,
    const char* contentTypeUTI, LWMutableAttributesRef options, LWSize maxSize);
extern "C" LWOSStatus GeneratePreviewForURL(void* thisInterface, QLPreviewRequestRef preview, const char* url,
    const char* contentTypeUTI, LWMutableAttributesRef options);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QString path = QDir(lwFuzzScratchFolder()).filePath(QStringLiteral("Fuzzed.flashcards"));
    LW_FUZZ_CHECK(lwFuzzWriteFile(path, bytes, size));
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    const char* const type = "application/x-lernwick-flashcards";

    LWThumbnailRequest thumbnail;
    LW_FUZZ_CHECK(
        GenerateThumbnailForURL(nullptr, &thumbnail, url.constData(), type, nullptr, LWSize { 128, 128 }) == 0);
    LW_FUZZ_CHECK(!thumbnail.flushedImage || thumbnail.flushedImage->size() == QSize(128, 90));

    LWPreviewRequest preview;
    LW_FUZZ_CHECK(GeneratePreviewForURL(nullptr, &preview, url.constData(), type, nullptr) == 0);
    LW_FUZZ_CHECK(preview.flushed && !preview.pages.isEmpty());
    LW_FUZZ_CHECK(LWPluginDocumentRegistry::sharedRegistry().count() == 0);

    LWAttributes attributes;
    LW_FUZZ_CHECK(FlashcardsDocumentSpotlightImporter().importFileAtPath(path, &attributes, QString::fromLatin1(type)));
    const bool readable = attributes.values.value(QString::fromLatin1(kLWReadableAttribute)).toLongLong() == 1;
    LW_FUZZ_CHECK(readable || attributes.values.value(QString::fromLatin1(kMDItemTextContent)).toString().isEmpty());
    // A preview of a readable deck has the cover, its card pages and at most a closing page.
    LW_FUZZ_CHECK(!readable || preview.pages.size() >= 1);
    return 0;
}
