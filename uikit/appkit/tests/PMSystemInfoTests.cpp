// The system facts of a problem report, read from a stand-in root of /sys and /proc files, and from
// the machine's own /proc where it has what is looked for.
#include "_PMSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// The path must begin with a slash, as it is simply appended to the root. The file is closed on
// return, so its bytes are on disk before they are read. A failed ASSERT leaves this helper but
// not the calling test.
void writeFile(const QString& root, const QString& path, const QByteArray& bytes)
{
    const QString full = root + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The root is static state, so the destructor resets it even when a test returns early. Declare
// the guard after the temporary folder, so that the reset comes before the folder is removed.
struct RootGuard {
    explicit RootGuard(const QString& root) { _PMSystemInfo::setFileSystemRootForTesting(root); }
    ~RootGuard() { _PMSystemInfo::setFileSystemRootForTesting(QString()); }
};

const QString kDmi = QStringLiteral("/sys/class/dmi/id/");
const QString kMaxFrequency = QStringLiteral("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
const QString kCpuinfo = QStringLiteral("/proc/cpuinfo");

} // namespace

TEST(PMSystemInfo, MachineModelComesFromTheFirmwareAndReadsUnknownWithoutIt)
{
    // A null pointer means the file is not written, while "" makes an empty file; both count as no
    // answer. The product name is tried first, then the family, then the board. Filler such as
    // "System Product Name" or "Default string" is passed over like a missing value, and trailing
    // line breaks are dropped.
    const struct {
        const char* productName;
        const char* productFamily;
        const char* boardName;
        const char* expected; // in "system.txt"
    } cases[] = {
        { "ThinkPad X13 Gen 2i\n", "ThinkPad X13", "20WK", "ThinkPad X13 Gen 2i" },
        { nullptr, "ThinkPad X13\n", "20WK", "ThinkPad X13" },
        { "To Be Filled By O.E.M.\n", nullptr, "B450M Pro4\n", "B450M Pro4" },
        { "System Product Name", "", "PRIME Z390-A", "PRIME Z390-A" },
        { nullptr, nullptr, nullptr, "unknown" },
        { "", nullptr, "Default string", "unknown" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QTemporaryDir root;
        const RootGuard guard(root.path());
        if (c.productName)
            writeFile(root.path(), kDmi + QStringLiteral("product_name"), c.productName);
        if (c.productFamily)
            writeFile(root.path(), kDmi + QStringLiteral("product_family"), c.productFamily);
        if (c.boardName)
            writeFile(root.path(), kDmi + QStringLiteral("board_name"), c.boardName);
        const QString text = _PMSystemInfo::systemInfoText();
        EXPECT_TRUE(text.contains(QStringLiteral("Machine Model: %1\n").arg(QLatin1String(c.expected))))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("(null)"))) << text.toStdString();
    }
}

TEST(PMSystemInfo, CpuSpeedIsTheHighestClockElseTheCurrentOneElseMinusOne)
{
    // The maximum is in kHz, so 4700000 becomes 4700 and wins over the current clock. If it is
    // missing or not a number, the first "cpu MHz" line counts, with the fraction cut off:
    // 2096.004 gives 2096 and 1800.5 gives 1800. BogoMIPS is not taken for a speed.
    const struct {
        const char* maxKHz;
        const char* cpuinfo;
        qint64 expected;
    } cases[] = {
        { "4700000\n", "processor\t: 0\ncpu MHz\t\t: 2096.004\n", 4700 },
        { nullptr, "processor\t: 0\nmodel name\t: Some CPU\ncpu MHz\t\t: 2096.004\n\nprocessor\t: 1\ncpu MHz\t\t: 800.000\n", 2096 },
        { "garbage", "cpu MHz\t\t: 1800.5\n", 1800 },
        { nullptr, "processor\t: 0\nBogoMIPS\t: 48.00\n", -1 },
        { nullptr, nullptr, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        QTemporaryDir root;
        const RootGuard guard(root.path());
        if (c.maxKHz)
            writeFile(root.path(), kMaxFrequency, c.maxKHz);
        if (c.cpuinfo)
            writeFile(root.path(), kCpuinfo, c.cpuinfo);
        EXPECT_EQ(_PMSystemInfo::cpuspeed(), c.expected);
        // The report prints the same number, including -1 when no speed was found.
        EXPECT_TRUE(_PMSystemInfo::systemInfoText().contains(QStringLiteral("CPU Speed (MHz): %1\n").arg(c.expected)));
    }
}

// Files of /proc tell no size; they are read to their end all the same.
TEST(PMSystemInfo, TheMachinesOwnCpuinfoIsRead)
{
    // No guard is set here, so the class reads the real file. The test scans that file by itself
    // first, to know what may be expected on this machine.
    std::ifstream cpuinfo("/proc/cpuinfo");
    bool hasSpeed = false, hasName = false;
    for (std::string line; std::getline(cpuinfo, line);) {
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        hasSpeed = hasSpeed || line.rfind("cpu MHz", 0) == 0;
        hasName = hasName || line.rfind("model name", 0) == 0;
    }
    // Some architectures list neither field, and then there is nothing to compare. With just one
    // of them present, that half is still checked.
    if (!hasSpeed && !hasName)
        GTEST_SKIP() << "this machine's /proc/cpuinfo names neither speed nor model";
    if (hasSpeed) {
        EXPECT_GT(_PMSystemInfo::cpuspeed(), 0);
    }
    if (hasName) {
        // A result equal to the architecture would mean the model name in the file had not been
        // used.
        EXPECT_NE(_PMSystemInfo::cputype(), _PMSystemInfo::architecture());
    }
}
