/*
 * Gives the commands a common start: help is answered first, then the bounds are set, and only
 * then does the command's own work run. The bound options are cut out of the argument list on the
 * way, so that the work can read its arguments by position. The two bounds end a command
 * differently: time through a signal handler that leaves the process at once, memory through a
 * failed allocation caught around the work.
 */
#include "LWPluginCommandSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

// gcc says it builds under AddressSanitizer with a macro, clang with a feature test.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LW_CLANG_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef LW_CLANG_ADDRESS_SANITIZER
// Defined in either case, so that the condition further down can test its value.
#define LW_CLANG_ADDRESS_SANITIZER 0
#endif

namespace {

// Written in the handler, where only async-signal-safe calls may be made.
char g_timeLimitMessage[256] = "time limit reached\n";

// Leaves with _exit, which runs no exit handlers and flushes no stdio buffers: output still
// buffered is dropped.
extern "C" void lwTimeLimitReached(int)
{
    const ssize_t ignored = ::write(STDERR_FILENO, g_timeLimitMessage, std::strlen(g_timeLimitMessage));
    (void)ignored;
    ::_exit(1);
}

} // namespace

bool LWCommandAsksForHelp(const QStringList& arguments)
{
    return arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
}

QString LWCommandLimitsHelp(const LWCommandLimits& limits)
{
    // The shift turns bytes into MiB: a bound of 1 << 30 bytes is shown as 1024.
    return QStringLiteral(
        "Bounds (kept whatever the file holds; the command then ends with exit status 1):\n"
        "  time    %1 seconds of wall-clock time (SIGALRM)\n"
        "  memory  %2 MiB of %3 (setrlimit %4)\n"
        "  --max-seconds N     a lower time bound\n"
        "  --max-memory-mb N   a lower memory bound\n")
        .arg(limits.seconds)
        .arg(limits.memoryBytes >> 20)
        .arg(limits.countsAddressSpace ? QStringLiteral("address space") : QStringLiteral("data"))
        .arg(limits.countsAddressSpace ? QStringLiteral("RLIMIT_AS") : QStringLiteral("RLIMIT_DATA"));
}

// Edits the caller's list in place and works on its own copy of the limits. With a limit of 30
// seconds, "--max-seconds 10" gives 10 and "--max-seconds 90" stays at 30.
bool LWApplyCommandLimits(QStringList& arguments, LWCommandLimits limits)
{
    for (const QString& option : { QStringLiteral("--max-seconds"), QStringLiteral("--max-memory-mb") }) {
        const qsizetype at = arguments.indexOf(option);
        if (at < 0)
            continue;
        bool ok = false;
        // An option at the end of the list has no value; ok then stays false and it is refused
        // like an unreadable number.
        const qulonglong value = at + 1 < arguments.size() ? arguments.at(at + 1).toULongLong(&ok) : 0;
        if (!ok || value == 0) {
            LWCommandComplain(QStringLiteral("%1 needs a positive number").arg(option));
            return false;
        }
        // The smaller value is picked in 64 bits before narrowing: 4294967297 seconds gives the
        // limit, where narrowing first would wrap to 1.
        if (option == QLatin1String("--max-seconds"))
            limits.seconds = unsigned(std::min<qulonglong>(value, limits.seconds));
        else
            limits.memoryBytes = std::min<quint64>(quint64(value) << 20, limits.memoryBytes);
        arguments.remove(at, 2);
    }
    // Formatted now because snprintf may not be called in the handler, and before alarm() so that
    // the text is complete when the signal comes.
    std::snprintf(g_timeLimitMessage, sizeof g_timeLimitMessage, "%s: time limit of %u seconds reached\n",
        qPrintable(QCoreApplication::applicationName()), limits.seconds);
    struct sigaction action {};
    action.sa_handler = lwTimeLimitReached;
    ::sigaction(SIGALRM, &action, nullptr);
    ::alarm(limits.seconds);
#if defined(__SANITIZE_ADDRESS__) || LW_CLANG_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of shadow address space at start and maps more as it goes:
    // under it (the sanitizer test build) the memory bound would fail every run, so only time is bounded.
    return true;
#endif
    // Soft and hard limit are the same, so an unprivileged process cannot raise the bound again.
    const struct rlimit memory { rlim_t(limits.memoryBytes), rlim_t(limits.memoryBytes) };
    if (::setrlimit(limits.countsAddressSpace ? RLIMIT_AS : RLIMIT_DATA, &memory) != 0) {
        LWCommandComplain(QStringLiteral("cannot set the memory bound: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

std::optional<QString> LWLocalPathFromArgument(const QString& argument)
{
    if (argument.isEmpty())
        return std::nullopt;
    // A colon makes a relative name a URL: "a:b" ends as nothing, while "/x/a:b" is still a path.
    if (argument.startsWith(QLatin1Char('/')) || !argument.contains(QLatin1Char(':')))
        return QFileInfo(argument).absoluteFilePath();
    const QUrl url(argument, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || url.toLocalFile().isEmpty())
        return std::nullopt;
    return QFileInfo(url.toLocalFile()).absoluteFilePath();
}

QByteArray LWFileURLText(const QString& path)
{
    return QUrl::fromLocalFile(path).toEncoded();
}

void LWCommandComplain(const QString& text)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(text));
}

std::unique_ptr<LWPluginInterface> LWLoadPluginOrComplain(
    const QString& pluginName, LWUUIDBytes type, LWUUIDBytes interfaceID)
{
    Error error;
    std::unique_ptr<LWPluginInterface> plugin
        = LWPluginInterface::load(LWPluginManifestPath(pluginName), type, interfaceID, &error);
    if (!plugin)
        LWCommandComplain(error.localizedDescription().value_or(QStringLiteral("cannot load %1").arg(pluginName)));
    return plugin;
}

int LWRunBoundedCommand(const LWCommandDescription& command, const std::function<int(const QStringList&)>& run)
{
    // Needs the application object. Entry 0 is the program's name, which is why the commands find
    // their first argument at 1.
    QStringList arguments = QCoreApplication::arguments();
    // Comes before the options are read, so help states the command's own bounds, even beside a
    // wrong option.
    if (LWCommandAsksForHelp(arguments)) {
        std::printf("usage: %s\n%s\n%s", command.usage, command.summary,
            qPrintable(LWCommandLimitsHelp(command.limits)));
        return 0;
    }
    // The reason has already been printed by then; only the usage line is added.
    if (!LWApplyCommandLimits(arguments, command.limits)) {
        std::fprintf(stderr, "usage: %s\n", command.usage);
        return 2;
    }
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        LWCommandComplain(QStringLiteral("the memory bound was reached"));
        return 1;
    }
}
