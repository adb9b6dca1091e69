// The C interface of both plug-ins, reached as a host reaches it: the manifest, dlopen and dlsym.

#include "LWPluginTestSupport.h"

#include <dlfcn.h>

namespace {

using Factory = void* (*)(void*, LWUUIDRef);

// Loads each plug-in from its manifest and works with it only through raw pointers and table
// slots, as a C host would. The constructor finds the library, the factory function and the
// factory's ID; make() creates an instance with one reference, and tableOf() leads from it to its
// table. The tests then compare return values with the number of instances registered for the
// factory. Each reference has to be released before that number can return to zero. The last two
// tests need no library and parse manifests from memory.
struct PluginLibrary {
    void* handle = nullptr;
    Factory factory = nullptr;
    LWUUIDRef factoryID = nullptr;

    PluginLibrary(const char* name, LWUUIDBytes type)
    {
        const auto manifest = LWPluginManifest::read(LWPluginManifestPath(QString::fromLatin1(name)), type);
        EXPECT_TRUE(manifest);
        if (!manifest)
            return;
        // RTLD_NOW makes an unresolved symbol fail here and not at the first call. RTLD_LOCAL
        // keeps the library's symbols from serving libraries loaded later.
        handle = dlopen(QFile::encodeName(manifest->libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_TRUE(handle) << dlerror();
        // Each entry pairs a factory ID with a function name: the second part is looked up as a
        // symbol, the first becomes factoryID below.
        factory
            = reinterpret_cast<Factory>(dlsym(handle, manifest->factoriesForType.first().second.toUtf8().constData()));
        factoryID = LWUUIDCreateFromString(manifest->factoriesForType.first().first.toUtf8().constData());
    }
    ~PluginLibrary() { LWUUIDRelease(factoryID); }

    void* make(LWUUIDBytes type) const
    {
        LWUUIDRef typeRef = LWUUIDCreateFromUUIDBytes(type);
        void* instance = factory(nullptr, typeRef);
        LWUUIDRelease(typeRef);
        return instance;
    }
};

// The first four slots of every interface table.
struct BaseTable {
    // Reached by a cast, so the order and signatures of these slots must match the real tables
    // exactly.
    void* reserved;
    LWHRESULT (*QueryInterface)(void*, LWUUIDBytes, void**);
    uint32_t (*AddRef)(void*);
    uint32_t (*Release)(void*);
};

BaseTable* tableOf(void* instance)
{
    // An instance begins with a pointer to its table, so its address can be read as a pointer to
    // that pointer.
    return *static_cast<BaseTable**>(instance);
}

const LWUUIDBytes kRandomInterface = { { 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0, 1, 2, 3, 4, 5, 6, 7, 8 } };

} // namespace

TEST(PluginInterface, FactoriesMakeInstancesOnlyOfTheirTypeAndRegisterThem)
{
    const struct {
        const char* plugin;
        LWUUIDBytes type;
        LWUUIDBytes otherType;
    } cases[] = {
        { "QuickLookGenerator", kQLGeneratorTypeID, kMDImporterTypeID },
        { "SpotlightImporter", kMDImporterTypeID, kQLGeneratorTypeID },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        PluginLibrary library(c.plugin, c.type);
        ASSERT_TRUE(library.factory);
        // A refused type must give null and also leave no registration behind, hence the count of
        // 0 on the next line.
        EXPECT_EQ(library.make(c.otherType), nullptr);
        EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 0);
        void* instance = library.make(c.type);
        ASSERT_TRUE(instance);
        EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 1);
        EXPECT_EQ(tableOf(instance)->Release(instance), 0u);
        EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 0);
    }
}

TEST(PluginInterface, QueriesAnswerTheirInterfacesAndCountReferences)
{
    // The plug-ins differ on the base interface: the importer answers IUnknownUUID, the generator
    // refuses it.
    const struct {
        const char* plugin;
        LWUUIDBytes type;
        LWUUIDBytes interfaceID;
        bool answers;
    } cases[] = {
        { "QuickLookGenerator", kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID, true },
        { "QuickLookGenerator", kQLGeneratorTypeID, IUnknownUUID, false },
        { "QuickLookGenerator", kQLGeneratorTypeID, kMDImporterInterfaceID, false },
        { "QuickLookGenerator", kQLGeneratorTypeID, kRandomInterface, false },
        { "SpotlightImporter", kMDImporterTypeID, kMDImporterInterfaceID, true },
        { "SpotlightImporter", kMDImporterTypeID, IUnknownUUID, true },
        { "SpotlightImporter", kMDImporterTypeID, kQLGeneratorCallbacksInterfaceID, false },
        { "SpotlightImporter", kMDImporterTypeID, kRandomInterface, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plugin << " " << c.answers);
        PluginLibrary library(c.plugin, c.type);
        void* instance = library.make(c.type);
        ASSERT_TRUE(instance);
        // Starts as a non-null value so that the null written by a refused query can be noticed.
        void* answer = reinterpret_cast<void*>(1);
        const LWHRESULT result = tableOf(instance)->QueryInterface(instance, c.interfaceID, &answer);
        if (c.answers) {
            EXPECT_EQ(result, LW_S_OK);
            // Both interfaces of the importer are the instance itself, so the pointer must not
            // change.
            EXPECT_EQ(answer, instance);
            // The query took a reference: releasing from 3 leaves 2, then 1, then destroys.
            EXPECT_EQ(tableOf(instance)->AddRef(instance), 3u);
            EXPECT_EQ(tableOf(instance)->Release(instance), 2u);
            EXPECT_EQ(tableOf(instance)->Release(instance), 1u);
        } else {
            EXPECT_EQ(result, LW_E_NOINTERFACE);
            EXPECT_EQ(answer, nullptr);
        }
        // Both branches arrive with one reference left: the first has released two of its three,
        // and a refused query took none.
        EXPECT_EQ(tableOf(instance)->Release(instance), 0u);
        EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 0);
    }
}

