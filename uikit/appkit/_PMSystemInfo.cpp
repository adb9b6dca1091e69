#include "_PMSystemInfo.h"

#include "SystemLog.h"

#include <QFile>
#include <QLocale>
#include <QSysInfo>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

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
    QFile file(QStringLiteral("/proc/cpuinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (int lines = 0; lines < 10000 && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(4096);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed() == name)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return std::nullopt;
}

QString text(const std::optional<QString>& value)
{
    return value.value_or(QStringLiteral("(null)"));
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
    if (::uname(&names) == 0)
        version += QStringLiteral(" (%1 %2)").arg(QString::fromUtf8(names.sysname), QString::fromUtf8(names.release));
    if (version.startsWith(QLatin1String("Version ")))
        version = version.mid(8);
    return version;
}

std::optional<QString> _PMSystemInfo::machinemodel()
{
    std::optional<QString> model = firstLine(QStringLiteral("/sys/devices/virtual/dmi/id/product_name"));
    if (!model)
        systemLogLine(QStringLiteral("Failed to obtain machine model"));
    return model;
}

std::optional<QString> _PMSystemInfo::cputype()
{
    std::optional<QString> name = cpuinfoValue("model name");
    if (!name)
        name = architecture();
    if (!name)
        systemLogLine(QStringLiteral("Failed to obtain CPU type"));
    return name;
}

std::optional<QString> _PMSystemInfo::language()
{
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
    return qint64(pages) * pageSize / 1048576;
}

qint64 _PMSystemInfo::cpuspeed()
{
    if (const std::optional<QString> khz
        = firstLine(QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"))) {
        bool ok = false;
        const qint64 value = khz->toLongLong(&ok);
        if (ok)
            return value / 1000;
    }
    if (const std::optional<QString> mhz = cpuinfoValue("cpu MHz")) {
        bool ok = false;
        const double value = mhz->toDouble(&ok);
        if (ok)
            return qint64(value);
    }
    return -1;
}

qint32 _PMSystemInfo::cpucount()
{
    const long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count <= 0) {
        systemLogLine(QStringLiteral("Failed to obtain CPU count"));
        return 1;
    }
    return qint32(count);
}

bool _PMSystemInfo::is64bit()
{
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
