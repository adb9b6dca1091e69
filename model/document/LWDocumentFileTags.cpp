/*
 * Keeps a file's tags in an extended attribute and its pictures in the thumbnail cache shared by
 * desktop programs. Tags travel as one comma-separated UTF-8 value, and a file system without such
 * attributes is treated as an ordinary case. For thumbnails, the file's URI gives both the name in
 * the cache and a text inside the PNG; each size is drawn or reused, tagged, written to a
 * temporary file and renamed into place.
 */
#include "LWDocumentFileTags.h"

#include "PMFileSystem.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <QtEndian>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <zlib.h>

namespace {

// Tag lists are short; anything beyond this is not ours to interpret.
constexpr ssize_t kMaximumTagsAttributeSize = 64 * 1024;

// On Linux both names stand for the same number, so they could not be two case labels of one
// switch.
bool isUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One PNG chunk: length, type, data and the CRC over type and data.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray chunk;
    uchar length[4];
    // PNG numbers are big-endian, and the length counts the data alone: 5 bytes of data give 00 00
    // 00 05, without type or CRC.
    qToBigEndian(quint32(data.size()), length);
    chunk.append(reinterpret_cast<const char*>(length), 4);
    chunk.append(type);
    chunk.append(data);
    // The first call only yields the start value; the next two carry one running sum over type and
    // data. The length stays out of it.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type.constData()), uInt(type.size()));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    uchar crcBytes[4];
    qToBigEndian(quint32(crc), crcBytes);
    chunk.append(reinterpret_cast<const char*>(crcBytes), 4);
    return chunk;
}

// Inserts uncompressed tEXt chunks right after the header chunk. Qt writes long texts as zTXt,
// which some thumbnail readers (GLib's validity check among them) do not look at.
std::optional<QByteArray> pngWithTextChunks(
    const QByteArray& png, const QList<std::pair<QByteArray, QByteArray>>& texts)
{
    constexpr qsizetype kSignatureSize = 8;
    // Length, type, 13 bytes of data and CRC make 25 bytes, so with the signature the new chunks
    // go in at offset 33.
    constexpr qsizetype kHeaderChunkSize = 4 + 4 + 13 + 4;
    // The chunk's type follows its 4-byte length, hence offset 12. The size test comes first so
    // that the header can be cut out whole.
    if (png.size() < kSignatureSize + kHeaderChunkSize || png.mid(kSignatureSize + 4, 4) != "IHDR")
        return std::nullopt;
    QByteArray result = png.left(kSignatureSize + kHeaderChunkSize);
    // A tEXt chunk holds the keyword, one NUL as separator, and the text.
    for (const auto& [key, value] : texts)
        result.append(pngChunk("tEXt", key + '\0' + value));
    result.append(png.mid(kSignatureSize + kHeaderChunkSize));
    return result;
}

// Creates a single level, so the parent must exist already. A folder that is there keeps the
// permissions it has.
bool makePrivateFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    return QDir().mkdir(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The picture as PNG, before the texts that name the file go in; nothing (logged) on failure.
std::optional<QByteArray> encodedThumbnail(const QImage& image)
{
    // The buffer writes straight into this array, which therefore has to be declared before it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) {
        PMLOG_WARN(QStringLiteral("Could not encode thumbnail: %1").arg(writer.errorString()));
        return std::nullopt;
    }
    return png;
}

