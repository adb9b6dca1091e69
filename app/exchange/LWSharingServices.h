#pragma once
// LWSharingServices: what the send-a-copy menu offers for files, on a desktop that has no sharing
// services of its own: e-mail (a mailto: link naming the file, since such links carry no attachment),
// "Show in File Manager" (the file manager's ShowItems call over D-Bus, else the folder opened) and
// "Copy File" (the file's URL on the clipboard as a file to paste).
//
// lwMenuItemsForSharingItems makes one menu action per service for the items (absent items: none);
// each action carries its service and the items as its data (LWSharingMenuItemObject), and triggering
// it performs the service with the items (lwCallSharingService). Where the desktop
// is reached (opening URLs, the D-Bus call) goes through setURLOpener / setFileRevealer for tests.
// Main thread only.

#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>

class QAction;
class QObject;

struct LWSharingService {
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
