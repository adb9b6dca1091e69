// The preview and thumbnail plug-in's C entry points: the factory, the instance's life and
// interface table, and the generation entry points the host calls through that table.
//
// An instance is laid out as the plug-in model requires: its first field points at its own copy of
// the eight-slot generator table, so that a pointer to the instance is also a pointer to its
// interface pointer. The four generator slots are filled when the callbacks interface is queried.
// Only that interface is answered (not the base interface). Reference counts are atomic: hosts may
// call from several threads.
//
// Both generation entry points answer 0 whatever happened; the request shows whether anything was
// drawn (a thumbnail request is flushed only with a picture), and the hosts report failures from it.

#include "LWCoverDrawing.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentPreviewGenerator.h"
#include "LWPluginRequests.h"
#include "lw_plugin.h"

#include <QRectF>
#include <QUrl>
#include <QtGlobal>
#include <atomic>
#include <cstring>
#include <new>

namespace {

const char* const kQuickLookGeneratorFactoryID = "E3042AB8-91CE-4E6F-9863-0B779CB89989";

struct QuickLookGeneratorPlugInType {
    QLGeneratorInterfaceStruct* conduitInterface;
    LWUUIDRef factoryID;
    std::atomic<uint32_t> refCount;
};

} // namespace

extern "C" {

LW_PLUGIN_EXPORT void* QuickLookGeneratorPluginFactory(void* allocator, LWUUIDRef typeID);
LW_PLUGIN_EXPORT QuickLookGeneratorPlugInType* AllocQuickLookGeneratorPluginType(LWUUIDRef inFactoryID);
LW_PLUGIN_EXPORT void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPlugInType* thisInstance);
LW_PLUGIN_EXPORT LWHRESULT QuickLookGeneratorQueryInterface(void* thisInstance, LWUUIDBytes iid, void** ppv);
LW_PLUGIN_EXPORT uint32_t QuickLookGeneratorPluginAddRef(void* thisInstance);
LW_PLUGIN_EXPORT uint32_t QuickLookGeneratorPluginRelease(void* thisInstance);
LW_PLUGIN_EXPORT LWOSStatus GenerateThumbnailForURL(void* thisInterface, QLThumbnailRequestRef thumbnail,
    const char* url, const char* contentTypeUTI, LWMutableAttributesRef options, LWSize maxSize);
LW_PLUGIN_EXPORT void CancelThumbnailGeneration(void* thisInterface, QLThumbnailRequestRef thumbnail);
LW_PLUGIN_EXPORT LWOSStatus GeneratePreviewForURL(void* thisInterface, QLPreviewRequestRef preview, const char* url,
    const char* contentTypeUTI, LWMutableAttributesRef options);
LW_PLUGIN_EXPORT void CancelPreviewGeneration(void* thisInterface, QLPreviewRequestRef preview);

} // extern "C"

