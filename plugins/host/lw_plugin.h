#ifndef LW_PLUGIN_H
#define LW_PLUGIN_H
/* The C interface between the document plug-ins (thumbnail and preview generator, search-metadata
 * importer) and the programs that load them. It keeps the shape of a component plug-in model: a
 * host finds a factory function by name through the plug-in's manifest, asks it for an instance of a
 * type, queries that instance for an interface (a table of function pointers whose first slot is
 * reserved and whose next three are QueryInterface, AddRef and Release) and calls the interface's
 * entry points with request objects of the host.
 *
 * The host layer (libLernwickPluginHost) provides everything a plug-in calls back: UUID objects, the
 * per-factory instance registry, request objects with their drawing contexts, and attribute
 * dictionaries. Both sides are this project's code, linked against one copy of that library.
 *
 * Threads: UUID functions, the instance registry and attribute dictionaries may be used from any
 * thread; one request and its context are used by one thread at a time. */

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LW_PLUGIN_EXPORT __attribute__((visibility("default")))

/* --- Identifiers */

typedef struct {
    uint8_t bytes[16];
} LWUUIDBytes;

/* A reference-counted UUID object; created with a count of 1. */
typedef struct LWUUID* LWUUIDRef;

LW_PLUGIN_EXPORT LWUUIDRef LWUUIDCreateFromString(const char* text); /* NULL when not a UUID */
LW_PLUGIN_EXPORT LWUUIDRef LWUUIDCreateFromUUIDBytes(LWUUIDBytes bytes);
LW_PLUGIN_EXPORT LWUUIDBytes LWUUIDGetUUIDBytes(LWUUIDRef uuid);
LW_PLUGIN_EXPORT LWUUIDRef LWUUIDRetain(LWUUIDRef uuid);
LW_PLUGIN_EXPORT void LWUUIDRelease(LWUUIDRef uuid);
LW_PLUGIN_EXPORT bool LWUUIDEqual(LWUUIDRef a, LWUUIDRef b);
/* Upper-case text with hyphens, into `out` of at least 37 bytes. */
LW_PLUGIN_EXPORT void LWUUIDGetString(LWUUIDRef uuid, char* out);

/* The published identifiers the plug-ins compare against. */
extern LW_PLUGIN_EXPORT const LWUUIDBytes kQLGeneratorTypeID; /* 5E2D9680-5022-40FA-B806-43349622E5B9 */
extern LW_PLUGIN_EXPORT const LWUUIDBytes kQLGeneratorCallbacksInterfaceID; /* 865AF5E0-6D30-4345-951B-D37105754F2D */
extern LW_PLUGIN_EXPORT const LWUUIDBytes kMDImporterTypeID; /* 8B08C4BF-415B-11D8-B3F9-0003936726FC */
extern LW_PLUGIN_EXPORT const LWUUIDBytes kMDImporterInterfaceID; /* 6EBC27C4-899C-11D8-84AE-0003936726FC */
extern LW_PLUGIN_EXPORT const LWUUIDBytes IUnknownUUID; /* 00000000-0000-0000-C000-000000000046 */

/* --- Results */

typedef int32_t LWHRESULT;
#define LW_S_OK ((LWHRESULT)0)
#define LW_E_NOINTERFACE ((LWHRESULT)0x80000004)
typedef int32_t LWOSStatus;

/* --- Instance registry of the host, counted per factory identifier */

LW_PLUGIN_EXPORT void CFPlugInAddInstanceForFactory(LWUUIDRef factoryID);
LW_PLUGIN_EXPORT void CFPlugInRemoveInstanceForFactory(LWUUIDRef factoryID);
/* The number of live instances registered for the factory. */
LW_PLUGIN_EXPORT int64_t LWPlugInInstanceCountForFactory(LWUUIDRef factoryID);

/* --- Geometry */

typedef struct {
    double width;
    double height;
} LWSize;

typedef struct {
    double x;
    double y;
    double width;
    double height;
} LWRect;

/* --- Attribute dictionaries (importer attributes, preview properties) */

typedef struct LWAttributes* LWMutableAttributesRef;

