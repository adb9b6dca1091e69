#include "BenchMetrics.h"

#include <iomanip>
#include <locale>
#include <mutex>
#include <ostream>
#include <sstream>
#include <utility>
#include <vector>

namespace {

std::mutex& metricsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Few entries, so a list keeps the report order without a second index.
std::vector<std::pair<std::string, double>>& metrics()
{
    static std::vector<std::pair<std::string, double>> list;
    return list;
}

} // namespace

void benchReportMetric(const std::string& name, double value)
{
    const std::lock_guard lock(metricsMutex());
    for (auto& [existing, stored] : metrics()) {
        if (existing == name) {
            stored = value;
            return;
        }
    }
    metrics().emplace_back(name, value);
}

void benchPrintMetrics(std::ostream& out)
{
    const std::lock_guard lock(metricsMutex());
    // The Qt application sets the user's C locale; the figures are read by scripts, so keep them neutral.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(10);
    for (const auto& [name, value] : metrics())
        text << "METRIC " << name << ' ' << value << '\n';
    out << text.str() << std::flush;
    metrics().clear();
}
