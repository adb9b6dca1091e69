#pragma once
// Builds small zip archives for tests straight with minizip, including ones that lie about their
// entries (sizes, CRCs, attributes), the way damaged or hostile archives do.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <algorithm>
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
    // Written raw (stored) and then recorded with this compression method (12 is bzip2).
    std::optional<quint16> claimedMethod = std::nullopt;
};

// Sets the compression method recorded for the entry in its local header and in the central
// directory (minizip writes only methods it knows).
inline bool setCompressionMethod(QByteArray& bytes, const QByteArray& name, quint16 method)
{
    auto u16 = [&bytes](qsizetype at) { return quint16(uchar(bytes[at]) | (uchar(bytes[at + 1]) << 8)); };
    int patched = 0;
    for (qsizetype at = 0; at + 46 <= bytes.size(); ++at) {
        qsizetype methodAt = -1;
        if (bytes.mid(at, 4) == QByteArray("PK\x03\x04") && bytes.mid(at + 30, u16(at + 26)) == name)
            methodAt = at + 8;
        else if (bytes.mid(at, 4) == QByteArray("PK\x01\x02") && bytes.mid(at + 46, u16(at + 28)) == name)
            methodAt = at + 10;
        if (methodAt >= 0) {
            bytes[methodAt] = char(method & 0xff);
            bytes[methodAt + 1] = char(method >> 8);
            ++patched;
        }
    }
    return patched == 2;
}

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
        const bool raw = e.claimedSize || e.claimedCrc || e.fakeDeflate || e.claimedMethod;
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
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    if (!ok || std::none_of(entries.cbegin(), entries.cend(), [](const TestZipEntry& e) { return e.claimedMethod; }))
        return ok;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    for (const TestZipEntry& e : entries) {
        if (e.claimedMethod && !setCompressionMethod(bytes, e.name, *e.claimedMethod))
            return false;
    }
    return file.seek(0) && file.write(bytes) == bytes.size();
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
