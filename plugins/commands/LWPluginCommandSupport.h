#pragma once
// What the plug-in commands share: reading a file argument (a path or a file URI), the content
// type they hand to the plug-ins, and loading a plug-in's interface with a message on failure.

#include "LWPluginLoader.h"

#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

inline const char* const kLWDeckContentType = "application/x-lernwick-flashcards";

// The absolute local path of a path or "file:" URI argument; nothing for other URIs.
std::optional<QString> LWLocalPathFromArgument(const QString& argument);
// The file URI of a local path, as the plug-ins take document URLs.
QByteArray LWFileURLText(const QString& path);
// The interface of the named plug-in, or nothing after a message on standard error.
std::unique_ptr<LWPluginInterface> LWLoadPluginOrComplain(
    const QString& pluginName, LWUUIDBytes type, LWUUIDBytes interfaceID);
// One line on standard error, prefixed with the program's name.
void LWCommandComplain(const QString& text);
