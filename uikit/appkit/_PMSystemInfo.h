#pragma once
// _PMSystemInfo: facts about the machine for problem reports, read from uname, sysconf, /proc and
// /sys. A fact that cannot be read is logged and given as nothing, -1 or 1 as each reader says; in
// the entries a missing text reads "unknown".
//
// The machine model is the firmware's product name (/sys/class/dmi/id/product_name), else its
// product family, else the board's name, leaving out the placeholders boards are sold with ("To Be
// Filled By O.E.M.", "System Product Name", ...). The CPU speed is the first CPU's highest clock
// (cpufreq's cpuinfo_max_freq, in kHz), else the "cpu MHz" of /proc/cpuinfo.
//
// Stateless but for the root that tests set; any thread (set the root before any reading).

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

    // The text of an entry whose value cannot be read.
    static QString unknownValue() { return QStringLiteral("unknown"); }
    // Tests: the folder that stands for "/" when /proc and /sys are read (empty: the real root).
    static void setFileSystemRootForTesting(const QString& root);
};
