/*
 * Collects facts about the machine and lays them out as entries and as plain text. The readers for
 * text facts return nothing on failure, and text() turns that into the unknown word only when the
 * entries are built. Paths under /proc and /sys pass through systemPath(), so one changed root
 * redirects these reads, while the values from uname, sysconf and Qt still describe the real
 * machine. systemInfoText() is made from systemInfo(), so the two cannot differ in content or
 * order.
 */
#include "_PMSystemInfo.h"

#include "SystemLog.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

QString& fileSystemRoot()
{
    // Created on first use and empty until set, which leaves the absolute paths as they are.
    static QString root;
    return root;
}

// A path of the machine (absolute, as "/proc/cpuinfo"), under the test's root when there is one.
QString systemPath(const char* path)
{
    return fileSystemRoot() + QString::fromLatin1(path);
}

// An unreadable file and a blank first line give the same answer, nothing, so callers can go
// straight to their next source.
std::optional<QString> firstLine(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    return line;
}

// The value of the first "name : value" line of /proc/cpuinfo with that name.
std::optional<QString> cpuinfoValue(const char* name)
{
    QFile file(systemPath("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Files of /proc report a size of 0, so atEnd() holds from the start: read until nothing comes.
    for (int lines = 0; lines < 10000; ++lines) {
        // The line end is kept, so the blank line between two processors arrives as "\n" and does
        // not end the loop; only the end of the file or a read error gives an empty array.
        const QByteArray line = file.readLine(4096);
        if (line.isEmpty())
            break;
        // Splitting at the first colon keeps later colons in the value, and trimming the name
        // removes the tabs that pad it: "cpu MHz\t\t: 2096.004" matches "cpu MHz" and gives
        // "2096.004".
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == name)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return std::nullopt;
}

QString text(const std::optional<QString>& value)
{
    return value.value_or(_PMSystemInfo::unknownValue());
}

QVariantMap entry(const char* key, const char* visibleKey, const QString& value)
{
    return { { QStringLiteral("key"), QString::fromLatin1(key) },
        { QStringLiteral("visibleKey"), QString::fromLatin1(visibleKey) }, { QStringLiteral("value"), value },
        { QStringLiteral("visibleValue"), value } };
}

} // namespace

std::optional<QString> _PMSystemInfo::osversion()
{
    QString version = QSysInfo::prettyProductName();
    struct utsname names { };
    // When uname fails the product name stands alone, so this reader has a value in either case.
    if (::uname(&names) == 0)
        version += QStringLiteral(" (%1 %2)").arg(QString::fromUtf8(names.sysname), QString::fromUtf8(names.release));
    if (version.startsWith(QLatin1String("Version ")))
        version = version.mid(8);
    return version;
}

void _PMSystemInfo::setFileSystemRootForTesting(const QString& root)
{
    fileSystemRoot() = root;
}

std::optional<QString> _PMSystemInfo::machinemodel()
{
    // What boards carry in these fields when their maker filled in nothing.
    static const QStringList placeholders { QStringLiteral("To Be Filled By O.E.M."),
        QStringLiteral("To be filled by O.E.M."), QStringLiteral("System Product Name"),
        QStringLiteral("System Version"), QStringLiteral("Default string"), QStringLiteral("Not Applicable"),
        QStringLiteral("None") };
    // Tried in order until one is filled in: with "System Product Name" as the product and
    // "Default string" as the family, the board name is returned. The comparison is exact and
    // minds case, hence the two spellings of the O.E.M. text. The failure is logged only after all
    // three are rejected.
    for (const char* field : { "/sys/class/dmi/id/product_name", "/sys/class/dmi/id/product_family",
             "/sys/class/dmi/id/board_name" }) {
        const std::optional<QString> value = firstLine(systemPath(field));
        if (value && !placeholders.contains(*value))
            return value;
    }
    systemLogLine(QStringLiteral("Failed to obtain machine model"));
    return std::nullopt;
}

std::optional<QString> _PMSystemInfo::cputype()
{
    // Some architectures, ARM among them, often have no "model name" line; the architecture's name
    // then stands in.
    std::optional<QString> name = cpuinfoValue("model name");
    if (!name)
        name = architecture();
    if (!name)
        systemLogLine(QStringLiteral("Failed to obtain CPU type"));
    return name;
}

std::optional<QString> _PMSystemInfo::language()
{
    // The list is in order of preference, so its first element is the answer.
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty()) {
        systemLogLine(QStringLiteral("Failed to obtain preferred language"));
        return std::nullopt;
    }
    return languages.first();
}

qint64 _PMSystemInfo::ramsize()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return -1;
    // Widened before multiplying, so that the byte count does not overflow where long has 32 bits.
    // 4194304 pages of 4096 bytes give 16384 MB.
    return qint64(pages) * pageSize / 1048576;
}

qint64 _PMSystemInfo::cpuspeed()
{
    if (const std::optional<QString> khz
        = firstLine(systemPath("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))) {
        bool ok = false;
        const qint64 value = khz->toLongLong(&ok);
        // From kHz to MHz: "3600000" gives 3600. Text that is no number, or not positive, falls
        // through to /proc/cpuinfo.
        if (ok && value > 0)
            return value / 1000;
    }
    if (const std::optional<QString> mhz = cpuinfoValue("cpu MHz")) {
        bool ok = false;
        // "2096.004", with the C locale's point whatever the user's locale.
        const double value = QLocale::c().toDouble(*mhz, &ok);
        // The upper bound keeps the conversion to an integer in range; the fraction is dropped, so
        // 2096.004 gives 2096.
        if (ok && value > 0 && value < 1e7)
            return qint64(value);
    }
    return -1;
}

qint32 _PMSystemInfo::cpucount()
{
    // Counts the processors online now, not those configured.
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0) {
        systemLogLine(QStringLiteral("Failed to obtain CPU count"));
        return 1;
    }
    return qint32(count);
}

bool _PMSystemInfo::is64bit()
{
    // The word size is that of this build; the second test also answers true for a 32-bit build on
    // a processor whose name holds "64", such as x86_64.
    return QSysInfo::WordSize == 64 || QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

std::optional<QString> _PMSystemInfo::architecture()
{
    const QString architecture = QSysInfo::currentCpuArchitecture();
    if (architecture.isEmpty())
        return std::nullopt;
    return architecture;
}

QList<QVariantMap> _PMSystemInfo::systemInfo()
{
    // Unreadable memory size or clock speed shows as "-1" here, unlike the text facts, since
    // numbers do not pass through text().
    return {
        entry("OS_VERSION", "OS Version", text(osversion())),
        entry("MACHINE_MODEL", "Machine Model", text(machinemodel())),
        entry("RAM_SIZE", "Memory in (MB)", QString::number(ramsize())),
        entry("CPU_TYPE", "CPU Type", text(cputype())),
        entry("CPU_SPEED", "CPU Speed (MHz)", QString::number(cpuspeed())),
        entry("CPU_COUNT", "Number of CPUs", QString::number(cpucount())),
        entry("CPU_64BIT", "CPU is 64-Bit", is64bit() ? QStringLiteral("YES") : QStringLiteral("NO")),
        entry("LANGUAGE", "Preferred Language", text(language())),
    };
}

QString _PMSystemInfo::systemInfoText()
{
    QStringList lines;
    for (const QVariantMap& e : systemInfo())
        lines << QStringLiteral("%1: %2").arg(
            e.value(QStringLiteral("visibleKey")).toString(), e.value(QStringLiteral("visibleValue")).toString());
    return lines.join(QLatin1Char('\n'));
}
