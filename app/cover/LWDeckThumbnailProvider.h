#pragma once
// LWDeckThumbnailProvider: small pictures of deck files for lists such as the welcome page's recent
// decks. A deck's picture is its cover, drawn from the deck's metadata (cover style and progress,
// read without the cards) with the model's cover drawing. A file that is not a readable deck gets
// the freedesktop thumbnail cache's picture when the cache holds a current one (the thumbnails each
// save writes, or another program's), and the list shows the icon of the file's type otherwise.
//
// Threads: the QImage operations run on any thread (no QPixmap, no widgets) and are meant for a
// background thread; fileTypeIconForFileAtPath() makes icons and is main-thread only.

#include <QIcon>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

class LWDeckThumbnailProvider {
public:
    LWDeckThumbnailProvider() = delete;

    // The cover picture's size in a list: 80 wide and 80 × 320 / 455 high, rounded (56).
    static QSize recentDeckIconSize();

    // The deck's cover, else the cache's thumbnail: at most size × devicePixelRatio pixels, with that
    // device pixel ratio. Nothing when there is neither.
    static std::optional<QImage> thumbnailForFileAtPath(const QString& path, const QSize& size, qreal devicePixelRatio);
    // The cover of the deck file (size × devicePixelRatio pixels, give or take a rounding pixel in
    // height), or nothing when the file is no readable deck.
    static std::optional<QImage> deckCoverImageForFileAtPath(
        const QString& path, const QSize& size, qreal devicePixelRatio);
    // The cache's thumbnail of the file, scaled to fit, when its recorded modification time matches
    // the file's; nothing otherwise.
    static std::optional<QImage> cachedThumbnailForFileAtPath(
        const QString& path, const QSize& size, qreal devicePixelRatio);

    // The icon of the file's MIME type from the icon theme, else the generic icon of a file. Main thread.
    static QIcon fileTypeIconForFileAtPath(const QString& path);
};
