#pragma once
// What the plug-in commands share: reading a file argument (a path or a file URI), the content
// type they hand to the plug-ins, loading a plug-in's interface with a message on failure, and the
// bounds each command keeps of its own.

#include "LWPluginLoader.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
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

// The bounds of a command, kept whatever the file holds (desktops run these on every file they see):
// after `seconds` of wall-clock time the command ends with exit status 1 and a line on standard
// error (SIGALRM), and it may take at most `memoryBytes` of memory (setrlimit), after which an
// allocation fails and the command ends with exit status 1. The memory counted is the address space
// (RLIMIT_AS), or, for the preview whose web engine reserves far more address space than it uses,
// the process's data (RLIMIT_DATA: private writable memory); its helper processes inherit the bound.
struct LWCommandLimits {
    unsigned seconds;
    quint64 memoryBytes;
    bool countsAddressSpace = true;
};
inline constexpr LWCommandLimits kLWThumbnailerLimits { 30, quint64(1) << 30 };
inline constexpr LWCommandLimits kLWExtractLimits { 60, quint64(2) << 30 };
inline constexpr LWCommandLimits kLWPreviewLimits { 120, quint64(2) << 30, false };
// Takes "--max-seconds N" and "--max-memory-mb N" out of the arguments (they may only tighten the
// bounds) and applies the bounds; false after a message when an option is wrong.
bool LWApplyCommandLimits(QStringList& arguments, LWCommandLimits limits);
// The lines of --help that state the bounds.
QString LWCommandLimitsHelp(const LWCommandLimits& limits);
// Whether the arguments ask for help ("--help" or "-h").
bool LWCommandAsksForHelp(const QStringList& arguments);

// A command as its --help states it: the usage line (without "usage: "), what it does, its bounds.
struct LWCommandDescription {
    const char* usage;
    const char* summary;
    LWCommandLimits limits;
};
// The start every command shares, once its application exists: --help prints the usage, the summary
// and the bounds (exit status 0); otherwise the bounds are applied (a wrong bound option prints the
// usage, exit status 2) and `run` gets the remaining arguments. An allocation refused at the memory
// bound ends the command with exit status 1 and a line on standard error.
int LWRunBoundedCommand(const LWCommandDescription& command, const std::function<int(const QStringList&)>& run);
