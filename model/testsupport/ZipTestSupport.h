#pragma once
// Builds small zip archives for tests straight with minizip, including ones that lie about their
// entries (sizes, CRCs, attributes), the way damaged or hostile archives do.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <minizip/zip.h>
#include <optional>
#include <zlib.h>

struct TestZipEntry {
    QByteArray name;
    QByteArray data;
    // Written raw (stored) with this uncompressed size recorded instead of the real one.
    std::optional<quint64> claimedSize = std::nullopt;
    // Written raw (stored) with this CRC recorded instead of the real one.
    std::optional<quint32> claimedCrc = std::nullopt;
    // Written raw as deflated data although the bytes are not deflate.
    bool fakeDeflate = false;
    // Unix mode (type and permissions) recorded in the external attributes, made on Unix.
    quint32 unixMode = 0;
};

inline bool writeTestZip(const QString& path, const QList<TestZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const TestZipEntry& e : entries) {
        zip_fileinfo info {};
        info.tmz_date = { 0, 0, 12, 1, 0, 2020 };
        info.external_fa = uLong(e.unixMode) << 16;
        const uLong versionMadeBy = e.unixMode ? (3 << 8) | 20 : 0;
        const bool raw = e.claimedSize || e.claimedCrc || e.fakeDeflate;
        const int method = raw && !e.fakeDeflate ? 0 : Z_DEFLATED;
        ok = ok
            && zipOpenNewFileInZip4_64(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                   Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0,
                   0)
                == ZIP_OK
            && zipWriteInFileInZip(zip, e.data.constData(), unsigned(e.data.size())) == ZIP_OK;
        if (raw) {
            const uLong crc = e.claimedCrc
                ? *e.claimedCrc
                : crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()));
            ok = zipCloseFileInZipRaw64(zip, e.claimedSize.value_or(quint64(e.data.size())), crc) == ZIP_OK && ok;
        } else {
            ok = zipCloseFileInZip(zip) == ZIP_OK && ok;
        }
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// Replaces every occurrence of `from` by `to` (same length) in the file, e.g. to put a NUL byte into
// a stored name, which minizip's writer cannot do.
inline bool patchFile(const QString& path, const QByteArray& from, const QByteArray& to)
{
    QFile f(path);
    if (from.size() != to.size() || !f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    if (!bytes.contains(from))
        return false;
    bytes.replace(from, to);
    return f.seek(0) && f.write(bytes) == bytes.size();
}