namespace {

// The template copied into every instance; the generator slots stay empty until the query.
const QLGeneratorInterfaceStruct kGeneratorInterfaceTemplate = {
    nullptr,
    QuickLookGeneratorQueryInterface,
    QuickLookGeneratorPluginAddRef,
    QuickLookGeneratorPluginRelease,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

QString textOf(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

extern "C" {

void* QuickLookGeneratorPluginFactory(void* allocator, LWUUIDRef typeID)
{
    LWUUIDRef generatorType = LWUUIDCreateFromUUIDBytes(kQLGeneratorTypeID);
    const bool matches = LWUUIDEqual(typeID, generatorType);
    LWUUIDRelease(generatorType);
    if (!matches)
        return nullptr;
    LWUUIDRef factoryID = LWUUIDCreateFromString(kQuickLookGeneratorFactoryID);
    QuickLookGeneratorPlugInType* result = AllocQuickLookGeneratorPluginType(factoryID);
    LWUUIDRelease(factoryID);
    return result;
}

QuickLookGeneratorPlugInType* AllocQuickLookGeneratorPluginType(LWUUIDRef inFactoryID)
{
    auto* instance = new (std::nothrow) QuickLookGeneratorPlugInType { nullptr, nullptr, { 0 } };
    if (!instance)
        return nullptr;
    instance->conduitInterface = new (std::nothrow) QLGeneratorInterfaceStruct(kGeneratorInterfaceTemplate);
    if (!instance->conduitInterface) {
        delete instance;
        return nullptr;
    }
    instance->factoryID = LWUUIDRetain(inFactoryID);
    CFPlugInAddInstanceForFactory(inFactoryID);
    instance->refCount = 1;
    return instance;
}

void DeallocQuickLookGeneratorPluginType(QuickLookGeneratorPlugInType* thisInstance)
{
    LWUUIDRef factoryID = thisInstance->factoryID;
    delete thisInstance->conduitInterface;
    delete thisInstance;
    if (factoryID) {
        CFPlugInRemoveInstanceForFactory(factoryID);
        LWUUIDRelease(factoryID);
    }
}

LWHRESULT QuickLookGeneratorQueryInterface(void* thisInstance, LWUUIDBytes iid, void** ppv)
{
    LWUUIDRef interfaceID = LWUUIDCreateFromUUIDBytes(iid);
    LWUUIDRef callbacks = LWUUIDCreateFromUUIDBytes(kQLGeneratorCallbacksInterfaceID);
    const bool matches = LWUUIDEqual(interfaceID, callbacks);
    LWUUIDRelease(callbacks);
    LWUUIDRelease(interfaceID);
    if (!matches) {
        *ppv = nullptr;
        return LW_E_NOINTERFACE;
    }
    auto* instance = static_cast<QuickLookGeneratorPlugInType*>(thisInstance);
    instance->conduitInterface->GenerateThumbnailForURL = GenerateThumbnailForURL;
    instance->conduitInterface->CancelThumbnailGeneration = CancelThumbnailGeneration;
    instance->conduitInterface->GeneratePreviewForURL = GeneratePreviewForURL;
    instance->conduitInterface->CancelPreviewGeneration = CancelPreviewGeneration;
    instance->conduitInterface->AddRef(thisInstance);
    *ppv = thisInstance;
    return LW_S_OK;
}

uint32_t QuickLookGeneratorPluginAddRef(void* thisInstance)
{
    return static_cast<QuickLookGeneratorPlugInType*>(thisInstance)->refCount.fetch_add(1) + 1;
}

uint32_t QuickLookGeneratorPluginRelease(void* thisInstance)
{
    auto* instance = static_cast<QuickLookGeneratorPlugInType*>(thisInstance);
    const uint32_t remaining = instance->refCount.fetch_sub(1) - 1;
    if (remaining == 0) {
        DeallocQuickLookGeneratorPluginType(instance);
        return 0;
    }
    return remaining;
}

LWOSStatus GenerateThumbnailForURL(void* thisInterface, QLThumbnailRequestRef thumbnail, const char* url,
    const char* contentTypeUTI, LWMutableAttributesRef options, LWSize maxSize)
{
    LWFlashcardsDocument document;
    const QUrl documentURL(textOf(url));
    if (!documentURL.isLocalFile()
        || !document.readDeckMetadataFromURL(documentURL.toLocalFile(), textOf(contentTypeUTI))) {
        qWarning("Error reading flashcards document");
        document.close();
        return 0;
    }
    // Only the width counts: the height keeps the cover's ratio.
    const double width = maxSize.width;
    const double height = LWCoverDrawing::thumbnailHeightForWidth(width);
    if (LWContextRef context = QLThumbnailRequestCreateContext(thumbnail, LWSize { width, height }, true, nullptr)) {
        if (QPainter* painter = LWContextPainter(context)) {
            painter->save();
            document.drawCoverInRect(*painter, QRectF(0, 0, width, height), true);
            painter->restore();
        }
        QLThumbnailRequestFlushContext(thumbnail, context);
        LWContextRelease(context);
    }
    document.close();
    return 0;
}

void CancelThumbnailGeneration(void*, QLThumbnailRequestRef) { }

LWOSStatus GeneratePreviewForURL(void* thisInterface, QLPreviewRequestRef preview, const char* url,
    const char* contentTypeUTI, LWMutableAttributesRef options)
{
    LWFlashcardsDocumentPreviewGenerator generator;
    generator.generatePreviewForDocumentAtURL(QUrl(textOf(url)), textOf(contentTypeUTI), preview);
    return 0;
}

void CancelPreviewGeneration(void*, QLPreviewRequestRef) { }

} // extern "C"
