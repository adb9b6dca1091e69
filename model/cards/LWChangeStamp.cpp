#include "LWChangeStamp.h"

#include <atomic>

quint64 lwNextChangeStamp()
{
    static std::atomic<quint64> last { 0 };
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}
