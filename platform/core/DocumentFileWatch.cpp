// Document: following the document's file on disk, so that a change made by someone else is
// neither overwritten nor missed.
#include "Document.h"
#include "FileChangeWatch.h"
#include "SystemLog.h"

#include <QCoreApplication>
#include <QFileInfo>

void Document::recordFileOnDisk(const FileIdentity& identity)
{
    // The new baseline for later comparisons. Clearing the reported change lets the same state on
    // disk be reported again if it differs from this baseline.
    m_fileOnDisk = identity;
    m_reportedFileChange.reset();
    watchFile();
}

bool Document::hasFileChangedOnDisk() const
{
    // Looks at the disk on each call. Without a path or a recorded baseline there is nothing to
    // compare, and the answer is false.
    return m_filePath && m_fileOnDisk && FileIdentity::ofPath(*m_filePath) != *m_fileOnDisk;
}

void Document::watchFile()
{
    if (m_closed || !m_filePath)
        return;
    // Made and connected once; later calls only point the same watch at the current path, so the
    // signal is not delivered twice.
    if (!m_fileWatch) {
        m_fileWatch = new FileChangeWatch(this);
        connect(m_fileWatch, &FileChangeWatch::changed, this, &Document::fileOnDiskMayHaveChanged);
    }
    if (!m_fileWatch->watch(*m_filePath))
        systemLogLine(QStringLiteral("Document: cannot watch %1 for changes by others").arg(*m_filePath));
}

void Document::fileOnDiskMayHaveChanged()
{
    // Starting a running timer begins its wait again, so a burst of events leads to one timeout
    // after the last of them.
    if (!m_closed)
        m_fileCheckTimer.start();
}

void Document::checkFileOnDisk()
{
    if (m_closed || !m_filePath || !m_fileOnDisk)
        return;
    // A save of ours replaces the file; it records what it wrote and looks again when it ends.
    if (m_runningSave)
        return;
    // Watching comes before looking, so a change made after the identity was taken is still
    // noticed.
    watchFile();
    const FileIdentity current = FileIdentity::ofPath(*m_filePath);
    if (current == *m_fileOnDisk)
        return;
    // A file that is gone is reported even without edits, since a revert would have nothing to
    // read.
    if (!isDocumentEdited() && current.exists) {
        // Nothing of ours to lose: show what is on disk now.
        if (!m_revertQueued) {
            // Set before the call, so further checks do not queue a second revert while this one
            // is pending.
            m_revertQueued = true;
            revertToContentsOfURL(*m_filePath, m_fileType);
        }
        return;
    }
    noteFileChangedOnDisk(current);
}

void Document::noteFileChangedOnDisk(const FileIdentity& current)
{
    // Each state on disk is announced once; a further, different change is announced again.
    if (m_reportedFileChange == current)
        return;
    m_reportedFileChange = current;
    emit fileChangedOnDisk();
}

Error Document::fileChangedOnDiskError(const QString& path) const
{
    // Checked when the error is built, and decides only which wording is used.
    const bool gone = !QFileInfo::exists(path);
    Error error = Error::make(kErrorDomain, kFileChangedOnDiskError,
        gone ? QCoreApplication::translate(
            "Document", "The document “%1” could not be saved because its file has been moved or deleted.")
                   .arg(displayName())
             : QCoreApplication::translate("Document",
                 "The document “%1” could not be saved because its file has been changed by another application.")
                   .arg(displayName()));
    error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey,
        QCoreApplication::translate("Document",
            "Keep your version and save it over the file, go back to the version on disk, or save yours elsewhere."));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}