TEST(PluginInterface, GeneratorSlotsAreFilledByTheCallbacksQueryOnly)
{
    PluginLibrary library("QuickLookGenerator", kQLGeneratorTypeID);
    void* first = library.make(kQLGeneratorTypeID);
    void* second = library.make(kQLGeneratorTypeID);
    ASSERT_TRUE(first && second);
    auto* firstTable = *static_cast<QLGeneratorInterfaceStruct**>(first);
    auto* secondTable = *static_cast<QLGeneratorInterfaceStruct**>(second);
    EXPECT_NE(firstTable, secondTable); // each instance has its own copy
    // A new generator has its base slots only; the callbacks stay null until their interface is
    // queried.
    EXPECT_EQ(firstTable->GenerateThumbnailForURL, nullptr);
    void* answer = nullptr;
    ASSERT_EQ(firstTable->QueryInterface(first, kQLGeneratorCallbacksInterfaceID, &answer), LW_S_OK);
    EXPECT_TRUE(firstTable->GenerateThumbnailForURL && firstTable->CancelThumbnailGeneration
        && firstTable->GeneratePreviewForURL && firstTable->CancelPreviewGeneration);
    // The query on the first instance must not have filled the second one's table.
    EXPECT_EQ(secondTable->GeneratePreviewForURL, nullptr);
    // Instances are counted, not references: the first holds two references by now and still
    // counts once.
    EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 2);
    // Two releases for the first instance, one for its creation and one for the query. The second
    // was never queried and needs one.
    firstTable->Release(first);
    firstTable->Release(first);
    secondTable->Release(second);
    EXPECT_EQ(LWPlugInInstanceCountForFactory(library.factoryID), 0);
}

TEST(PluginInterface, ManifestsThatCannotBeUsedAreRefused)
{
    // The inputs range from text that does not parse, through a missing library, a path leading
    // out of the folder and a type without factories, to 71,682 bytes that are nearly all blanks.
    const struct {
        const char* name;
        QByteArray json;
    } cases[] = {
        { "not JSON", "{" },
        { "no library",
            R"({"CFPlugInFactories": {"A": "f"}, "CFPlugInTypes": {"5E2D9680-5022-40FA-B806-43349622E5B9": ["A"]}})" },
        { "library outside the folder",
            R"({"CFBundleExecutable": "../libx.so", "CFPlugInFactories": {"A": "f"}, "CFPlugInTypes": {"5E2D9680-5022-40FA-B806-43349622E5B9": ["A"]}})" },
        { "no factory for the type",
            R"({"CFBundleExecutable": "libx.so", "CFPlugInFactories": {"A": "f"}, "CFPlugInTypes": {}})" },
        { "too large", QByteArray(70 * 1024, ' ') + "{}" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        // Parsing works on bytes and a folder name alone, so neither /plugins nor the libraries
        // have to exist.
        EXPECT_FALSE(LWPluginManifest::fromJson(c.json, QStringLiteral("/plugins"), kQLGeneratorTypeID, &error));
        // A refusal must come with a description that can be shown, not just an empty result.
        EXPECT_TRUE(error.localizedDescription().has_value());
    }
}

TEST(PluginInterface, TheLibraryIsLookedForInTheManifestsFolderWhateverItsName)
{
    // A name that reads as a Qt resource path stays a file of the folder.
    const QByteArray json = R"({"CFBundleExecutable": ":libx.so", "CFPlugInFactories": {"A": "f"},
        "CFPlugInTypes": {"5E2D9680-5022-40FA-B806-43349622E5B9": ["A"]}})";
    const std::optional<LWPluginManifest> manifest
        = LWPluginManifest::fromJson(json, QStringLiteral("/plugins"), kQLGeneratorTypeID);
    ASSERT_TRUE(manifest);
    // Qt treats a path that starts with a colon as absolute, so joining it with QDir::filePath
    // would drop the folder. The expected path keeps both parts unchanged.
    EXPECT_EQ(manifest->libraryPath, QStringLiteral("/plugins/:libx.so"));
}
