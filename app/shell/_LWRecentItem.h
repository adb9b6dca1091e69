#pragma once
// _LWRecentItem: one recent deck of the welcome page: its file name as title, its folder path as
// subtitle, a cover picture when one could be made, and whether the file is still there (a deck that
// has gone is listed greyed out and cannot be opened).
//
// Subtitle: the path with every occurrence of the home prefix (the home folder followed by "/")
// removed and each "/" then shown as " ▸ ", so "~/Documents/x.flashcards" reads
// "Documents ▸ x.flashcards" and a path outside the home folder begins with " ▸ ".
//
// Plain values; itemsForPaths() runs on any thread (the thumbnail maker it is given must too).

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

struct _LWRecentItem {
    QString title;
    QString subTitle;
    std::optional<QImage> icon;
    QUrl fileURL;
    bool fileExists = false;

    // Makes a picture of the file at `path` at `size` (device-independent pixels), or nothing.
    using ThumbnailMaker = std::function<std::optional<QImage>(const QString& path, const QSize& size)>;

    // " ▸ " (a blank, U+25B8, a blank).
    static QString pathSeparatorText();
    // QDir::homePath() followed by "/".
    static QString homePrefix();
    static QString subTitleForPath(const QString& path, const QString& homePrefix);
    // One item per path, in order, missing files included. Without a maker no item has an icon.
    static QList<_LWRecentItem> itemsForPaths(
        const QStringList& paths, const QString& homePrefix, const QSize& iconSize, const ThumbnailMaker& maker);
};
