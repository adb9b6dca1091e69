/*
 * Keeps settings in two maps, registered defaults held in memory and persistent values backed by a
 * JSON file, and looks in the persistent one first. The file is read once, on the first access
 * that needs it, and rewritten whole by each change. One mutex guards both maps, and the functions
 * ending in Locked expect the caller to hold it. The typed getters fetch a QVariant through
 * objectForKey() and then decide by its stored type. Change signals go out after the mutex is
 * released.
 */
#include "UserDefaults.h"

#include "BundleInfo.h"
#include "SystemLog.h"
#include "TextNumbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Typed JSON: values JSON cannot tell apart are wrapped in a one-member object.
const QString kDateTag = QStringLiteral("$date");
const QString kDataTag = QStringLiteral("$data");
const QString kDoubleTag = QStringLiteral("$double");
const QString kMapTag = QStringLiteral("$map");

// Works recursively, so list elements and map values are tagged individually. The double 2.0 is
// written as {"$double": 2} and so returns as a double, while the integer 2 is written bare.
QJsonValue toJson(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject{{kDoubleTag, v.toDouble()}};
    case QMetaType::QDateTime:
        // UTC keeps the instant the same if the user's time zone changes between writing and
        // reading.
        return QJsonObject{{kDateTag, v.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QByteArray:
        return QJsonObject{{kDataTag, QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QStringList:
    // A string list is written as a plain array and therefore comes back as a QVariantList.
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(toJson(e));
        return a;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            o.insert(it.key(), toJson(it.value()));
        // The wrapper keeps a caller's own map apart from the tags: a map whose single key is
        // "$date" would otherwise be read back as a date.
        return QJsonObject{{kMapTag, o}};
    }
    default:
        return v.toString();
    }
}

// Reverses toJson(). JSON null and objects without a known tag give an invalid QVariant, which
// loadLocked() leaves out at the top level.
QVariant fromJson(const QJsonValue& j)
{
    switch (j.type()) {
    case QJsonValue::Bool:
        return j.toBool();
    case QJsonValue::Double: {
        // Our own writer wraps doubles; a bare number is an integer unless edited by hand.
        const double d = j.toDouble();
        // A hand-written 3.0 becomes the integer 3, while 2.5 stays a double. toInteger() returns
        // the exact stored integer where d may be rounded: 9007199254740993 is 9007199254740992 as
        // a double.
        if (d == double(qint64(d)))
            return QVariant::fromValue(j.toInteger(qint64(d)));
        return d;
    }
    case QJsonValue::String:
        return j.toString();
    case QJsonValue::Array: {
        QVariantList l;
        for (const QJsonValue& e : j.toArray())
            l.append(fromJson(e));
        return l;
    }
    case QJsonValue::Object: {
        const QJsonObject o = j.toObject();
        // A tag counts only as the sole member; an object with "$date" and a second key falls
        // through to the invalid result.
        if (o.size() == 1) {
            if (o.contains(kDoubleTag))
                return o.value(kDoubleTag).toDouble();
            if (o.contains(kDateTag))
                return QDateTime::fromString(o.value(kDateTag).toString(), Qt::ISODateWithMs);
            if (o.contains(kDataTag))
                return QByteArray::fromBase64(o.value(kDataTag).toString().toLatin1());
            if (o.contains(kMapTag)) {
                QVariantMap m;
                const QJsonObject inner = o.value(kMapTag).toObject();
                for (auto it = inner.begin(); it != inner.end(); ++it)
                    m.insert(it.key(), fromJson(it.value()));
                return m;
            }
        }
        return {};
    }
    default:
        return {};
    }
}

// The platform's reading of a text as a Boolean.
bool boolFromText(const QString& s)
{
    // After white space, one sign and any zeros, the first remaining character decides: "yes" and
    // " +007" are true, "no", "000" and "0.5" are false.
    qsizetype i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        ++i;
    while (i < s.size() && s.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= s.size())
        return false;
    const QChar c = s.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::standardFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/lernwick/") + BundleInfo::identifier() + QStringLiteral(".json");
}

UserDefaults& UserDefaults::standard()
{
    // Created on first use and never deleted, so it remains usable while other static objects are
    // destroyed at exit. Changes are saved as they are made, so no final flush is needed.
    static UserDefaults* instance = new UserDefaults(standardFilePath());
    return *instance;
}

// Adds to earlier registrations, replacing those with the same key. Nothing is written to the file
// and no signal is sent.
void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    std::lock_guard lock(m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

// Returns a copy, because another thread may change the maps as soon as the lock is released.
std::optional<QVariant> UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    auto it = m_persistent.constFind(key);
    if (it != m_persistent.cend())
        return *it;
    it = m_registered.constFind(key);
    if (it != m_registered.cend())
        return *it;
    return std::nullopt;
}

// A registered default does not count here, so this tells a stored value from a fallback.
bool UserDefaults::hasPersistentValue(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_persistent.contains(key);
}

bool UserDefaults::boolFromVariant(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return boolFromText(v.toString());
    // Doubles are tested before the integer route, which would round 0.3 to 0 and make it false.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return v.toDouble() != 0.0;
    if (v.canConvert<qint64>())
        return v.toLongLong() != 0;
    return false;
}

// Goes by the stored type and not by what could be converted: the text "12" is not a number here,
// a Boolean is.
bool UserDefaults::isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

qint64 UserDefaults::integerFromVariant(const QVariant& v)
{
    if (v.typeId() == QMetaType::QString)
        return integerValueOfText(v.toString());
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // NaN is the one value that differs from itself, and it has no integer to convert to.
        if (!(d == d))
            return 0;
        // The constant is 2^63, the first double above INT64_MAX. Casting a double outside the
        // range is undefined, so both ends are clamped first; the cast below then truncates
        // towards zero, -2.7 to -2.
        if (d >= 9.2233720368547758e18)
            return INT64_MAX;
        if (d <= -9.2233720368547758e18)
            return INT64_MIN;
        return qint64(d);
    }
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    // Lists, maps and other values without an integer form leave ok false and read as 0.
    const qint64 r = v.toLongLong(&ok);
    return ok ? r : 0;
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    return v ? boolFromVariant(*v) : false;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    return v ? integerFromVariant(*v) : 0;
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    if (!v)
        return 0.0;
    // QVariant's own conversion would turn "12abc" into 0; the shared text rule reads it as 12.
    if (v->typeId() == QMetaType::QString)
        return doubleValueOfText(v->toString());
    if (v->typeId() == QMetaType::Bool)
        return v->toBool() ? 1.0 : 0.0;
    return v->toDouble();
}

// Numbers and Booleans are given as text, but a missing key, data, dates and containers give
// nullopt, not an empty string.
std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    if (!v)
        return std::nullopt;
    switch (v->typeId()) {
    case QMetaType::QString:
        return v->toString();
    case QMetaType::Bool:
        return QString::number(v->toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough to get the same double back from the text; 0.1 becomes
        // "0.10000000000000001".
        return QString::number(v->toDouble(), 'g', 17);
    default:
        // canConvert alone is too generous: QVariant is willing to parse a byte array as a number,
        // so such types are excluded by name.
        if (v->canConvert<qint64>() && v->typeId() != QMetaType::QByteArray && v->typeId() != QMetaType::QDateTime
            && v->typeId() != QMetaType::QVariantList && v->typeId() != QMetaType::QVariantMap)
            return QString::number(v->toLongLong());
        return std::nullopt;
    }
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    // No conversion is tried: a date kept as text gives nullopt, unlike in the number getters,
    // which do read text.
    if (!v || v->typeId() != QMetaType::QDateTime)
        return std::nullopt;
    return v->toDateTime();
}

std::optional<QByteArray> UserDefaults::dataForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    if (!v || v->typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return v->toByteArray();
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    // A string list keeps its type until the file is next loaded and is a QVariantList after that,
    // so both are accepted.
    if (!v || (v->typeId() != QMetaType::QVariantList && v->typeId() != QMetaType::QStringList))
        return std::nullopt;
    return v->toList();
}

std::optional<QVariantMap> UserDefaults::dictionaryForKey(const QString& key) const
{
    const auto v = objectForKey(key);
    if (!v || v->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v->toMap();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    // An invalid QVariant means "no value", so setting one removes the key and lets a registered
    // default show again.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // Loading must come first: saving writes the whole map, so without it the file would be
        // left with this key alone.
        loadLocked();
        m_persistent.insert(key, value);
        saveLocked();
    }
    // Sent outside the locked block so that a directly connected slot can read or write settings
    // without running under the mutex.
    emit valueChanged(key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        loadLocked();
        // An absent key causes neither a write nor a signal, even when a registered default exists
        // for it.
        if (m_persistent.remove(key) == 0)
            return;
        saveLocked();
    }
    emit valueChanged(key);
}

QVariantMap UserDefaults::persistentDomain() const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return m_persistent;
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    QVariantMap all = m_registered;
    // Persistent values go in second and so replace registered ones, the same precedence as in
    // objectForKey().
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it)
        all.insert(it.key(), it.value());
    return all;
}

