/*
 * Talks to the desktop over the session bus, with a plain Qt route beside it. Revealing a file is
 * a blocking call that falls back to opening the folder. Capturing screens is synchronous except
 * on Wayland, where a PortalResponse object waits for the portal's signal, hands the images to the
 * callback once and then deletes itself.
 */
#include "PMDesktopFiles.h"

#include "SystemLog.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QUrl>
#include <QUuid>

namespace {

// Receives the portal's answer to one screenshot request.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    // Created without a parent: the object owns itself and lives until finish runs.
    explicit PortalResponse(std::function<void(const QList<QImage>&)> done)
        : m_done(std::move(done))
    {
    }

public slots:
    // Code 0 is the portal's success answer. An image file that cannot be read still gives a list
    // of one null image, while a refusal gives an empty list.
    void response(uint code, const QVariantMap& results)
    {
        QList<QImage> images;
        const QUrl uri(results.value(QStringLiteral("uri")).toString());
        if (code == 0 && uri.isLocalFile()) {
            QImage image(uri.toLocalFile());
            images << image;
        } else {
            systemLogLine(QStringLiteral("The desktop took no screenshot (answer %1).").arg(code));
        }
        finish(images);
    }

    void finish(const QList<QImage>& images)
    {
        // The callback is moved out before it is called, so a second finish, say a call error
        // after a response, cannot run it again.
        if (m_done)
            std::exchange(m_done, {})(images);
        deleteLater();
    }

private:
    std::function<void(const QList<QImage>&)> m_done;
};

void captureThroughPortal(std::function<void(const QList<QImage>&)> done)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        done({});
        return;
    }
    auto* receiver = new PortalResponse(std::move(done));
    // The portal builds the request's object path from the caller's bus name and this token, so
    // both must be known beforehand. The Id128 form has no dashes, which object paths do not
    // allow. A bus name ":1.42" becomes "1_42" in the path.
    const QString token = QStringLiteral("lernwick%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    // Subscribed before the call is sent; otherwise a quick answer could arrive while nobody
    // listens and the callback would never run.
    bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), requestPath,
        QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), receiver,
        SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.freedesktop.portal.Screenshot"),
        QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap { { QStringLiteral("handle_token"), token }, { QStringLiteral("interactive"), false } };
    // A successful reply only acknowledges the request, and the picture comes later with the
    // Response signal. So only an error finishes the receiver here. The watcher is the receiver's
    // child and cannot outlive it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), receiver);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, receiver, [receiver](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        if (w->isError()) {
            systemLogLine(QStringLiteral("No screenshot service on this desktop: %1").arg(w->error().message()));
            receiver->finish({});
        }
    });
}

} // namespace

void pmRevealInFileManager(const QString& path)
{
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << QStringList { url.toString() } << QString();
        // Blocks the calling thread for up to 3 seconds. An error reply or a timeout falls through
        // to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void pmCaptureScreens(std::function<void(const QList<QImage>& images)> done)
{
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        captureThroughPortal(std::move(done));
        return;
    }
    QList<QImage> images;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Takes at most 32 screens. On this path the callback runs before the function returns, so
    // callers must cope with both immediate and later delivery.
    for (qsizetype i = 0; i < screens.size() && i < 32; ++i)
        images << screens.at(i)->grabWindow(0).toImage();
    done(images);
}

#include "PMDesktopFiles.moc"
