/*
 * Turns a JSON manifest into a live plug-in interface. The manifest names a library and, for each
 * plug-in type, the factories that make its instances; loading opens the library, calls the first
 * factory and asks the instance for the wanted interface. Each step that fails fills the caller's
 * Error and returns an empty result. The finished object owns two references to the instance and
 * gives both back when destroyed.
 */
#include "LWPluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <dlfcn.h>

namespace {

// Checked twice: against the file's size before reading, and against the bytes before parsing.
constexpr qint64 kMaximumManifestSize = 64 * 1024;
const QString kErrorDomain = QStringLiteral("LWPluginErrorDomain");

// Reports and returns in one statement: T {} is an empty optional or a null pointer here. Callers
// may pass no Error.
template <class T> T fail(Error* error, const QString& description)
{
    if (error)
        *error = Error::make(kErrorDomain, 1, description);
    return T {};
}

QString uuidText(LWUUIDBytes bytes)
{
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.bytes), 16))
        .toString(QUuid::WithoutBraces)
        .toUpper();
}

// Keeps the library in the manifest's folder: "deck.so" passes, "../deck.so" does not. A null
// character would cut the name short once it became a C string.
bool isSingleFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// The values of a JSON object by keys compared as UUIDs (any case).
QJsonValue valueForUUID(const QJsonObject& object, const QString& uuid)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(uuid, Qt::CaseInsensitive) == 0)
            return it.value();
    }
    // A null value, which the callers' toArray() and toString() turn into an empty one.
    return {};
}

} // namespace

std::optional<LWPluginManifest> LWPluginManifest::fromJson(
    const QByteArray& json, const QString& folder, LWUUIDBytes type, Error* error)
{
    using Result = std::optional<LWPluginManifest>;
    if (json.size() > kMaximumManifestSize)
        return fail<Result>(error, QStringLiteral("Plug-in manifest too large"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Also covers text that does not parse, since the document is then null.
    if (!document.isObject())
        return fail<Result>(
            error, QStringLiteral("Plug-in manifest is no JSON object: %1").arg(parseError.errorString()));
    const QJsonObject root = document.object();
    // A missing or non-string entry becomes an empty name, which the next check refuses.
    const QString library = root.value(QLatin1String("CFBundleExecutable")).toString();
    if (!isSingleFileName(library))
        return fail<Result>(error, QStringLiteral("Plug-in manifest names no usable library"));
    LWPluginManifest manifest;
    // Joined as text: QDir would take a name that begins with ':' for a resource path and drop the
    // folder, and dlopen would then search the system's library folders for it.
    manifest.libraryPath = folder.endsWith(QLatin1Char('/')) ? folder + library : folder + QLatin1Char('/') + library;
    // Two lookups lead to a function: the type gives a list of factory identifiers, and each
    // identifier gives a function name. A missing table counts as empty and ends in the "no
    // factory" failure.
    const QJsonObject factories = root.value(QLatin1String("CFPlugInFactories")).toObject();
    const QJsonArray factoryIDs
        = valueForUUID(root.value(QLatin1String("CFPlugInTypes")).toObject(), uuidText(type)).toArray();
    // Keeps the manifest's order, which matters because load() uses the first entry. Identifiers
    // without a function are passed over.
    for (const QJsonValue& id : factoryIDs) {
        const QString function = valueForUUID(factories, id.toString()).toString();
        if (!id.toString().isEmpty() && !function.isEmpty())
            manifest.factoriesForType.append({ id.toString(), function });
    }
    if (manifest.factoriesForType.isEmpty())
        return fail<Result>(error, QStringLiteral("Plug-in manifest names no factory for type %1").arg(uuidText(type)));
    for (const QJsonValue& contentType : root.value(QLatin1String("ContentTypes")).toArray())
        manifest.contentTypes.append(contentType.toString());
    return manifest;
}

std::optional<LWPluginManifest> LWPluginManifest::read(const QString& path, LWUUIDBytes type, Error* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail<std::optional<LWPluginManifest>>(
            error, QStringLiteral("Cannot read plug-in manifest %1").arg(path));
    if (file.size() > kMaximumManifestSize)
        return fail<std::optional<LWPluginManifest>>(error, QStringLiteral("Plug-in manifest too large: %1").arg(path));
    // Asks for one byte more than allowed, so a file that grew after the size check is still
    // caught: 65537 bytes exceed the limit of 65536.
    return fromJson(file.read(kMaximumManifestSize + 1), QFileInfo(path).absolutePath(), type, error);
}

std::unique_ptr<LWPluginInterface> LWPluginInterface::load(
    const QString& manifestPath, LWUUIDBytes type, LWUUIDBytes interfaceID, Error* error)
{
    const std::optional<LWPluginManifest> manifest = LWPluginManifest::read(manifestPath, type, error);
    if (!manifest)
        return nullptr;
    // RTLD_NOW makes an unresolved symbol fail here rather than at some later call; RTLD_LOCAL
    // keeps the plug-in's symbols out of other libraries' lookups.
    void* library = dlopen(QFile::encodeName(manifest->libraryPath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail<std::unique_ptr<LWPluginInterface>>(
            error, QStringLiteral("Cannot load plug-in: %1").arg(QString::fromLocal8Bit(dlerror())));
    const auto& [factoryID, functionName] = manifest->factoriesForType.first();
    auto factory = reinterpret_cast<LWPlugInFactoryFunction>(dlsym(library, functionName.toUtf8().constData()));
    if (!factory)
        return fail<std::unique_ptr<LWPluginInterface>>(
            error, QStringLiteral("Plug-in has no factory %1").arg(functionName));
    // The reference is only needed during the factory call and is released whether or not an
    // instance came back.
    LWUUIDRef typeRef = LWUUIDCreateFromUUIDBytes(type);
    void* instance = factory(nullptr, typeRef);
    LWUUIDRelease(typeRef);
    if (!instance)
        return fail<std::unique_ptr<LWPluginInterface>>(error, QStringLiteral("Plug-in factory made no instance"));
    // An instance begins with a pointer to its function table. This one struct is used for every
    // plug-in type, so each table must start with the same entries for QueryInterface and Release.
    auto* base = *static_cast<QLGeneratorInterfaceStruct**>(instance);
    void* interface = nullptr;
    const LWHRESULT result = base->QueryInterface(instance, interfaceID, &interface);
    if (result != LW_S_OK || !interface) {
        // Without an interface no object takes over the factory's reference, so it is given back
        // here.
        base->Release(instance);
        return fail<std::unique_ptr<LWPluginInterface>>(error, QStringLiteral("Plug-in does not answer the interface"));
    }
    // The query's reference is held by the interface; the factory's is given back with it.
    return std::unique_ptr<LWPluginInterface>(new LWPluginInterface(interface));
}

// The two releases match the two references load() leaves: one fewer would leak the instance, one
// more would touch freed memory.
LWPluginInterface::~LWPluginInterface()
{
    auto* base = *static_cast<QLGeneratorInterfaceStruct**>(m_interface);
    // Copy the pointer first: the second release frees the instance and its table.
    const auto release = base->Release;
    release(m_interface);
    release(m_interface);
}

// Found from the program's own folder, so a command works from whatever folder it is started in.
QString LWPluginFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../" LW_PLUGIN_SUBFOLDER));
}

QString LWPluginManifestPath(const QString& pluginName)
{
    // "SpotlightImporter" leads to SpotlightImporter.json in that folder.
    return QDir(LWPluginFolder()).filePath(pluginName + QStringLiteral(".json"));
}
