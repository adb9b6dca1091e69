/*
 * Keeps the settings of one document on top of defaults shared by the whole process. Setters drop
 * a value that equals the registered default and store it otherwise; getters look at the
 * document's own value first and then at the default. Booleans and numbers pass through one common
 * form for comparing and reading, so a setting stored as one kind can be read as the other. A
 * mutex guards the shared defaults, while a document's own settings have no lock.
 */
#include "LWCUserDocumentSettings.h"

#include <cmath>
#include <limits>
#include <mutex>

const QString kLWCUserWantsShuffledCardsUserSettingKey = QStringLiteral("LWShuffleCards");

namespace {

struct DefaultsRegistry {
    std::mutex mutex;
    LWCUserDocumentSettingsDictionary defaults;
};

// Created on first use and never destroyed, so late users during shutdown still find it.
DefaultsRegistry& registry()
{
    static DefaultsRegistry* instance = new DefaultsRegistry;
    return *instance;
}

// Returns a copy, so the caller holds no reference into the defaults after the lock is gone. It
// takes the lock itself and must not be called by code that already holds it, since std::mutex is
// not recursive.
std::optional<LWCUserDocumentSettingValue> registeredDefault(const QString& key)
{
    DefaultsRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto it = r.defaults.constFind(key);
    if (it == r.defaults.constEnd())
        return std::nullopt;
    return *it;
}

// A number of either kind as exact parts: integers stay integers, so 2^62 + 1 and 2^62 do not compare
// equal through a lossy conversion to double.
struct Number {
    bool isInteger = false;
    qint64 integer = 0;
    double real = 0;
};

std::optional<Number> numberOf(const LWCUserDocumentSettingValue& value)
{
    // A boolean counts as the integer 1 or 0, so true equals a default of 1 and is not stored
    // beside it.
    if (const bool* b = std::get_if<bool>(&value))
        return Number { true, *b ? 1 : 0, 0 };
    if (const qint64* i = std::get_if<qint64>(&value))
        return Number { true, *i, 0 };
    if (const double* d = std::get_if<double>(&value))
        return Number { false, 0, *d };
    return std::nullopt;
}

// 3 equals 3.0 but not 3.5. The range test comes first because converting a double outside the
// range is undefined; NaN fails it too, as no comparison with NaN is true.
bool integerEqualsReal(qint64 integer, double real)
{
    // Only a whole double inside the 64-bit range can equal an integer; the bounds are exact powers of two.
    if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0) || std::trunc(real) != real)
        return false;
    return qint64(real) == integer;
}

bool numbersEqual(const Number& a, const Number& b)
{
    if (a.isInteger && b.isInteger)
        return a.integer == b.integer;
    if (!a.isInteger && !b.isInteger)
        return a.real == b.real;
    return a.isInteger ? integerEqualsReal(a.integer, b.real) : integerEqualsReal(b.integer, a.real);
}

} // namespace

// Merges into what is there: a key registered again takes the new value, and other keys keep
// theirs.
void LWCUserDocumentSettings::registerDefaultSettings(const LWCUserDocumentSettingsDictionary& defaults)
{
    DefaultsRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        r.defaults.insert(it.key(), it.value());
}

LWCUserDocumentSettings LWCUserDocumentSettings::_defaultUserDocumentSettings()
{
    DefaultsRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    LWCUserDocumentSettings snapshot;
    // The defaults become the snapshot's own values, so later registrations do not change them.
    snapshot.m_settings = r.defaults;
    return snapshot;
}

bool LWCUserDocumentSettings::isEqualSettingValue(
    const LWCUserDocumentSettingValue& a, const LWCUserDocumentSettingValue& b)
{
    const std::optional<Number> numberA = numberOf(a);
    const std::optional<Number> numberB = numberOf(b);
    // A number never equals a text or a date: when just one side is a number, the answer is false,
    // with no attempt to parse the other.
    if (numberA || numberB)
        return numberA && numberB && numbersEqual(*numberA, *numberB);
    if (const QString* textA = std::get_if<QString>(&a)) {
        const QString* textB = std::get_if<QString>(&b);
        return textB && *textA == *textB;
    }
    const QDateTime* dateA = std::get_if<QDateTime>(&a);
    const QDateTime* dateB = std::get_if<QDateTime>(&b);
    // Dates are equal when they name the same millisecond, even if their time zones differ.
    return dateA && dateB && dateA->toMSecsSinceEpoch() == dateB->toMSecsSinceEpoch();
}

