#include "LWSharingServices.h"

#include "PMStringAdditions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeData>
#include <QStyle>

namespace {

LWSharingServices::URLOpener& urlOpener()
{
    static LWSharingServices::URLOpener opener;
    return opener;
}

LWSharingServices::FileRevealer& fileRevealer()
{
    static LWSharingServices::FileRevealer revealer;
    return revealer;
}

bool openURL(const QUrl& url)
{
    if (const LWSharingServices::URLOpener& opener = urlOpener())
        return opener(url);
    return QDesktopServices::openUrl(url);
}

// The freedesktop file manager interface; without it, the first file's folder is opened.
bool revealFiles(const QList<QUrl>& files)
{
    if (const LWSharingServices::FileRevealer& revealer = fileRevealer())
        return revealer(files);
    QStringList uris;
    for (const QUrl& file : files)
        uris << QString::fromUtf8(file.toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << uris << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return openURL(QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).absolutePath()));
}

bool mailFiles(const QList<QUrl>& files)
{
    QStringList names;
    QStringList paths;
    for (const QUrl& file : files) {
        names << file.fileName();
        paths << file.toLocalFile();
    }
    const QString subject = names.join(QStringLiteral(", "));
    const QString body = QObject::tr("Attach the deck from here: %1").arg(paths.join(QStringLiteral(", ")));
    return openURL(QUrl(QStringLiteral("mailto:?subject=%1&body=%2")
                            .arg(pmStringByEncodingAsUrlParameterValue(subject),
                                pmStringByEncodingAsUrlParameterValue(body)),
        QUrl::StrictMode));
}

bool copyFiles(const QList<QUrl>& files)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    data->setUrls(files);
    QByteArray gnome = "copy";
    for (const QUrl& file : files)
        gnome += '\n' + file.toEncoded();
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    clipboard->setMimeData(data);
    return true;
}

QIcon themeIcon(const char* name, QStyle::StandardPixmap fallback)
{
    const QStyle* style = QApplication::style();
    return QIcon::fromTheme(QLatin1String(name), style ? style->standardIcon(fallback) : QIcon());
}

} // namespace

QList<LWSharingService> LWSharingServices::sharingServicesForItems(const QList<QUrl>& items)
{
    if (items.isEmpty() || !std::all_of(items.cbegin(), items.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        return {};
    return {
        { QObject::tr("Email"), themeIcon("mail-send", QStyle::SP_DialogYesButton), &mailFiles },
        { QObject::tr("Show in File Manager"), themeIcon("system-file-manager", QStyle::SP_DirOpenIcon), &revealFiles },
        { QObject::tr("Copy File"), themeIcon("edit-copy", QStyle::SP_FileIcon), &copyFiles },
    };
}

QList<QAction*> LWSharingServices::lwMenuItemsForSharingItems(
    const std::optional<QList<QUrl>>& items, QObject* parent)
{
    QList<QAction*> actions;
    if (!items)
        return actions;
    for (const LWSharingService& service : sharingServicesForItems(*items)) {
        auto* action = new QAction(service.image, service.title, parent);
        action->setData(QVariant::fromValue(LWSharingMenuItemObject { service, *items }));
        QObject::connect(action, &QAction::triggered, action, [action] { lwCallSharingService(action); });
        actions << action;
    }
    return actions;
}

bool LWSharingServices::lwCallSharingService(const QAction* sender)
{
    if (!sender || !sender->data().canConvert<LWSharingMenuItemObject>())
        return false;
    const LWSharingMenuItemObject object = sender->data().value<LWSharingMenuItemObject>();
    return object.service.perform && object.service.perform(object.items);
}

LWSharingServices::URLOpener LWSharingServices::setURLOpener(URLOpener opener)
{
    return std::exchange(urlOpener(), std::move(opener));
}

LWSharingServices::FileRevealer LWSharingServices::setFileRevealer(FileRevealer revealer)
{
    return std::exchange(fileRevealer(), std::move(revealer));
}
