/*
 * Reads each entry fully into memory through LWZipReadArchive and writes it out again with
 * minizip, stopping at the first entry that fails; the target may then remain as a partial
 * archive.
 */
#include "BenchForeignArchive.h"

#include "LWZipReadArchive.h"

#include <QFile>
#include <algorithm>
#include <minizip/zip.h>
#include <zlib.h>

bool rewriteWithOtherWriter(const QString& from, const QString& to)
{
    const auto source = LWZipReadArchive::open(from);
    if (!source)
        return false;
    QList<LWZipEntryInfo> entries = source->entries();
    std::sort(entries.begin(), entries.end(),
        [](const LWZipEntryInfo& a, const LWZipEntryInfo& b) { return a.rawName > b.rawName; });

    zipFile zip = zipOpen64(QFile::encodeName(to).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    int attachments = 0;
    for (const LWZipEntryInfo& entry : entries) {
        const std::optional<QByteArray> bytes = source->contentsOfEntry(entry);
        if (!bytes) {
            ok = false;
            break;
        }
        const bool text = entry.name.endsWith(QLatin1String(".lwick")) || entry.name.endsWith(QLatin1String(".txt"));
        // The counter advances only for entries that are not text, because && short-circuits:
        // attachments 0, 2 and 4 are stored, 1 and 3 deflated, wherever text entries fall between
        // them.
        const bool stored = !text && attachments++ % 2 == 0;
        const int level = text ? Z_DEFAULT_COMPRESSION : 1;
        zip_fileinfo info {};
        const QDateTime date = entry.modificationDate();
        // minizip counts months from 0 and QDate from 1, so March goes in as 2.
        info.tmz_date = { uInt(date.time().second()), uInt(date.time().minute()), uInt(date.time().hour()),
            uInt(date.date().day()), uInt(date.date().month() - 1), uInt(date.date().year()) };
        ok = zipOpenNewFileInZip64(zip, entry.rawName.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                 stored ? 0 : Z_DEFLATED, level, 0)
                == ZIP_OK
            && zipWriteInFileInZip(zip, bytes->constData(), unsigned(bytes->size())) == ZIP_OK
            && zipCloseFileInZip(zip) == ZIP_OK;
        if (!ok)
            break;
    }
    // zipClose comes first so that the archive is finished and its handle released even when an
    // entry failed.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}
