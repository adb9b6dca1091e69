#include "RVObject.h"

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <limits>

namespace rv {

const PropertyInfo* ClassInfo::declaredProperty(const QString& propertyName) const
{
    for (const PropertyInfo& property : declaredHere) {
        if (property.name == propertyName)
            return &property;
    }
    return nullptr;
}

bool PropertyInfo::set(Object& object, Value&& value) const
{
    return std::visit(
        [&](auto& held) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(held)>, std::monostate>)
                return false;
            else
                return setDecoded(object, held);
        },
        static_cast<Value::variant&>(value));
}

std::optional<qint64> recordSecondsFromDate(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Round towards minus infinity: -0.5 s is second -1, as the writer of every build floors.
    qint64 seconds = msecs / 1000;
    if (msecs % 1000 < 0)
        --seconds;
    return seconds;
}

QDateTime dateFromRecordSeconds(qint64 seconds)
{
    // QDateTime counts milliseconds in 64 bits; seconds beyond that range are clamped, never refused,
    // so a file with an odd date still opens.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max() / 1000;
    constexpr qint64 kMin = std::numeric_limits<qint64>::min() / 1000;
    const qint64 clamped = std::clamp(seconds, kMin, kMax);
    return QDateTime::fromMSecsSinceEpoch(clamped * 1000, Qt::UTC);
}

QString typeName(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString result = QString::fromUtf8(status == 0 && name ? name : type.name());
    std::free(name);
    return result;
}

} // namespace rv
