#pragma once
// _PMSystemInfo: facts about the machine for problem reports, read from uname, sysconf, /proc and
// /sys. A fact that cannot be read is logged and given as nothing, -1 or 1 as each reader says.
//
// Stateless; any thread.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class _PMSystemInfo {
public:
    // Eight entries {key, visibleKey, value, visibleValue}: OS_VERSION, MACHINE_MODEL, RAM_SIZE,
    // CPU_TYPE, CPU_SPEED, CPU_COUNT, CPU_64BIT, LANGUAGE.
    static QList<QVariantMap> systemInfo();
    // The entries as text, one per line, for "system.txt".
    static QString systemInfoText();

    static std::optional<QString> osversion();
    static std::optional<QString> machinemodel();
    static std::optional<QString> cputype();
    static std::optional<QString> language();
    static qint64 ramsize(); // MB, -1 when unreadable
    static qint64 cpuspeed(); // MHz, -1 when unreadable
    static qint32 cpucount(); // 1 when unreadable
    static bool is64bit();
    static std::optional<QString> architecture();
};
