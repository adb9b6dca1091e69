/*
 * Plans where each entry of the next archive goes and where its bytes come from, without writing
 * anything. Both planners gather the names, let entries in memory replace others of the same name,
 * sort them, and walk the result once with a running offset: the end of one entry is the start of
 * the next. An entry is either copied from an existing archive, with or without its header, or
 * listed in toRead. Both expect an empty Layout, and what they leave in it counts only when they
 * return Planned. The layout keeps pointers into the caller's list of memory entries, so that list
 * must stay alive and unchanged while the layout is used.
 */
#include "LWZipWriterLayout.h"

#include "LWZipArchiveSupport.h"
#include "LWZipReadArchive.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <algorithm>

namespace lwzip {

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The folder's files and the entries in memory, in name order; memory wins over a file.
std::vector<EntrySource> sourcesOf(const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries)
{
    std::vector<EntrySource> sources;
    QSet<QString> inMemory;
    for (const LWZipMemoryEntry& entry : memoryEntries) {
        sources.push_back({ entry.name, QString(), &entry });
        inMemory.insert(entry.name);
    }
    for (const LWZipSourceFile& file : packageFiles(directoryPath)) {
        if (!inMemory.contains(file.entryName))
            sources.push_back({ file.entryName, file.sourcePath, nullptr });
    }
    // A fixed order keeps unchanged entries next to each other from one build to the next, which
    // is what lets their copies merge into long ranges.
    std::sort(sources.begin(), sources.end(),
        [](const EntrySource& a, const EntrySource& b) { return a.entryName < b.entryName; });
    return sources;
}

// Adds a range to copy, merged with the last one where it continues it.
void appendCopy(Layout& layout, quint64 from, quint64 length, quint64 to)
{
    std::vector<Layout::Copy>& copies = layout.copies;
    // Both sides must continue. After a copy of 100 bytes from 0 to 50, one of 30 bytes from 100
    // to 150 only lengthens it to 130; from 100 to 180 it needs a range of its own, because
    // something new lies between the two in the target.
    if (!copies.empty() && copies.back().from + copies.back().length == from
        && copies.back().to + copies.back().length == to)
        copies.back().length += length;
    else
        copies.push_back({ from, length, to });
}

} // namespace

FileIdentity identityOf(const struct stat& st)
{
    // Filled by position, so this list must follow the order of the fields in FileIdentity.
    return { st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim };
}

bool sameFileAndTimes(const FileIdentity& a, const FileIdentity& b)
{
    return sameFileAndContentsTime(a, b) && sameTime(a.changed, b.changed);
}

bool sameFileAndContentsTime(const FileIdentity& a, const FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && sameTime(a.modified, b.modified);
}

