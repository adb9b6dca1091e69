#pragma once
// What a deck file carries for the desktop besides its contents: the user's tags and a thumbnail.
//
// Tags follow the freedesktop shared-metadata convention: the extended attribute "user.xdg.tags"
// holding the tag names separated by commas. A save replaces the deck file by a new one (a new
// inode), so the document reads the tags of the file it replaces before the save and writes the
// updated list to the new file afterwards. A file system without user attributes (ENOTSUP) is
// normal and passes quietly; other failures are logged as warnings.
//
// Thumbnails go to the freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails/normal for 128
// pixels, large for 256): a PNG named by the MD5 digest of the file's URI, with the text chunks
// "Thumb::URI" and "Thumb::MTime" (the file's modification time in whole seconds), written to a
// temporary file in the cache folder and renamed, so readers never see half a thumbnail. Write it
// after the deck file is in place, so that the modification time matches.
//
// Class operations only; any thread (drawing uses QImage and QPainter, never widgets).

#include "LWCoverDrawing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class LWDocumentFileTags {
public:
    LWDocumentFileTags() = delete;

    static inline const QString kTagsAttributeName = QStringLiteral("user.xdg.tags");

    // --- Tags

    // The tag names of the file, in stored order; empty when it has none, the file system keeps no
    // user attributes, or the attribute cannot be read (logged).
    static QStringList tagsOfFileAtPath(const QString& path);
    // Stores the list (an empty list removes the attribute). True on success and when the file
    // system keeps no user attributes; false (logged) on other failures.
    static bool setTagsOfFileAtPath(const QString& path, const QStringList& tags);
    // Whether the file system of `path` keeps user attributes (probes by writing and removing one).
    static bool fileSystemSupportsUserAttributes(const QString& path);

    // The tag rule of a save: `preferredTag` trimmed of white space and line breaks; when that is
    // empty (or there is none) the list stays as it is; otherwise a deck below 100 % progress gets
    // the tag (once) and a deck at 100 % or more loses it.
    static QStringList tagsUpdatedForStudyProgress(
        QStringList tags, const std::optional<QString>& preferredTag, double studyProgress);

    // --- Thumbnails

    // The two cache sizes: the folder name and the largest side in pixels.
    struct ThumbnailSize {
        const char* folderName;
        int pixels;
    };
    static constexpr ThumbnailSize kNormalThumbnailSize { "normal", 128 };
    static constexpr ThumbnailSize kLargeThumbnailSize { "large", 256 };

    // The file URI that names `path` in the cache ("file://" and the percent-encoded absolute path).
    static QByteArray thumbnailURIForFileAtPath(const QString& path);
    // <generic cache>/thumbnails/<size folder>/<md5 of the URI>.png
    static QString thumbnailPathForFileAtPath(const QString& path, const ThumbnailSize& size);

    // Draws the cover (without the progress pie) at both cache sizes and stores the thumbnails of
    // the file at `path`, which must exist. False (logged) when one could not be drawn or written.
    // With `pictures`: when it holds both sizes' encoded pictures of this drawing (from an earlier
    // call) they are stored again, with the texts of this file, instead of drawing and encoding them;
    // otherwise it is filled with the new ones (left empty when one could not be made).
    static bool writeThumbnailsForFileAtPath(
        const QString& path, const LWCoverDrawing& drawing, QList<QByteArray>* pictures = nullptr);
};