std::optional<qint64> LWCUserDocumentSettings::integerOfSettingValue(const LWCUserDocumentSettingValue& value)
{
    const std::optional<Number> number = numberOf(value);
    if (!number)
        return std::nullopt;
    if (number->isInteger)
        return number->integer;
    // Saturate instead of overflowing the conversion.
    if (std::isnan(number->real))
        return 0;
    // The bound is 2^63, one more than the largest qint64, so the bound itself must saturate as
    // well.
    if (number->real >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (number->real < -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return qint64(number->real);
}

// With a default of 20, setting 20 removes the document's own value, and the key follows the
// default again, even if another is registered later. Setting 21 stores it. Without a default the
// value is always stored.
void LWCUserDocumentSettings::storeOrRemove(const QString& key, LWCUserDocumentSettingValue value)
{
    const std::optional<LWCUserDocumentSettingValue> fallback = registeredDefault(key);
    if (fallback && isEqualSettingValue(*fallback, value))
        m_settings.remove(key);
    else
        m_settings.insert(key, std::move(value));
}

void LWCUserDocumentSettings::setStringSetting(const std::optional<QString>& value, const QString& key)
{
    // Page script can hand over null for any key; an absent value is never stored.
    if (!value) {
        m_settings.remove(key);
        return;
    }
    storeOrRemove(key, *value);
}

void LWCUserDocumentSettings::setDateSetting(const std::optional<QDateTime>& value, const QString& key)
{
    // An invalid date is treated like a missing one, so it cannot hide the default.
    if (!value || !value->isValid()) {
        m_settings.remove(key);
        return;
    }
    storeOrRemove(key, *value);
}

void LWCUserDocumentSettings::setBoolSetting(bool value, const QString& key)
{
    storeOrRemove(key, value);
}

void LWCUserDocumentSettings::setIntegerSetting(qint64 value, const QString& key)
{
    storeOrRemove(key, value);
}

// The document's own value wins whatever its type. The typed getters build on this: a number
// stored under a key hides a text default, and stringSettingForKey() then returns nothing.
std::optional<LWCUserDocumentSettingValue> LWCUserDocumentSettings::effectiveValue(const QString& key) const
{
    const auto it = m_settings.constFind(key);
    if (it != m_settings.constEnd())
        return *it;
    return registeredDefault(key);
}

std::optional<QString> LWCUserDocumentSettings::stringSettingForKey(const QString& key) const
{
    const std::optional<LWCUserDocumentSettingValue> value = effectiveValue(key);
    if (const QString* text = value ? std::get_if<QString>(&*value) : nullptr)
        return *text;
    return std::nullopt;
}

std::optional<QDateTime> LWCUserDocumentSettings::dateSettingForKey(const QString& key) const
{
    const std::optional<LWCUserDocumentSettingValue> value = effectiveValue(key);
    if (const QDateTime* date = value ? std::get_if<QDateTime>(&*value) : nullptr)
        return *date;
    return std::nullopt;
}

bool LWCUserDocumentSettings::boolSettingForKey(const QString& key) const
{
    const std::optional<LWCUserDocumentSettingValue> value = effectiveValue(key);
    const std::optional<Number> number = value ? numberOf(*value) : std::nullopt;
    if (!number)
        return false;
    // Tests the real value itself: 0.5 is true here, although integerSettingForKey() gives 0 for
    // it.
    return number->isInteger ? number->integer != 0 : number->real != 0;
}

qint64 LWCUserDocumentSettings::integerSettingForKey(const QString& key) const
{
    const std::optional<LWCUserDocumentSettingValue> value = effectiveValue(key);
    return value ? integerOfSettingValue(*value).value_or(0) : 0;
}

bool LWCUserDocumentSettings::hasValueForSetting(const QString& key) const
{
    return effectiveValue(key).has_value();
}

// Visits the document's own values and not the defaults it falls back on. The block must not
// change these settings, since that could invalidate the iterator; setting stop ends the walk
// after the current entry.
void LWCUserDocumentSettings::enumerateSettingKeysAndSettingValuesUsingBlock(
    const std::function<void(const QString& key, const LWCUserDocumentSettingValue& value, bool& stop)>& block) const
{
    bool stop = false;
    for (auto it = m_settings.constBegin(); it != m_settings.constEnd() && !stop; ++it)
        block(it.key(), it.value(), stop);
}