bool earlier(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

quint32 dosDateOfModification(const struct stat& st)
{
    // Whole milliseconds, the nanoseconds cut off: 5 s and 250,999,999 ns give 5250.
    const qint64 milliseconds = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return dosDateOf(localDateOf(QDateTime::fromMSecsSinceEpoch(milliseconds)));
}

// Takes the current state of each file with lstat and reuses bytes of the previous archive only
// where that state equals the remembered one. File contents are not opened here; the sizes alone
// fix the offsets. The reason is set only for Failed, not for NeedsZip64.
LayoutResult planLayout(const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries,
    const WrittenArchive* previous, Layout& layout, QString& reason)
{
    layout.sources = sourcesOf(directoryPath, memoryEntries);
    // The limit itself is excluded, so 65,534 entries is the most that gets planned.
    if (qsizetype(layout.sources.size()) >= kZip32EntryLimit)
        return LayoutResult::NeedsZip64;
    // Merges as appendCopy does. A run of unchanged entries becomes one range, while an entry
    // whose header is rewritten breaks the run, as its old header is skipped in the source.
    auto addCopy = [&layout](quint64 from, quint64 length, quint64 to) {
        std::vector<Layout::Copy>& copies = layout.copies;
        if (!copies.empty() && copies.back().from + copies.back().length == from
            && copies.back().to + copies.back().length == to)
            copies.back().length += length;
        else
            copies.push_back({ from, length, to });
    };
    WrittenArchive& archive = layout.archive;
    archive.entries.reserve(layout.sources.size());
    // Files unpacked or added together share their times; converting a time to local time is the
    // dearest part of planning.
    QHash<qint64, quint32> dosDateBySecond;
    auto dosDateOfFile = [&dosDateBySecond](const struct stat& st) {
        // Keyed by whole seconds: files modified at 100.2 s and 100.9 s share the date computed
        // for whichever came first.
        const auto known = dosDateBySecond.constFind(qint64(st.st_mtim.tv_sec));
        if (known != dosDateBySecond.cend())
            return *known;
        return *dosDateBySecond.insert(qint64(st.st_mtim.tv_sec), dosDateOfModification(st));
    };
    quint64 offset = 0;
    for (const EntrySource& source : layout.sources) {
        // Checked before each entry because its header offset must fit the 32-bit field of the
        // central directory.
        if (offset >= kZip32Limit)
            return LayoutResult::NeedsZip64;
        ArchiveEntry entry;
        entry.name = source.entryName.toUtf8();
        // Bit 11: the name is UTF-8, for other zip tools.
        entry.flag = needsUTF8Flag(entry.name) ? 0x800 : 0;
        entry.localHeaderOffset = offset;
        quint64 size = 0;
        const ArchiveEntry* kept = nullptr;
        if (source.memory) {
            entry.dosDate = dosDateOf(localDateOf(source.memory->modified));
            size = source.memory->size();
        } else {
            struct stat st;
            // lstat does not follow links, so a symbolic link or a directory found under the path
            // fails the whole plan instead of being packed.
            if (::lstat(QFile::encodeName(source.path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
                reason = QStringLiteral("cannot read %1: %2").arg(source.path, errnoText());
                return LayoutResult::Failed;
            }
            entry.dosDate = dosDateOfFile(st);
            entry.source = identityOf(st);
            size = quint64(st.st_size);
            // The default iterator only gives the variable a value when there is no previous
            // archive; the next condition tests previous first, so it is not compared then.
            const auto found = previous ? previous->entryByName.constFind(entry.name) : QHash<QByteArray, size_t>::const_iterator();
            if (previous && found != previous->entryByName.cend()) {
                const ArchiveEntry& old = previous->entries[*found];
                // A file changed while the earlier build ran may have changed again after it was
                // read without its times showing it, so matching times count only for settled
                // entries. The change time is compared too, since a program can set the
                // modification time back.
                if (old.settled && sameFileAndTimes(old.source, entry.source))
                    kept = &old;
            }
        }
        if (kept) {
            entry.stored = kept->stored;
            // Carried over so that the next build can copy the entry again; entries to be read
            // keep false here.
            entry.settled = true;
            // A header that did not change is copied with its entry; a new date needs a new header.
            if (entry.dosDate == kept->dosDate) {
                addCopy(kept->localHeaderOffset, kept->end() - kept->localHeaderOffset, offset);
            } else {
                // The file's times are unchanged at this point, so a different date comes from the
                // conversion to local time, for example after a change of time zone. The entry is
                // pushed at the end of the loop body, so the current size is the index it will
                // get.
                layout.headersToWrite.push_back(archive.entries.size());
                addCopy(kept->dataOffset(), kept->stored.compressedSize, entry.dataOffset());
            }
            ++layout.entriesCopied;
        } else {
            if (size > LWZipReadArchive::kMaximumEntrySize) {
                reason = QStringLiteral("%1 is larger than an entry may be")
                             .arg(source.memory ? source.entryName : source.path);
                return LayoutResult::Failed;
            }
            // The CRC stays unknown until the entry is read, but the compressed size must be set
            // now because entry.end() depends on it.
            entry.stored.uncompressedSize = size;
            entry.stored.compressedSize = storedSizeOf(size);
            layout.toRead.push_back(archive.entries.size());
        }
        // With a 5-byte name and 105 stored bytes, an entry at 0 ends at 30 + 5 + 105 = 140, where
        // the next header goes.
        offset = entry.end();
        // Done before the push, while entry.name still holds the name and the size is still the
        // entry's index.
        archive.entryByName.insert(entry.name, archive.entries.size());
        archive.entries.push_back(std::move(entry));
    }
    // The loop checks only where entries start, so the end of the last one, where the central
    // directory begins, is checked here.
    if (offset >= kZip32Limit)
        return LayoutResult::NeedsZip64;
    layout.directoryOffset = offset;
    return LayoutResult::Planned;
}

// Works from the source's entry list alone and looks at no files. Copied entries keep their date,
// method, CRC and sizes, and their data is not compressed again. The file identity and the settled
// flag are not carried over, so planLayout would read these entries anew.
LayoutResult planArchiveLayout(const WrittenArchive& source, bool headersAsWritten,
    const QList<LWZipMemoryEntry>& memoryEntries, Layout& layout, QString& reason)
{
    // The names in order, each with its entry in memory or in the source.
    struct Item {
        QByteArray name;
        const LWZipMemoryEntry* memory = nullptr;
        size_t sourceIndex = 0;
    };
    std::vector<Item> items;
    QSet<QByteArray> inMemory;
    for (const LWZipMemoryEntry& entry : memoryEntries) {
        items.push_back({ entry.name.toUtf8(), &entry, 0 });
        // Names are compared as UTF-8 bytes here, the form in which the source's entries hold
        // them.
        inMemory.insert(items.back().name);
    }
    for (size_t i = 0; i < source.entries.size(); ++i) {
        if (!inMemory.contains(source.entries[i].name))
            items.push_back({ source.entries[i].name, nullptr, i });
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.name < b.name; });
    if (qsizetype(items.size()) >= kZip32EntryLimit)
        return LayoutResult::NeedsZip64;

    WrittenArchive& archive = layout.archive;
    archive.entries.reserve(items.size());
    quint64 offset = 0;
    for (const Item& item : items) {
        if (offset >= kZip32Limit)
            return LayoutResult::NeedsZip64;
        ArchiveEntry entry;
        entry.name = item.name;
        entry.flag = needsUTF8Flag(entry.name) ? 0x800 : 0;
        entry.localHeaderOffset = offset;
        if (item.memory) {
            if (item.memory->size() > LWZipReadArchive::kMaximumEntrySize) {
                reason = QStringLiteral("%1 is larger than an entry may be").arg(item.memory->name);
                return LayoutResult::Failed;
            }
            entry.dosDate = dosDateOf(localDateOf(item.memory->modified));
            entry.stored.uncompressedSize = item.memory->size();
            entry.stored.compressedSize = storedSizeOf(entry.stored.uncompressedSize);
            layout.toRead.push_back(archive.entries.size());
        } else {
            const ArchiveEntry& kept = source.entries[item.sourceIndex];
            entry.dosDate = kept.dosDate;
            entry.stored = kept.stored;
            // The new entry is placed as if it had no extra field. A source header with 20 extra
            // bytes, copied whole, would run 20 bytes into the next entry. A different flag, such
            // as 0x8 against 0, also needs a new header.
            if (headersAsWritten && kept.flag == entry.flag && kept.localExtraLength == 0) {
                appendCopy(layout, kept.localHeaderOffset, kept.end() - kept.localHeaderOffset, offset);
            } else {
                layout.headersToWrite.push_back(archive.entries.size());
                // Reads from behind the source's own extra field, which dataOffset() counts, and
                // writes directly behind the new, shorter or equal header.
                appendCopy(layout, kept.dataOffset(), kept.stored.compressedSize, entry.dataOffset());
            }
            layout.copiedFromSource.push_back(item.sourceIndex);
            ++layout.entriesCopied;
        }
        // Pushed for copied entries too, with no path and a null memory pointer, to keep the
        // indexes in step with archive.entries.
        layout.sources.push_back({ QString::fromUtf8(item.name), QString(), item.memory });
        offset = entry.end();
        archive.entryByName.insert(entry.name, archive.entries.size());
        archive.entries.push_back(std::move(entry));
    }
    if (offset >= kZip32Limit)
        return LayoutResult::NeedsZip64;
    layout.directoryOffset = offset;
    return LayoutResult::Planned;
}

} // namespace lwzip
