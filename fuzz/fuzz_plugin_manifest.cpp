// Fuzz target: plug-in manifests (JSON) as every host reads them before loading a plug-in.
//
// Properties: reading returns; an accepted manifest names a library file directly inside the
// manifest's folder and at least one factory for the type.

#include "LWFuzzSupport.h"
#include "LWPluginLoader.h"

#include <QFileInfo>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Core);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const QString folder = QStringLiteral("/plugins");
    for (const LWUUIDBytes& type : { kQLGeneratorTypeID, kMDImporterTypeID }) {
        const std::optional<LWPluginManifest> manifest = LWPluginManifest::fromJson(json, folder, type);
        if (!manifest)
            continue;
        LW_FUZZ_CHECK(QFileInfo(manifest->libraryPath).path() == folder);
        LW_FUZZ_CHECK(!manifest->factoriesForType.isEmpty());
    }
    return 0;
}
