/*
 * Builds a zip archive in a temporary file and renames it over the target, taking entries from a
 * folder, from memory or from an existing archive. The public calls check the names given in
 * memory and hand over to build(), which plans where every entry goes, lets threads copy and
 * verify stored entries while writeEntries() writes the rest, then syncs, checks and renames.
 * Everything is written at planned offsets, so an entry whose length differs from the plan ends
 * the build. After a success m_last holds the layout and directory written, and openLastArchive()
 * compares the file with them before a later build copies from it.
 */
#include "LWZipWriter.h"

#include "LWZipArchive.h"
#include "LWZipArchiveSupport.h"
#include "LWZipCopySource.h"
#include "LWZipReadArchive.h"
#include "LWZipWriterLayout.h"
#include "LWZipWriterOutput.h"
#include "LWZipWriterRecords.h"
#include "PMLogger.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries the errno as the code and its text in the local encoding, so the number must be saved
// before any other call can change it.
Error posixError(int errorNumber)
{
    return Error::make(
        QStringLiteral("NSPOSIXErrorDomain"), errorNumber, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

// Work done on a thread of its own beside the caller's until finish(), which waits for it, or does it
// on the caller's thread when no thread could be started. The work must capture nothing that dies
// before finish().
class WorkBeside {
public:
    // The thread gets its own copy of the function; m_work keeps another for finish() to run if
    // the thread never starts.
    explicit WorkBeside(std::function<void()> work)
        : m_work(std::move(work))
        , m_thread(QThread::create(m_work))
    {
        m_thread->start();
    }
    // An early return or exception still waits here, so work that captures locals by reference is
    // over before those declared ahead of this object die.
    ~WorkBeside() { finish(); }
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

    // Results the work leaves in captured variables may be read only after this returns; until
    // then the thread may still be writing them.
    void finish()
    {
        // The destructor calls this again after an explicit finish(); without the flag, work that
        // had to run on the caller's thread would run twice.
        if (m_finished)
            return;
        m_finished = true;
        // Returns at once for a thread that is not running, so a refused start does not hang here.
        m_thread->wait();
        // A thread the system refused to start never ran.
        if (!m_thread->isFinished())
            m_work();
    }

private:
    // Declared before m_thread because members are initialised in this order and the thread is
    // created from m_work.
    std::function<void()> m_work;
    std::unique_ptr<QThread> m_thread;
    bool m_finished = false;
};

} // namespace

// Wraps the bytes as a list of one piece, so that the writing code handles a single form.
LWZipMemoryEntry::LWZipMemoryEntry(QString name, QByteArray contents, QDateTime modified)
    : LWZipMemoryEntry(std::move(name), QList<QByteArray> { std::move(contents) }, std::move(modified))
{
}

LWZipMemoryEntry::LWZipMemoryEntry(QString name, QList<QByteArray> contents, QDateTime modified)
    : name(std::move(name))
    , contents(std::move(contents))
    , modified(std::move(modified))
{
}

// Adds up the pieces: lengths 3 and 5 give 8, and an entry without pieces gives 0. The sum is kept
// in 64 bits.
quint64 LWZipMemoryEntry::size() const
{
    quint64 size = 0;
    for (const QByteArray& piece : contents)
        size += quint64(piece.size());
    return size;
}

LWZipWriter::LWZipWriter() = default;

// Defined here, where lwzip::WrittenArchive is complete; the header only declares it, and
// destroying the unique_ptr needs the full type.
LWZipWriter::~LWZipWriter() = default;

void LWZipWriter::forgetLastArchive()
{
    m_last.reset();
}

// On success the caller owns the descriptor and must close it. On any mismatch m_last is gone
// afterwards, so callers must not use it after a -1.
int LWZipWriter::openLastArchive()
{
    if (!m_last)
        return -1;
    const int fd = ::open(QFile::encodeName(m_last->path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Sized by the remembered directory, so exactly that many bytes are read back and compared,
    // end record included.
    QByteArray directory(m_last->directory.size(), Qt::Uninitialized);
    // The order matters: st is filled only when the open succeeded, and the directory is read only
    // once the cheaper identity comparison has passed.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && lwzip::sameFileAndContentsTime(lwzip::identityOf(st), m_last->file)
        && lwzip::readAt(fd, m_last->directoryOffset, directory.data(), directory.size()) && directory == m_last->directory)
        return fd;
    if (fd >= 0)
        ::close(fd);
    PMLOG_DEBUG(QStringLiteral("The archive %1 changed since it was written: reading every file.").arg(m_last->path));
    m_last.reset();
    return -1;
}

// A different path answers false without touching m_last, but a changed file at the right path
// makes openLastArchive() forget it, so asking can cost the next build its copies.
bool LWZipWriter::lastArchiveIsAt(const QString& path)
{
    if (!m_last || m_last->path != path)
        return false;
    const int fd = openLastArchive();
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool LWZipWriter::createZipFileFromArchive(
    const QString& path, const LWZipCopySource* source, const QList<LWZipMemoryEntry>& memoryEntries, Error* error)
{
    auto fail = [&](const QString& reason) {
        PMLOG_WARN(QStringLiteral("Cannot build zip archive %1: %2").arg(path, reason));
        setOutError(error, lwzip::compressingError(path));
        return false;
    };
    QString reason;
    // Names are checked before anything is planned or created, so a refused name leaves no
    // temporary file and no changed state.
    for (const LWZipMemoryEntry& entry : memoryEntries) {
        if (!LWZipArchive::isSafeEntryName(entry.name.toUtf8(), reason))
            return fail(QStringLiteral("entry %1: %2").arg(entry.name, reason));
    }
    // build() takes its mode from these two members: the flag set with a null source means the
    // last archive.
    m_copyingArchive = true;
    m_copySource = source;
    // Clears both on every return. A flag left set would make the next folder build plan from an
    // archive, and the source pointer is only borrowed for this call.
    const auto copyingEnds = qScopeGuard([this] {
        m_copyingArchive = false;
        m_copySource = nullptr;
    });
    m_report = {};
    switch (build(path, QString(), memoryEntries, reason)) {
    case BuildResult::Built:
        PMLOG_DEBUG(QStringLiteral("Built %1 from %2: %3 entries written, %4 copied.")
                        .arg(path, source ? source->path() : QStringLiteral("the archive built before"),
                            QString::number(m_report.entriesRead), QString::number(m_report.entriesCopied)));
        return true;
    case BuildResult::NeedsZip64:
        return fail(QStringLiteral("the archive would need zip64 records"));
    // Unlike the folder build there is no second try: both results end the call with the reason
    // build() gave.
    case BuildResult::FileChanged:
    case BuildResult::Failed:
        break;
    }
    return fail(reason);
}

bool LWZipWriter::createZipFileAtPath(const QString& path, const QString& directoryPath, Error* error)
{
    return createZipFileAtPath(path, directoryPath, {}, error);
}

bool LWZipWriter::createZipFileAtPath(
    const QString& path, const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries, Error* error)
{
    auto fail = [&](const QString& reason) {
        PMLOG_WARN(QStringLiteral("Cannot build zip archive %1: %2").arg(path, reason));
        Error failure = lwzip::compressingError(path);
        // 0 means that no system call is known to have failed, and the error then carries no
        // underlying one.
        if (m_failureErrorNumber != 0)
            failure.setUnderlyingError(posixError(m_failureErrorNumber));
        setOutError(error, failure);
        return false;
    };
    // Reset before the first possible failure, because fail() reads it and would otherwise attach
    // the errno of an earlier build.
    m_failureErrorNumber = 0;
    if (!QFileInfo(directoryPath).isDir())
        return fail(QStringLiteral("%1 is not a folder").arg(directoryPath));
    QString reason;
    for (const LWZipMemoryEntry& entry : memoryEntries) {
        if (!LWZipArchive::isSafeEntryName(entry.name.toUtf8(), reason))
            return fail(QStringLiteral("entry %1: %2").arg(entry.name, reason));
    }
    // A file that changes while it is archived spoils the planned layout: one more try.
    for (int attempt = 0;; ++attempt) {
        m_report = {};
        switch (build(path, directoryPath, memoryEntries, reason)) {
        case BuildResult::Built:
            PMLOG_DEBUG(QStringLiteral("Built %1: %2 entries read, %3 copied.")
                            .arg(path, QString::number(m_report.entriesRead), QString::number(m_report.entriesCopied)));
            return true;
        case BuildResult::NeedsZip64:
            // This writer has no layout for an archive minizip writes, so the next build has
            // nothing to copy from and reads every file.
            m_last.reset();
            m_report = {};
            m_report.builtByMinizip = true;
            if (!memoryEntries.isEmpty())
                return fail(QStringLiteral("entries in memory cannot go into an archive that needs zip64 records"));
            return LWZipArchive::_createZipFileWithMinizipAtPath(
                path, directoryPath, error, m_archiveCheck, m_replaceCheck, &m_report.targetChanged, &m_report.written);
        case BuildResult::FileChanged:
            // Attempt 0 plans again from the start with the file's new size; a change during
            // attempt 1 fails the call, so build() runs at most twice.
            if (attempt == 0)
                continue;
            return fail(reason);
        case BuildResult::Failed:
            return fail(reason);
        }
    }
}

LWZipWriter::BuildResult LWZipWriter::build(
    const QString& path, const QString& directoryPath, const QList<LWZipMemoryEntry>& memoryEntries, QString& reason)
{
    auto stepAllowed = [this](Step step) {
        if (!m_stepHook)
            return true;
        // Cleared so that a hook that refuses without setting errno is recorded as 0, not as
        // whatever an earlier call left behind.
        errno = 0;
        const bool allowed = m_stepHook(step);
        if (!allowed)
            m_failureErrorNumber = errno;
        return allowed;
    };
    // Keeps the errno of a failed system call before cleaning up can change it.
    auto noteErrno = [this] { m_failureErrorNumber = errno; };
    // Read before any file is looked at: whatever changes from now on gets a later change time.
    timespec buildStart {};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &buildStart);

    // The source's descriptor is duplicated so that build() owns `previous` in both modes and can
    // close it without closing the source's own.
    const int previous = m_copySource ? ::fcntl(m_copySource->fileDescriptor(), F_DUPFD_CLOEXEC, 0) : openLastArchive();
    int output = -1;
    QString temporary;
    // Every unsuccessful exit goes through here. Any copying thread must have finished first,
    // since it uses both descriptors by number and a closed number can be reused for another file.
    auto finishWith = [&](BuildResult outcome) {
        if (output >= 0)
            ::close(output);
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        if (previous >= 0)
            ::close(previous);
        return outcome;
    };
    lwzip::Layout layout;
    // A folder build goes on without a previous archive and reads everything; an archive build has
    // no other place to take its entries from.
    if (m_copyingArchive && previous < 0) {
        reason = QStringLiteral("the archive to copy from is no longer as it was");
        return finishWith(BuildResult::Failed);
    }
    // m_last is not null when dereferenced here: without a source, `previous` came from
    // openLastArchive(), and a failure there has already returned. In a folder build the null
    // pointer tells the planner that nothing can be copied.
    const lwzip::LayoutResult planned = m_copyingArchive
        ? lwzip::planArchiveLayout(
            m_copySource ? m_copySource->archive() : *m_last, !m_copySource, memoryEntries, layout, reason)
        : lwzip::planLayout(directoryPath, memoryEntries, previous >= 0 ? m_last.get() : nullptr, layout, reason);
    switch (planned) {
    case lwzip::LayoutResult::Planned:
        break;
    case lwzip::LayoutResult::NeedsZip64:
        return finishWith(BuildResult::NeedsZip64);
    case lwzip::LayoutResult::Failed:
        return finishWith(BuildResult::Failed);
    }
    m_report.entriesRead = qsizetype(layout.toRead.size());
    m_report.entriesCopied = layout.entriesCopied;
    // A reference into the layout: writeEntries() completes the same object, and it is moved into
    // m_last only after the rename.
    lwzip::WrittenArchive& archive = layout.archive;
    archive.path = path;

    if (!stepAllowed(Step::CreateTemporaryFile)) {
        reason = QStringLiteral("cannot create a temporary file beside %1").arg(path);
        return finishWith(BuildResult::Failed);
    }
    // Locked while open: removeStaleTemporaryFilesBeside leaves it alone until it is renamed.
    output = lwzip::createTemporaryFileBeside(path, temporary, reason);
    if (output < 0) {
        noteErrno();
        return finishWith(BuildResult::Failed);
    }
    if (!stepAllowed(Step::WriteEntries)) {
        reason = QStringLiteral("cannot write the entries");
        return finishWith(BuildResult::Failed);
    }

    // The copies run on a thread of their own while this one reads, checksums and writes.
    QString copyReason;
    // Stops at the first failed range and leaves the reason in copyReason, which is the only sign
    // of failure, so it must be looked at after finish() and before the rename.
    auto copyAll = [&] {
        for (const lwzip::Layout::Copy& copy : layout.copies) {
            if (!lwzip::copyRange(previous, copy.from, output, copy.to, copy.length, copyReason))
                return;
        }
    };
    // Another writer's entries are checked while they are copied.
    QString verifyReason;
    // The indexes refer to the source archive's entries, not to the new layout's. As with the
    // copies, a non-empty reason is the failure signal.
    auto verifyAll = [&] {
        for (const size_t index : layout.copiedFromSource) {
            const lwzip::ArchiveEntry& entry = m_copySource->archive().entries[index];
            if (!m_copySource->verifyEntry(entry, verifyReason)) {
                verifyReason = QStringLiteral("entry %1 of %2: %3")
                                   .arg(QString::fromUtf8(entry.name), m_copySource->path(), verifyReason);
                return;
            }
        }
    };
    // Declared after the lambda and the strings it refers to, so that its destructor waits before
    // they are destroyed.
    std::optional<WorkBeside> copier;
    if (!layout.copies.empty()) {
        if (!stepAllowed(Step::CopyEntries)) {
            reason = QStringLiteral("cannot copy entries of the previous archive");
            return finishWith(BuildResult::Failed);
        }
        // A thread pays off only when this one has entries to read meanwhile; otherwise just
        // headers and the directory remain, and the copies are made right here.
        if (!layout.toRead.empty())
            copier.emplace(copyAll);
        else
            copyAll();
    }
    std::optional<WorkBeside> verifier;
    if (m_copySource && !layout.copiedFromSource.empty())
        verifier.emplace(verifyAll);
    // Shares the output descriptor with the copying thread, which works only because both sides
    // write at offsets from the same plan and not at a common file position.
    lwzip::PositionedWriter out(output);
    const BuildResult written = writeEntries(layout, buildStart, out, reason);
    // Buffered bytes can still fail here, after writeEntries() reported Built, which is why
    // out.failed() is asked again below. Both threads are then waited for before any return, as
    // finishWith() closes what they use.
    out.flush();
    if (copier)
        copier->finish();
    if (verifier)
        verifier->finish();
    if (written != BuildResult::Built) {
        // A reason is already set when a file changed; a failed write leaves it empty and the
        // writer's own reason is taken.
        if (reason.isEmpty())
            reason = out.reason();
        if (out.failed())
            m_failureErrorNumber = out.errorNumber();
        return finishWith(written);
    }
    if (!verifyReason.isEmpty()) {
        reason = verifyReason;
        return finishWith(BuildResult::Failed);
    }
    if (out.failed() || !copyReason.isEmpty()) {
        reason = out.failed() ? out.reason() : copyReason;
        m_failureErrorNumber = out.errorNumber();
        return finishWith(BuildResult::Failed);
    }

    if (!stepAllowed(Step::Sync)) {
        noteErrno();
        reason = QStringLiteral("cannot flush %1: %2").arg(temporary, lwzip::errnoText());
        return finishWith(BuildResult::Failed);
    }
    // Nothing replaces the target that its reader could not open. The check reads the complete file
    // while the sync waits for the device (reading gives the same bytes before and after the sync);
    // the rename waits for both.
    QString checkReason;
    // Starts as true so that a build without an archive check passes. The checking thread sets it,
    // so it is read only after finish().
    bool checked = true;
    std::optional<WorkBeside> checker;
    if (m_archiveCheck)
        checker.emplace([&] { checked = m_archiveCheck(temporary, checkReason); });
    const bool synced = ::fsync(output) == 0;
    // Saved at once, because waiting for the checker can overwrite errno. It means something only
    // when the sync failed.
    const int syncErrorNumber = errno;
    if (checker)
        checker->finish();
    if (!synced) {
        m_failureErrorNumber = syncErrorNumber;
        reason = QStringLiteral("cannot flush %1: %2").arg(temporary, QString::fromLocal8Bit(std::strerror(syncErrorNumber)));
        return finishWith(BuildResult::Failed);
    }
    if (!checked) {
        reason = QStringLiteral("the new archive %1 failed its check: %2").arg(temporary, checkReason);
        return finishWith(BuildResult::Failed);
    }
    if (!stepAllowed(Step::Rename)) {
        noteErrno();
        reason = QStringLiteral("cannot rename %1: %2").arg(temporary, lwzip::errnoText());
        return finishWith(BuildResult::Failed);
    }
    // As late as can be: whatever arrived at the target while this archive was built stays there.
    if (m_replaceCheck && !m_replaceCheck(path, reason)) {
        // Lets the caller tell a refused target from other failures, which also return false.
        m_report.targetChanged = true;
        return finishWith(BuildResult::Failed);
    }
    // The rename keeps what identifies the file; taken now, a file put there right after is not ours.
    const FileIdentity newFile = FileIdentity::ofDescriptor(output);
    if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        noteErrno();
        reason = QStringLiteral("cannot rename %1: %2").arg(temporary, lwzip::errnoText());
        return finishWith(BuildResult::Failed);
    }
    // Set only after the rename succeeded, so a failed build never reports a file as written.
    m_report.written = newFile;
    // The lock goes only once the file carries the target's name.
    ::close(output);
    // Marks the descriptor as closed, so that it cannot be closed a second time under a number
    // that may by then belong to another file.
    output = -1;
    // Makes the rename itself durable; the archive is complete either way.
    lwzip::syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    // The replaced archive's blocks are freed when its last descriptor closes: no need to wait.
    lwzip::closeInBackground(previous);

    // Looked up by path after the rename, so the remembered identity describes the file as the
    // next openLastArchive() will find it. If the lookup fails, the memory is dropped and the next
    // build reads everything.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        archive.file = lwzip::identityOf(st);
        // Moves the archive out of the layout, whose entries must not be used after this.
        m_last = std::make_unique<lwzip::WrittenArchive>(std::move(archive));
    } else {
        m_last.reset();
    }
    return BuildResult::Built;
}

