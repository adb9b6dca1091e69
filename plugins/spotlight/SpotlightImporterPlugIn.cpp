// The search-metadata importer plug-in's C entry points: the factory, the instance's life and the
// import function the host calls through the interface table.
//
// Every instance points at the one static importer table (never copied or changed). The importer
// interface and the base interface are answered. Reference counts are atomic: indexers may call
// from several threads.

#include "FlashcardsDocumentSpotlightImporter.h"
#include "lw_plugin.h"

#include <QString>
#include <atomic>
#include <new>

namespace {

// The host calls the factory with a type ID and, on a match, gets an instance that holds one
// reference and is counted against its factory. From the instance it reads the interface table,
// asks for an interface, imports files through the last slot and drops its references. The release
// that takes the count to zero deletes the instance and takes it off the factory's count. An
// import touches no instance state.
const char* const kSpotlightImporterFactoryID = "9FFB262D-30E7-45B7-B784-0CDAC078379E";

// conduitInterface must stay first: callers hold only a void pointer and read the table pointer
// from its first bytes.
struct MetadataImporterPluginType {
    MDImporterInterfaceStruct* conduitInterface;
    // The instance's own reference, retained on creation and given back on destruction.
    LWUUIDRef factoryID;
    std::atomic<uint32_t> refCount;
};

} // namespace

extern "C" {

LW_PLUGIN_EXPORT void* MetadataImporterPluginFactory(void* allocator, LWUUIDRef typeID);
LW_PLUGIN_EXPORT MetadataImporterPluginType* AllocMetadataImporterPluginType(LWUUIDRef inFactoryID);
LW_PLUGIN_EXPORT void DeallocMetadataImporterPluginType(MetadataImporterPluginType* thisInstance);
LW_PLUGIN_EXPORT LWHRESULT MetadataImporterQueryInterface(void* thisInstance, LWUUIDBytes iid, void** ppv);
LW_PLUGIN_EXPORT uint32_t MetadataImporterPluginAddRef(void* thisInstance);
LW_PLUGIN_EXPORT uint32_t MetadataImporterPluginRelease(void* thisInstance);
LW_PLUGIN_EXPORT bool GetMetadataForFile(
    void* thisInterface, LWMutableAttributesRef attributes, const char* contentTypeUTI, const char* pathToFile);

} // extern "C"

namespace {

MDImporterInterfaceStruct importerInterfaceTable = {
    nullptr,
    MetadataImporterQueryInterface,
    MetadataImporterPluginAddRef,
    MetadataImporterPluginRelease,
    GetMetadataForFile,
};

bool matchesUUID(LWUUIDRef uuid, const LWUUIDBytes& bytes)
{
    LWUUIDRef other = LWUUIDCreateFromUUIDBytes(bytes);
    const bool equal = LWUUIDEqual(uuid, other);
    LWUUIDRelease(other);
    return equal;
}

} // namespace

extern "C" {

void* MetadataImporterPluginFactory(void* allocator, LWUUIDRef typeID)
{
    if (!matchesUUID(typeID, kMDImporterTypeID))
        return nullptr;
    LWUUIDRef factoryID = LWUUIDCreateFromString(kSpotlightImporterFactoryID);
    MetadataImporterPluginType* result = AllocMetadataImporterPluginType(factoryID);
    // The instance holds its own reference by now, so this one goes back whether or not the
    // allocation worked.
    LWUUIDRelease(factoryID);
    return result;
}

MetadataImporterPluginType* AllocMetadataImporterPluginType(LWUUIDRef inFactoryID)
{
    // nothrow turns a failed allocation into a null return, since a C caller could not handle an
    // exception.
    auto* instance = new (std::nothrow) MetadataImporterPluginType { &importerInterfaceTable, nullptr, { 0 } };
    if (!instance)
        return nullptr;
    instance->factoryID = LWUUIDRetain(inFactoryID);
    CFPlugInAddInstanceForFactory(inFactoryID);
    instance->refCount = 1;
    return instance;
}

void DeallocMetadataImporterPluginType(MetadataImporterPluginType* thisInstance)
{
    // Copied out because the ID is still needed after the delete, and released last because the
    // removal uses it.
    LWUUIDRef factoryID = thisInstance->factoryID;
    delete thisInstance;
    if (factoryID) {
        CFPlugInRemoveInstanceForFactory(factoryID);
        LWUUIDRelease(factoryID);
    }
}

LWHRESULT MetadataImporterQueryInterface(void* thisInstance, LWUUIDBytes iid, void** ppv)
{
    LWUUIDRef interfaceID = LWUUIDCreateFromUUIDBytes(iid);
    const bool matches = matchesUUID(interfaceID, kMDImporterInterfaceID) || matchesUUID(interfaceID, IUnknownUUID);
    LWUUIDRelease(interfaceID);
    if (!matches) {
        *ppv = nullptr;
        return LW_E_NOINTERFACE;
    }
    // The caller owns the reference behind *ppv: a new instance goes from 1 to 2 here. A refused
    // query leaves the count alone.
    static_cast<MetadataImporterPluginType*>(thisInstance)->conduitInterface->AddRef(thisInstance);
    *ppv = thisInstance;
    return LW_S_OK;
}

uint32_t MetadataImporterPluginAddRef(void* thisInstance)
{
    return static_cast<MetadataImporterPluginType*>(thisInstance)->refCount.fetch_add(1) + 1;
}

uint32_t MetadataImporterPluginRelease(void* thisInstance)
{
    auto* instance = static_cast<MetadataImporterPluginType*>(thisInstance);
    // The decision uses the result of this very decrement. If two threads release at a count of 2,
    // one gets 1 and the other 0, so just one deletes; reading refCount again could show 0 to
    // both.
    const uint32_t remaining = instance->refCount.fetch_sub(1) - 1;
    if (remaining == 0) {
        DeallocMetadataImporterPluginType(instance);
        return 0;
    }
    return remaining;
}

bool GetMetadataForFile(
    void* thisInterface, LWMutableAttributesRef attributes, const char* contentTypeUTI, const char* pathToFile)
{
    // Everything the import makes lives in this scope and is freed at its end.
    FlashcardsDocumentSpotlightImporter importer;
    Error error;
    // Null C strings become null QStrings. The host learns only success or failure, as the error
    // ends with this scope.
    return importer.importFileAtPath(pathToFile ? QString::fromUtf8(pathToFile) : QString(), attributes,
        contentTypeUTI ? QString::fromUtf8(contentTypeUTI) : QString(), &error);
}

} // extern "C"
