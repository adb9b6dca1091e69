#include "BenchMetrics.h"

#include <algorithm>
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

struct Metric {
    std::string name;
    double value = 0;
    // The single rounds, in the order measured; empty for a figure measured once.
    std::vector<double> rounds;
};

// Few entries, so a list keeps the report order without a second index.
std::vector<Metric>& metrics()
{
    static std::vector<Metric> list;
    return list;
}

void store(const std::string& name, double value, std::vector<double> rounds)
{
    const std::lock_guard lock(metricsMutex());
    for (Metric& existing : metrics()) {
        if (existing.name == name) {
            existing.value = value;
            existing.rounds = std::move(rounds);
            return;
        }
    }
    metrics().push_back({ name, value, std::move(rounds) });
}

} // namespace

void benchReportMetric(const std::string& name, double value)
{
    store(name, value, {});
}

void benchReportRounds(const std::string& name, std::vector<double> rounds)
{
    if (rounds.empty())
        return;
    std::vector<double> sorted = rounds;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    const double median = sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    store(name, median, std::move(rounds));
}

void benchPrintMetrics(std::ostream& out)
{
    const std::lock_guard lock(metricsMutex());
    // The Qt application sets the user's C locale; the figures are read by scripts, so keep them neutral.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::setprecision(10);
    for (const Metric& metric : metrics()) {
        if (!metric.rounds.empty()) {
            text << "# " << metric.name << " rounds:";
            for (const double round : metric.rounds)
                text << ' ' << round;
            text << '\n';
        }
        text << "METRIC " << metric.name << ' ' << metric.value << '\n';
    }
    out << text.str() << std::flush;
    metrics().clear();
}
