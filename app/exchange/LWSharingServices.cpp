/*
 * Builds the list of things that can be done with local files and carries out the one chosen. A
 * menu action holds a copy of its service and files; triggering it reads them back and calls the
 * service's function. Those functions reach the desktop through three replaceable hooks, for
 * opening URLs, showing files and running programs, and an empty hook means the real desktop.
 * Mailing runs in the background and falls back to a mailto: link when its command fails. The
 * hooks are shared by the whole process, so a replacement stays in force until it is set back.
 */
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
#include <QProcess>
#include <memory>
#include <QStyle>

namespace {

// The hook lives in a function-local static, made at first use, and is returned by reference so
// that setURLOpener can swap it in place. The other two hooks work the same way.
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
    // A replaced revealer decides alone: its false result is returned as it is, without trying the
    // folder.
    if (const LWSharingServices::FileRevealer& revealer = fileRevealer())
        return revealer(files);
    QStringList uris;
    for (const QUrl& file : files)
        uris << QString::fromUtf8(file.toEncoded());
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    // ShowItems takes the list of URIs and a startup identifier; the empty string means there is
    // none.
    call << uris << QString();
    // The call holds up the calling thread until the file manager answers, for 5000 ms at most. An
    // error or a timeout gives a reply of another type and leads to the folder instead.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // Needs at least one file, since first() has no value for an empty list;
    // sharingServicesForItems offers nothing for one. For "/tmp/a/x.deck" the folder "/tmp/a" is
    // opened.
    return openURL(QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).absolutePath()));
}

LWSharingServices::ProcessRunner& processRunner()
{
    static LWSharingServices::ProcessRunner runner;
    return runner;
}

// Returns at once and reports the exit code later through `finished`, which may be empty.
void runProcess(const QString& program, const QStringList& arguments, std::function<void(int)> finished)
{
    if (const LWSharingServices::ProcessRunner& runner = processRunner()) {
        runner(program, arguments, std::move(finished));
        return;
    }
    // The application owns the process, so it can outlast this call. It is removed with
    // deleteLater because `finish` runs inside one of its own signals.
    auto* process = new QProcess(QCoreApplication::instance());
    // Both signal handlers hold a copy of `finish`, so the callback sits in one shared place. The
    // first to run empties it, and a second report finds nothing to call.
    auto done = std::make_shared<std::function<void(int)>>(std::move(finished));
    const auto finish = [process, done](int code) {
        if (*done)
            std::exchange(*done, {})(code);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit ? code : -1);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A program that could not start emits no finished signal, so it is reported here. A crash
        // does emit finished, with CrashExit, and becomes -1 there; handling it here too would be
        // a duplicate.
        if (error == QProcess::FailedToStart)
            finish(-1);
    });
    // The mail program may stay open long after; its output is not ours to read.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(program, arguments);
}

// True means that the mailing was begun, not that it worked: the exit code arrives after this has
// returned.
bool mailFiles(const QList<QUrl>& files)
{
    LWSharingServices::mailFilesAsAttachments(files, {});
    return true;
}

bool mailFilesAsLink(const QList<QUrl>& files)
{
    QStringList names;
    QStringList paths;
    for (const QUrl& file : files) {
        names << file.fileName();
        paths << file.toLocalFile();
    }
    const QString subject = names.join(QStringLiteral(", "));
    const QString body = QObject::tr("Attach the deck from here: %1").arg(paths.join(QStringLiteral(", ")));
    // Both values go into one arg() call. With two calls in a row, the second would take part of
    // the first value for a place marker: an encoded "+" is "%2B", which contains "%2".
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
    // The clipboard takes ownership of the data in setMimeData, so it is not deleted here.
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

QList<LWSharingService> LWSharingServices::fileSharingServices()
{
    using Kind = LWSharingService::Kind;
    return {
        { Kind::Mail, QObject::tr("Email"), themeIcon("mail-send", QStyle::SP_DialogYesButton), &mailFiles },
        { Kind::Reveal, QObject::tr("Show in File Manager"), themeIcon("system-file-manager", QStyle::SP_DirOpenIcon),
            &revealFiles },
        { Kind::CopyFile, QObject::tr("Copy File"), themeIcon("edit-copy", QStyle::SP_FileIcon), &copyFiles },
    };
}

QList<LWSharingService> LWSharingServices::sharingServicesForItems(const QList<QUrl>& items)
{
    // A single item that is not a local file empties the whole menu, because the services work
    // with local paths.
    if (items.isEmpty() || !std::all_of(items.cbegin(), items.cend(), [](const QUrl& url) { return url.isLocalFile(); }))
        return {};
    return fileSharingServices();
}

void LWSharingServices::mailFilesAsAttachments(const QList<QUrl>& files, std::function<void(bool handedOver)> handedOver)
{
    QStringList names;
    QStringList arguments;
    for (const QUrl& file : files)
        names << file.fileName();
    arguments << QStringLiteral("--subject") << names.join(QStringLiteral(", "));
    for (const QUrl& file : files)
        arguments << QStringLiteral("--attach") << file.toLocalFile();
    // The command ends after this method has returned, so the lambda keeps its own copy of the
    // files for the fallback. On failure the mailto: link is opened before the caller hears false.
    runProcess(QStringLiteral("xdg-email"), arguments, [files, handedOver = std::move(handedOver)](int exitCode) {
        const bool attached = exitCode == 0;
        if (!attached)
            mailFilesAsLink(files);
        if (handedOver)
            handedOver(attached);
    });
}

LWSharingServices::ProcessRunner LWSharingServices::setProcessRunner(ProcessRunner runner)
{
    return std::exchange(processRunner(), std::move(runner));
}

QList<QAction*> LWSharingServices::lwMenuItemsForSharingItems(
    const std::optional<QList<QUrl>>& items, QObject* parent)
{
    QList<QAction*> actions;
    if (!items)
        return actions;
    for (const LWSharingService& service : sharingServicesForItems(*items)) {
        auto* action = new QAction(service.image, service.title, parent);
        // The action carries copies, so it still works after the caller's list is gone.
        action->setData(QVariant::fromValue(LWSharingMenuItemObject { service, *items }));
        QObject::connect(action, &QAction::triggered, action, [action] { lwCallSharingService(action); });
        actions << action;
    }
    return actions;
}

bool LWSharingServices::lwCallSharingService(const QAction* sender)
{
    // An action without the expected data is refused before its value is read; a service with an
    // empty function also gives false below.
    if (!sender || !sender->data().canConvert<LWSharingMenuItemObject>())
        return false;
    const LWSharingMenuItemObject object = sender->data().value<LWSharingMenuItemObject>();
    return object.service.perform && object.service.perform(object.items);
}

LWSharingServices::URLOpener LWSharingServices::setURLOpener(URLOpener opener)
{
    // The previous hook is handed back so that a test can restore it afterwards.
    return std::exchange(urlOpener(), std::move(opener));
}

LWSharingServices::FileRevealer LWSharingServices::setFileRevealer(FileRevealer revealer)
{
    return std::exchange(fileRevealer(), std::move(revealer));
}
