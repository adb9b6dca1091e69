#pragma once
// LWPluginLoader: how every host (the thumbnailer, the preview and extract commands, tests) loads a
// document plug-in, the way the platform's plug-in host did: read the plug-in's manifest, load its
// library, look the factory up by the name the manifest gives for the requested type, ask the
// factory for an instance of that type and query the instance for the interface.
//
// Manifest (JSON, beside the library, at most 64 KiB):
//   {"CFBundleExecutable": "libQuickLookGenerator.so",
//    "CFPlugInFactories": {"<factory UUID>": "<factory function>"},
//    "CFPlugInTypes": {"<type UUID>": ["<factory UUID>", ...]},
//    "ContentTypes": ["application/x-lernwick-flashcards", ...]}
// The library must be a single file name in the manifest's folder. Libraries stay loaded for the
// life of the process (the model they carry keeps static state).
//
// An LWPluginInterface holds two references to its instance (the factory's and the query's) and
// gives both back when destroyed. Threads: loading may run on any thread; calls through the
// interface follow the plug-in's own rules.

#include "Error.h"
#include "lw_plugin.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct LW_PLUGIN_EXPORT LWPluginManifest {
    QString libraryPath;
    // For the type asked for: the factory identifiers and their function names, in manifest order.
    QList<QPair<QString, QString>> factoriesForType;
    QStringList contentTypes;

    // Nothing, with an error, when the file is missing, too large, not such a JSON object, names
    // no library or an unsafe one, or names no factory for the type.
    static std::optional<LWPluginManifest> read(const QString& path, LWUUIDBytes type, Error* error = nullptr);
    static std::optional<LWPluginManifest> fromJson(
        const QByteArray& json, const QString& folder, LWUUIDBytes type, Error* error = nullptr);
};

class LW_PLUGIN_EXPORT LWPluginInterface {
public:
    // The interface `interfaceID` of a new instance of `type`, or nothing with an error.
    static std::unique_ptr<LWPluginInterface> load(
        const QString& manifestPath, LWUUIDBytes type, LWUUIDBytes interfaceID, Error* error = nullptr);
    ~LWPluginInterface();
    LWPluginInterface(const LWPluginInterface&) = delete;
    LWPluginInterface& operator=(const LWPluginInterface&) = delete;

    // The interface pointer: a pointer to the instance, whose first field points at the table.
    void* interface() const { return m_interface; }
    template <class Table> Table* table() const { return *static_cast<Table**>(m_interface); }

private:
    explicit LWPluginInterface(void* interface)
        : m_interface(interface)
    {
    }
    void* m_interface;
};

// The folder of the installed plug-ins: "lernwick/plugins" in the library folder beside the
// program's folder ("<prefix>/lib/lernwick/plugins" for "<prefix>/bin/<program>").
LW_PLUGIN_EXPORT QString LWPluginFolder();
// The manifest of the plug-in of that name in LWPluginFolder().
LW_PLUGIN_EXPORT QString LWPluginManifestPath(const QString& pluginName);