LW_PLUGIN_EXPORT LWMutableAttributesRef LWAttributesCreate(void);
LW_PLUGIN_EXPORT void LWAttributesRelease(LWMutableAttributesRef attributes);
LW_PLUGIN_EXPORT void LWAttributesSetString(LWMutableAttributesRef attributes, const char* key, const char* utf8);
/* A text of `length` UTF-16 code units (no terminator needed; NUL units are kept). */
LW_PLUGIN_EXPORT void LWAttributesSetUTF16String(
    LWMutableAttributesRef attributes, const char* key, const uint16_t* units, int64_t length);
LW_PLUGIN_EXPORT void LWAttributesSetInt64(LWMutableAttributesRef attributes, const char* key, int64_t value);
LW_PLUGIN_EXPORT void LWAttributesSetDouble(LWMutableAttributesRef attributes, const char* key, double value);
/* A dictionary of texts by language code. */
LW_PLUGIN_EXPORT void LWAttributesSetLocalizedStrings(LWMutableAttributesRef attributes, const char* key,
    const char* const* languages, const char* const* values, int32_t count);

/* --- Drawing contexts and requests */

typedef struct LWGraphicsContext* LWContextRef;
typedef struct LWThumbnailRequest* QLThumbnailRequestRef;
typedef struct LWPreviewRequest* QLPreviewRequestRef;

LW_PLUGIN_EXPORT void LWContextRelease(LWContextRef context);

/* A bitmap context of the size in pixels (rounded), or NULL (no size, too large, or already made). */
LW_PLUGIN_EXPORT LWContextRef QLThumbnailRequestCreateContext(
    QLThumbnailRequestRef request, LWSize size, bool isBitmap, LWMutableAttributesRef properties);
/* Hands the context's picture to the request. */
LW_PLUGIN_EXPORT void QLThumbnailRequestFlushContext(QLThumbnailRequestRef request, LWContextRef context);

/* A page-description context whose pages have the media box, or NULL. */
LW_PLUGIN_EXPORT LWContextRef QLPreviewRequestCreatePDFContext(QLPreviewRequestRef request, const LWRect* mediaBox,
    LWMutableAttributesRef auxiliaryInfo, LWMutableAttributesRef properties);
/* Hands the context's pages to the request, which renders them with its host's renderer. */
LW_PLUGIN_EXPORT void QLPreviewRequestFlushContext(QLPreviewRequestRef request, LWContextRef context);
LW_PLUGIN_EXPORT void CGPDFContextBeginPage(LWContextRef context, LWMutableAttributesRef pageInfo);
LW_PLUGIN_EXPORT void CGPDFContextEndPage(LWContextRef context);

/* --- Interfaces */

typedef struct QLGeneratorInterfaceStruct {
    void* _reserved;
    LWHRESULT (*QueryInterface)(void* thisInstance, LWUUIDBytes iid, void** ppv);
    uint32_t (*AddRef)(void* thisInstance);
    uint32_t (*Release)(void* thisInstance);
    LWOSStatus (*GenerateThumbnailForURL)(void* thisInterface, QLThumbnailRequestRef thumbnail, const char* url,
        const char* contentTypeUTI, LWMutableAttributesRef options, LWSize maxSize);
    void (*CancelThumbnailGeneration)(void* thisInterface, QLThumbnailRequestRef thumbnail);
    LWOSStatus (*GeneratePreviewForURL)(void* thisInterface, QLPreviewRequestRef preview, const char* url,
        const char* contentTypeUTI, LWMutableAttributesRef options);
    void (*CancelPreviewGeneration)(void* thisInterface, QLPreviewRequestRef preview);
} QLGeneratorInterfaceStruct;

typedef struct MDImporterInterfaceStruct {
    void* _reserved;
    LWHRESULT (*QueryInterface)(void* thisInstance, LWUUIDBytes iid, void** ppv);
    uint32_t (*AddRef)(void* thisInstance);
    uint32_t (*Release)(void* thisInstance);
    bool (*ImporterImportData)(
        void* thisInterface, LWMutableAttributesRef attributes, const char* contentTypeUTI, const char* pathToFile);
} MDImporterInterfaceStruct;

/* The factory functions a manifest names have this type. */
typedef void* (*LWPlugInFactoryFunction)(void* allocator, LWUUIDRef typeID);

/* Preview property keys. */
#define kQLPreviewPropertyWidthKey "Width"
#define kQLPreviewPropertyHeightKey "Height"

#ifdef __cplusplus
}
#endif

#endif
