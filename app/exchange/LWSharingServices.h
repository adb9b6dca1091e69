#pragma once
// LWSharingServices: what the send-a-copy menu offers for files, on a desktop that has no sharing
// services of its own: e-mail (the desktop's mail program with the files attached, through
// `xdg-email --attach`; where that fails, a mailto: link naming the files, since such links carry no
// attachment), "Show in File Manager" (the file manager's ShowItems call over D-Bus, else the folder
// opened) and "Copy File" (the file's URL on the clipboard as a file to paste).
//
// Programs are started with an argument list, never through a shell (a file name is never read as
// a command), by the process runner, which tests replace (setProcessRunner).
//
// lwMenuItemsForSharingItems makes one menu action per service for the items (absent items: none);
// each action carries its service and the items as its data (LWSharingMenuItemObject), and triggering
// it performs the service with the items (lwCallSharingService). Where the desktop
// is reached (opening URLs, the D-Bus call) goes through setURLOpener / setFileRevealer for tests.
// Main thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>

class QAction;
class QObject;

struct LWSharingService {
    enum class Kind { Mail, Reveal, CopyFile };
    Kind kind = Kind::Mail;
    QString title;
    QIcon image;
    std::function<bool(const QList<QUrl>& items)> perform;
};

// What a sharing menu action carries: the service, then the items to share.
struct LWSharingMenuItemObject {
    LWSharingService service;
    QList<QUrl> items;
};
Q_DECLARE_METATYPE(LWSharingMenuItemObject)

class LWSharingServices {
public:
    // The services that can take the items: all of them for local files, none otherwise.
    static QList<LWSharingService> sharingServicesForItems(const QList<QUrl>& items);
    // The services for local files, whichever they are (a menu offers them before the file exists).
    static QList<LWSharingService> fileSharingServices();

    // Mails the local files as attachments: `xdg-email --subject <names> --attach <file>...`.
    // `handedOver` runs once on the main thread: true when the mail program took the files (the
    // command ended successfully; the files must stay readable a while longer, since mail programs
    // may read them only when the mail is sent), false when it could not be run or failed, in which
    // case the mailto: link naming the files was opened instead.
    static void mailFilesAsAttachments(const QList<QUrl>& files, std::function<void(bool handedOver)> handedOver);

    // Starts `program` with `arguments` and calls `finished` once on the main thread with its exit
    // code, or -1 when it could not be started or crashed.
    using ProcessRunner = std::function<void(
        const QString& program, const QStringList& arguments, std::function<void(int exitCode)> finished)>;
    // Replaces how programs are run (empty: QProcess); the previous runner is returned.
    static ProcessRunner setProcessRunner(ProcessRunner runner);

    // One action per service, in order: the service's title and image, no shortcut; the action holds
    // the service and the items. Absent items give no actions. The actions' parent is `parent`.
    static QList<QAction*> lwMenuItemsForSharingItems(const std::optional<QList<QUrl>>& items, QObject* parent);
    // Performs the service of a sharing menu action with its items; false when the action carries
    // none or the service fails.
    static bool lwCallSharingService(const QAction* sender);

    using URLOpener = std::function<bool(const QUrl&)>;
    using FileRevealer = std::function<bool(const QList<QUrl>& files)>;
    // Replace how URLs are opened and files shown (empty: the desktop's); the previous one is returned.
    static URLOpener setURLOpener(URLOpener opener);
    static FileRevealer setFileRevealer(FileRevealer revealer);
};