bool writeThumbnail(const QString& filePath, const QByteArray& png, const QByteArray& uri, qint64 mtime,
    const LWDocumentFileTags::ThumbnailSize& size)
{
    const QString thumbnailPath = LWDocumentFileTags::thumbnailPathForFileAtPath(filePath, size);
    const QString sizeFolder = QFileInfo(thumbnailPath).absolutePath();
    const QString thumbnailsFolder = QFileInfo(sizeFolder).absolutePath();
    // Made from the outside in: the cache folder with default permissions, then the thumbnails
    // folder and the size folder for the owner alone.
    if (!QDir().mkpath(QFileInfo(thumbnailsFolder).absolutePath()) || !makePrivateFolder(thumbnailsFolder)
        || !makePrivateFolder(sizeFolder)) {
        PMLOG_WARN(QStringLiteral("Could not create thumbnail folder: %1").arg(sizeFolder));
        return false;
    }

    const std::optional<QByteArray> tagged
        = pngWithTextChunks(png, { { "Thumb::URI", uri }, { "Thumb::MTime", QByteArray::number(mtime) } });
    if (!tagged) {
        PMLOG_WARN(QStringLiteral("Could not add thumbnail texts for: %1").arg(filePath));
        return false;
    }

    // A temporary file (mode 0600, as the cache wants) renamed over the old thumbnail.
    QTemporaryFile temporary(sizeFolder + QStringLiteral("/lernwick-XXXXXX.png"));
    // The temporary file lies in the target folder because a rename cannot cross file systems. The
    // flush brings out write errors, such as a full disk, while the old thumbnail is still in
    // place.
    if (!temporary.open() || temporary.write(*tagged) != tagged->size() || !temporary.flush()) {
        PMLOG_WARN(
            QStringLiteral("Could not write thumbnail: %1. Error: %2").arg(thumbnailPath, temporary.errorString()));
        return false;
    }
    temporary.close();
    // On POSIX systems std::rename replaces an existing file in one step, so readers find either
    // the old picture or the new one, whereas QFile::rename refuses to overwrite.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(thumbnailPath).constData())
        != 0) {
        PMLOG_WARN(
            QStringLiteral("Could not move thumbnail into place: %1. Error: %2").arg(thumbnailPath, errnoText(errno)));
        return false;
    }
    // Up to here each failure leaves the temporary file to be deleted by its destructor. Now its
    // old name is gone and must not be removed any more.
    temporary.setAutoRemove(false);
    return true;
}

} // namespace

// --- Tags ------------------------------------------------------------------------------------------

QStringList LWDocumentFileTags::tagsOfFileAtPath(const QString& path)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray name = kTagsAttributeName.toUtf8();
    // The attribute can change between asking its size and reading it: retry on ERANGE.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A null buffer of size 0 asks for the length of the value only.
        const ssize_t size = ::getxattr(encodedPath.constData(), name.constData(), nullptr, 0);
        if (size < 0) {
            // Kept at once, as later calls may overwrite errno. A file without tags, a file system
            // without attributes and a missing file give an empty list without a warning.
            const int error = errno;
            if (error != ENODATA && !isUnsupported(error) && error != ENOENT)
                PMLOG_WARN(QStringLiteral("Could not read the tags of: %1. Error: %2").arg(path, errnoText(error)));
            return {};
        }
        // Checked before the array is allocated, so the attribute cannot dictate how much memory
        // is taken.
        if (size > kMaximumTagsAttributeSize) {
            PMLOG_WARN(QStringLiteral("Ignoring oversized tags attribute of: %1").arg(path));
            return {};
        }
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(encodedPath.constData(), name.constData(), value.data(), size_t(value.size()));
        if (read < 0) {
            if (errno == ERANGE)
                continue;
            PMLOG_WARN(QStringLiteral("Could not read the tags of: %1. Error: %2").arg(path, errnoText(errno)));
            return {};
        }
        // The value may have become shorter since its size was asked, and the rest of the array is
        // uninitialized.
        value.truncate(read);
        QStringList tags;
        for (const QString& tag : QString::fromUtf8(value).split(QLatin1Char(','), Qt::SkipEmptyParts))
            tags.append(tag);
        return tags;
    }
    // Reached only when the value outgrew the buffer on all three attempts.
    return {};
}

// An empty list removes the attribute instead of storing an empty value, and an attribute that was
// already absent counts as success.
bool LWDocumentFileTags::setTagsOfFileAtPath(const QString& path, const QStringList& tags)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray name = kTagsAttributeName.toUtf8();
    int result;
    if (tags.isEmpty()) {
        result = ::removexattr(encodedPath.constData(), name.constData());
        if (result != 0 && errno == ENODATA)
            return true;
    } else {
        const QByteArray value = tags.join(QLatin1Char(',')).toUtf8();
        result = ::setxattr(encodedPath.constData(), name.constData(), value.constData(), size_t(value.size()), 0);
    }
    if (result == 0)
        return true;
    const int error = errno;
    // Reported as success although nothing was stored, so a caller who needs to know must ask
    // fileSystemSupportsUserAttributes.
    if (isUnsupported(error))
        return true;
    PMLOG_WARN(QStringLiteral("Could not write the tags of: %1. Error: %2").arg(path, errnoText(error)));
    return false;
}