LWZipWriter::BuildResult LWZipWriter::writeEntries(
    lwzip::Layout& layout, const timespec& buildStart, lwzip::PositionedWriter& out, QString& reason)
{
    lwzip::WrittenArchive& archive = layout.archive;
    // These headers need no file data: the CRC and sizes of their entries are already in
    // entry.stored from the planning.
    for (const size_t index : layout.headersToWrite) {
        const lwzip::ArchiveEntry& entry = archive.entries[index];
        out.seek(entry.localHeaderOffset);
        out.append(lwzip::localHeader(entry.name, entry.flag, entry.dosDate, entry.stored));
    }
    for (const size_t index : layout.toRead) {
        if (out.failed())
            return BuildResult::Failed;
        lwzip::ArchiveEntry& entry = archive.entries[index];
        const lwzip::EntrySource& source = layout.sources[index];
        // Copied before the append, which overwrites entry.stored with what was really written;
        // the two are compared below.
        const lwzip::StoredEntry planned = entry.stored;
        out.seek(entry.localHeaderOffset);
        if (source.memory) {
            lwzip::appendStoredEntry(out, lwzip::memoryChunks(source.memory->contents), source.entryName, entry.name,
                entry.flag, entry.dosDate, LWZipReadArchive::kMaximumEntrySize, entry.stored);
        } else {
            // Fails when the last path component is a symbolic link. Date and identity are then
            // taken from the open descriptor, so they belong to the file whose bytes are read even
            // if the path is replaced meanwhile.
            const int fd = ::open(QFile::encodeName(source.path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            struct stat st;
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                out.fail(QStringLiteral("cannot read %1: %2").arg(source.path, lwzip::errnoText()));
                if (fd >= 0)
                    ::close(fd);
                return BuildResult::Failed;
            }
            // Replaces the planned date, so that the local header and the directory record both
            // carry the date of the file actually read.
            entry.dosDate = lwzip::dosDateOfModification(st);
            entry.source = lwzip::identityOf(st);
            lwzip::appendStoredEntry(out, lwzip::fileChunks(fd, source.path), source.path, entry.name, entry.flag,
                entry.dosDate, LWZipReadArchive::kMaximumEntrySize, entry.stored);
            // A file changed while it was read, or since shortly before, is read again next time.
            struct stat after;
            // Needs both: unchanged times across the read, and a last change before the build
            // began. With a start of 100.004 s, a change at 100.000 s settles; one at 100.004 s
            // does not, since a later change in the same clock tick could bear the same stamp.
            entry.settled = ::fstat(fd, &after) == 0 && lwzip::sameFileAndTimes(entry.source, lwzip::identityOf(after))
                && lwzip::earlier(entry.source.changed, buildStart);
            ::close(fd);
        }
        // Offsets are fixed, so a file planned at 1000 stored bytes that now gives 1200 would run
        // 200 bytes past its place, into whatever was planned next. A change that keeps both sizes
        // passes. After a failed write the sizes prove nothing, so that case is left to the
        // failure checks.
        if (!out.failed()
            && (entry.stored.uncompressedSize != planned.uncompressedSize
                || entry.stored.compressedSize != planned.compressedSize)) {
            reason = QStringLiteral("%1 changed while it was archived").arg(source.path);
            return BuildResult::FileChanged;
        }
    }
    // The check at the top of the loop does not see a failure in the last entry.
    if (out.failed())
        return BuildResult::Failed;
    if (m_stepHook && !m_stepHook(Step::WriteDirectory)) {
        out.fail(QStringLiteral("cannot write the central directory"));
        return BuildResult::Failed;
    }
    QByteArray directory;
    // Runs after the loop above because CRCs, sizes and dates of the entries read are final only
    // now. Copied entries get their records here too.
    for (const lwzip::ArchiveEntry& entry : archive.entries) {
        directory += lwzip::centralDirectoryRecord(
            entry.name, entry.flag, entry.dosDate, entry.stored, entry.localHeaderOffset);
    }
    // The size is taken before the end record is added: three records of 60 bytes give 180, and
    // the end record follows at directoryOffset + 180.
    directory += lwzip::endOfCentralDirectoryRecord(archive.entries.size(), directory.size(), layout.directoryOffset);
    out.seek(layout.directoryOffset);
    out.append(directory);
    archive.directoryOffset = layout.directoryOffset;
    // Kept with the end record, as openLastArchive() reads the same number of bytes from this
    // offset and compares them all.
    archive.directory = std::move(directory);
    return out.failed() ? BuildResult::Failed : BuildResult::Built;
}
