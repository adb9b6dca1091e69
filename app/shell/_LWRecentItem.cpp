/*
 * Turns paths into display items by text work and file checks alone, sharing no state between
 * calls.
 */
#include "_LWRecentItem.h"

#include <QDir>
#include <QFileInfo>

QString _LWRecentItem::pathSeparatorText()
{
    return QStringLiteral(" \u25B8 ");
}

QString _LWRecentItem::homePrefix()
{
    return QDir::homePath() + QLatin1Char('/');
}

QString _LWRecentItem::subTitleForPath(const QString& path, const QString& homePrefix)
{
    QString text = path;
    // Removal has to precede the replacement, since the prefix contains slashes itself: with
    // "/home/a/", "/home/a/Docs/x" becomes "Docs ▸ x". An empty prefix leaves the whole path.
    if (!homePrefix.isEmpty())
        text.remove(homePrefix);
    return text.replace(QLatin1Char('/'), pathSeparatorText());
}

QList<_LWRecentItem> _LWRecentItem::itemsForPaths(
    const QStringList& paths, const QString& homePrefix, const QSize& iconSize, const ThumbnailMaker& maker)
{
    QList<_LWRecentItem> items;
    items.reserve(paths.size());
    for (const QString& path : paths) {
        _LWRecentItem item;
        item.fileURL = QUrl::fromLocalFile(path);
        item.title = QFileInfo(path).fileName();
        item.subTitle = subTitleForPath(path, homePrefix);
        // A folder at this path counts as missing; a link to a file counts as present.
        item.fileExists = QFileInfo(path).isFile();
        // The maker is not called for missing files, and when it returns nothing the icon stays
        // unset.
        if (item.fileExists && maker)
            item.icon = maker(path, iconSize);
        items.append(std::move(item));
    }
    return items;
}