// The single list behind isSecretKey() and both WithoutSecrets functions. A new setting that holds
// a credential has to be added here, or those functions will include it.
const QStringList& UserDefaults::secretKeys()
{
    static const QStringList keys { kCramClientIdKey, kQuizletClientIdKey, kFacebookAppIdKey };
    return keys;
}

bool UserDefaults::isSecretKey(const QString& key)
{
    return secretKeys().contains(key);
}

namespace {
// Takes the map by value, so the keys are removed from a copy and the stored settings stay as they
// are.
QVariantMap withoutSecrets(QVariantMap values)
{
    for (const QString& key : UserDefaults::secretKeys())
        values.remove(key);
    return values;
}
} // namespace

QVariantMap UserDefaults::persistentDomainWithoutSecrets() const
{
    return withoutSecrets(persistentDomain());
}

QVariantMap UserDefaults::dictionaryRepresentationWithoutSecrets() const
{
    return withoutSecrets(dictionaryRepresentation());
}

void UserDefaults::loadLocked() const
{
    if (m_loaded)
        return;
    // Set before the early returns below, so a missing or unreadable file is not tried again on
    // every access; the persistent map then simply starts empty.
    m_loaded = true;
    QFile f(m_filePath);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    // A settings file has no business being large; refuse to load anything absurd.
    if (f.size() > 64 * 1024 * 1024) {
        systemLogLine(QStringLiteral("UserDefaults: ignoring oversized settings file ") + m_filePath);
        return;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject()) {
        systemLogLine(QStringLiteral("UserDefaults: cannot read ") + m_filePath + QStringLiteral(": ")
                      + err.errorString());
        return;
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QVariant v = fromJson(it.value());
        // An entry that cannot be decoded is left out, so its key falls back to the registered
        // default.
        if (v.isValid())
            m_persistent.insert(it.key(), v);
    }
}

bool UserDefaults::saveLocked() const
{
    QJsonObject o;
    for (auto it = m_persistent.cbegin(); it != m_persistent.cend(); ++it)
        o.insert(it.key(), toJson(it.value()));
    // On a first run the folder does not exist yet, and opening the file would fail.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes to a temporary file and renames it in commit(), so a failure at any earlier
    // point leaves the previous settings intact.
    QSaveFile f(m_filePath);
    if (!f.open(QIODevice::WriteOnly)) {
        systemLogLine(QStringLiteral("UserDefaults: cannot write ") + m_filePath);
        return false;
    }
    // The settings hold the services' client identifiers: the owner's alone. The new file replaces
    // the old one, so an older file's wider permissions go with it.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        systemLogLine(QStringLiteral("UserDefaults: cannot restrict the permissions of ") + m_filePath);
        f.cancelWriting();
        return false;
    }
    // Written only after the permissions are narrowed, so the contents never sit in a file others
    // can read. A failed write needs no check here because commit() reports it.
    f.write(QJsonDocument(o).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        systemLogLine(QStringLiteral("UserDefaults: cannot save ") + m_filePath);
        return false;
    }
    return true;
}
