/*
 * Follows NetworkManager's D-Bus objects from the primary connection to its access point and reads
 * the network name there. Each step supplies the path for the next, and the first one without a
 * usable answer ends the search with no name.
 */
#include "LWWifiNetworkName.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");

std::optional<QVariant> property(const QString& path, const QString& interface, const QString& name)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << name;
    // Blocks the calling thread for up to 500 ms; a full lookup makes four such calls, so it can
    // take 2 s.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get returns its value wrapped in a D-Bus variant; callers receive the inner value.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString objectPath(const std::optional<QVariant>& value)
{
    return value ? value->value<QDBusObjectPath>().path() : QString();
}

} // namespace

std::optional<QString> LWWifiNetworkName()
{
    const QString primary = objectPath(
        property(QStringLiteral("/org/freedesktop/NetworkManager"), kService, QStringLiteral("PrimaryConnection")));
    // Empty means that the call failed; "/" is NetworkManager's path for no object.
    if (primary.isEmpty() || primary == QLatin1String("/"))
        return std::nullopt;
    const QString active = kService + QStringLiteral(".Connection.Active");
    const std::optional<QVariant> type = property(primary, active, QStringLiteral("Type"));
    if (!type || type->toString() != QLatin1String("802-11-wireless"))
        return std::nullopt;
    const QString accessPoint = objectPath(property(primary, active, QStringLiteral("SpecificObject")));
    if (accessPoint.isEmpty() || accessPoint == QLatin1String("/"))
        return std::nullopt;
    const std::optional<QVariant> ssid
        = property(accessPoint, kService + QStringLiteral(".AccessPoint"), QStringLiteral("Ssid"));
    if (!ssid)
        return std::nullopt;
    // An SSID is raw bytes, read here as UTF-8; one made only of spaces counts as no name.
    const QString name = QString::fromUtf8(ssid->toByteArray()).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}