// Finds out by writing a small attribute to the file itself and removing it again. Any failure of
// that write gives false, also a missing file or lacking permission.
bool LWDocumentFileTags::fileSystemSupportsUserAttributes(const QString& path)
{
    const QByteArray encodedPath = QFile::encodeName(path);
    static const char kProbe[] = "user.lernwick.probe";
    if (::setxattr(encodedPath.constData(), kProbe, "1", 1, 0) != 0)
        return false;
    ::removexattr(encodedPath.constData(), kProbe);
    return true;
}

// Works on its own copy of the list and stores nothing. At 99.9 the trimmed tag is added unless
// present; from 100 on every occurrence goes. A missing or blank preferred tag leaves the list as
// it was.
QStringList LWDocumentFileTags::tagsUpdatedForStudyProgress(
    QStringList tags, const std::optional<QString>& preferredTag, double studyProgress)
{
    const QString tag = preferredTag ? pmStringByTrimming(*preferredTag) : QString();
    if (tag.isEmpty())
        return tags;
    if (studyProgress < 100.0) {
        if (!tags.contains(tag))
            tags.append(tag);
    } else {
        tags.removeAll(tag);
    }
    return tags;
}

// --- Thumbnails ------------------------------------------------------------------------------------

QByteArray LWDocumentFileTags::thumbnailURIForFileAtPath(const QString& path)
{
    // The characters GLib leaves unescaped in file URIs, so that other programs find the same name.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return QByteArrayLiteral("file://") + QUrl::toPercentEncoding(absolute, "!$&'()*+,;=:@/");
}

QString LWDocumentFileTags::thumbnailPathForFileAtPath(const QString& path, const ThumbnailSize& size)
{
    // The hash is taken over the URI, not the plain path, and its 32 hexadecimal digits become the
    // file name.
    const QByteArray digest
        = QCryptographicHash::hash(thumbnailURIForFileAtPath(path), QCryptographicHash::Md5).toHex();
    return PMFileSystem::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails/")
        + QLatin1String(size.folderName) + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".png");
}

bool LWDocumentFileTags::writeThumbnailsForFileAtPath(
    const QString& path, const LWCoverDrawing& drawing, QList<QByteArray>* pictures)
{
    struct stat status;
    // The modification time is read before drawing. If the file changes meanwhile, the time stored
    // in the thumbnail no longer matches and readers can tell that it is outdated.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        PMLOG_WARN(QStringLiteral("No thumbnail for missing file: %1").arg(path));
        return false;
    }
    const QByteArray uri = thumbnailURIForFileAtPath(path);
    const ThumbnailSize sizes[] = { kNormalThumbnailSize, kLargeThumbnailSize };
    // The list serves as input and output: with exactly one picture per size, in the order of the
    // sizes above, nothing is drawn; with any other count it is filled anew below.
    const bool reuse = pictures && pictures->size() == qsizetype(std::size(sizes));
    QList<QByteArray> made;
    bool ok = true;
    for (qsizetype i = 0; i < qsizetype(std::size(sizes)); ++i) {
        std::optional<QByteArray> png = reuse ? std::optional<QByteArray>(pictures->at(i)) : std::nullopt;
        if (!png) {
            const std::optional<QImage> image = drawing.makeThumbnailImageOfSize(sizes[i].pixels);
            if (!image)
                PMLOG_WARN(QStringLiteral("Could not draw a thumbnail for: %1").arg(path));
            png = image ? encodedThumbnail(*image) : std::nullopt;
        }
        if (!png) {
            ok = false;
            // One size failing does not keep the other from being written.
            continue;
        }
        // Added before the write, so an encoded picture can be reused even when storing it fails.
        made.append(*png);
        // The write stands left of the && so that it also runs after an earlier failure.
        ok = writeThumbnail(path, *png, uri, qint64(status.st_mtime), sizes[i]) && ok;
    }
    // An incomplete set is not handed out, because positions stand for sizes: with the first one
    // missing, the large picture would sit in the place of the normal one.
    if (pictures && !reuse)
        *pictures = made.size() == qsizetype(std::size(sizes)) ? made : QList<QByteArray>();
    return ok;
}
