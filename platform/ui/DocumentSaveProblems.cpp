// DocumentWindowing: telling the user in the document's window when saving goes wrong, and asking
// what to do: a file changed by someone else, an autosave that failed, a close that cannot save.
// Without a window, nothing is asked: the document refuses or fails the save on its own, and the
// failure stays in the log.
#include "Document.h"
#include "DocumentWindowing.h"

#include <QFileInfo>
#include <QPointer>

namespace {

// Two failures are the same when they say the same: one alert each, not one per autosave.
QString failureKey(const Error& error)
{
    // All three values go in with one arg() call, so a "%1" inside a description is not replaced
    // again. Domain "Doc", code 5 and "Disk full" give "Doc 5 Disk full".
    return QStringLiteral("%1 %2 %3")
        .arg(error.domain(), QString::number(error.code()), error.localizedDescription().value_or(QString()));
}

bool isChangedOnDisk(const Error& error)
{
    return error.domain() == Document::kErrorDomain && error.code() == Document::kFileChangedOnDiskError;
}

} // namespace

// Call it once per document, since a second call would handle each signal twice. The connections
// end with either object, and the captured document is the sender itself.
void DocumentWindowing::followSaveProblems(Document* document)
{
    connect(document, &Document::fileChangedOnDisk, this, [this, document] { askAboutChangedFile(document); });
    connect(document, &Document::autosaveFinished, this,
        [this, document](const std::optional<Error>& error) { autosaveFinished(document, error); });
}

// Runs a question as a document activity that lasts until the question calls the `done` it is
// given; each path through a question has to call it, or the activity never ends.
void DocumentWindowing::askAsActivity(Document* document, std::function<void(std::function<void()> done)> question)
{
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    document->performActivityWithSynchronousWaiting(
        true, [self, pointer, question = std::move(question)](DocumentActivityQueue::CompletionHandler done) {
            // Checked when the activity's turn comes, because the document may have closed or lost
            // its window while waiting. Questions can therefore use self, the document and its
            // window without testing them again at their start.
            if (!self || !pointer || pointer->isClosed() || !self->windowForSheet(pointer)) {
                done();
                return;
            }
            question(std::move(done));
        });
}

void DocumentWindowing::askAboutChangedFile(Document* document)
{
    // Without a window nothing is queued; askAsActivity() tests again for a window that goes away
    // later.
    if (!windowForSheet(document))
        return;
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    askAsActivity(document, [self, pointer](DocumentActivityQueue::CompletionHandler done) {
        const std::optional<QString> path = pointer->filePath();
        // Settled meanwhile (reverted, saved over): nothing left to ask.
        if (!path || !pointer->hasFileChangedOnDisk()) {
            done();
            return;
        }
        // Looked up just before asking, as it decides whether Take Theirs is offered.
        const bool gone = !QFileInfo::exists(*path);
        self->m_panels.askAboutChangedFile(self->windowForSheet(pointer), pointer->displayName(), gone,
            [self, pointer, done](DocumentPanels::ChangedFileChoice choice) {
                // The activity ends before the choice is carried out: the save panel runs as an
                // activity of its own and would otherwise wait behind this one. It also ends when
                // the document is already gone.
                done();
                if (!self || !pointer || pointer->isClosed())
                    return;
                // Shared by keeping and reverting. It holds guarded pointers because either
                // operation may finish after the document or the windowing is gone.
                auto presentFailure = [self, pointer](const std::optional<Error>& error) {
                    if (error && self && pointer)
                        self->presentError(*error, self->windowForSheet(pointer));
                };
                switch (choice) {
                case DocumentPanels::ChangedFileChoice::KeepMine:
                    pointer->saveOverChangedFile(presentFailure);
                    break;
                case DocumentPanels::ChangedFileChoice::TakeTheirs:
                    // Tested again because the answer arrives later than the check made before
                    // asking, and reading an absent path is undefined.
                    if (pointer->filePath())
                        pointer->revertToContentsOfURL(*pointer->filePath(), pointer->fileType(), presentFailure);
                    break;
                case DocumentPanels::ChangedFileChoice::SaveMineElsewhere:
                    // Needs no presentFailure, since saveToPath() presents its own errors.
                    self->saveDocumentAs(pointer);
                    break;
                }
            });
    });
}

// Tells each failure once until something changes, by remembering the last failure told for the
// document. Failures A, A, B, A give three alerts: the second A is silent, while the last one is
// told again because B replaced it. A successful autosave clears the memory, so A would then be
// told anew.
void DocumentWindowing::autosaveFinished(Document* document, const std::optional<Error>& error)
{
    if (!error) {
        m_shownAutosaveFailures.remove(document);
        return;
    }
    // A file changed by someone else has a question of its own (fileChangedOnDisk).
    if (isChangedOnDisk(*error) || !windowForSheet(document))
        return;
    const QString key = failureKey(*error);
    // A document without an entry yields an empty string, which no key equals, as a key holds at
    // least the code and two spaces.
    if (m_shownAutosaveFailures.value(document) == key)
        return;
    // Recorded before the question is queued, so the same failure arriving while the alert waits
    // or is open does not queue another.
    m_shownAutosaveFailures.insert(document, key);
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    // The activity may run after this call has returned, when the referenced error may be gone, so
    // it captures a copy.
    const Error failure = *error;
    askAsActivity(document, [self, pointer, failure](DocumentActivityQueue::CompletionHandler done) {
        self->m_panels.tellAutosaveFailed(
            self->windowForSheet(pointer), failure, [self, pointer, done](DocumentPanels::FailedSaveChoice choice) {
                done();
                if (self && pointer && !pointer->isClosed() && choice == DocumentPanels::FailedSaveChoice::SaveAs)
                    self->saveDocumentAs(pointer);
            });
    });
}

// saveToPath() calls this just before it presents an error, so both kinds of save share one memory
// of what the user was told.
void DocumentWindowing::noteSaveFailureTold(const Document* document, const Error& error)
{
    // The autosave that fails the same way next says nothing new.
    m_shownAutosaveFailures.insert(document, failureKey(error));
}

// By now continueClosing() has taken the document out of m_closing, so the close is no longer
// under way. Each answer either starts it again, finishes it or reports it as cancelled.
void DocumentWindowing::askAfterFailedSaveOnClose(Document* document, const Error& error)
{
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    askAsActivity(document, [self, pointer, error](DocumentActivityQueue::CompletionHandler done) {
        self->m_panels.askAfterFailedSaveOnClose(
            self->windowForSheet(pointer), error, [self, pointer, done](DocumentPanels::FailedSaveChoice choice) {
                done();
                if (!self || !pointer || pointer->isClosed())
                    return;
                switch (choice) {
                case DocumentPanels::FailedSaveChoice::SaveAs:
                    // A successful save goes through closeDocumentOfLastWindow() again, which
                    // picks up edits made meanwhile. A cancelled panel or a failed save reports
                    // the close as cancelled.
                    self->saveDocumentAs(pointer, [self, pointer](bool saved) {
                        if (self && pointer)
                            self->finishClosingAfterSave(pointer, saved);
                    });
                    break;
                case DocumentPanels::FailedSaveChoice::Discard:
                    // Passing true clears the change count first, so close() does not try to save
                    // the discarded changes again.
                    self->closeDocument(pointer, true);
                    break;
                case DocumentPanels::FailedSaveChoice::Cancel:
                    // A quit waiting for this window ends here.
                    emit self->windowCloseCancelled(pointer);
                    break;
                }
            });
    });
}

// Accepts a null document and answers false. An untitled document has no file to go back to; one
// with a file qualifies when edited, or unedited if the caller reports an error state.
bool DocumentWindowing::canRevertDocumentToSaved(const Document* document, bool inErrorState) const
{
    return document && !document->isClosed() && document->filePath() && (document->isDocumentEdited() || inErrorState);
}

// Does not consult canRevertDocumentToSaved(); it relies on the checks in askAsActivity() and on
// those made after the answer.
void DocumentWindowing::revertDocumentToSaved(Document* document)
{
    QPointer<DocumentWindowing> self(this);
    // Inside the lambda, `document` names a guarded pointer that hides the raw parameter, so a
    // document deleted meanwhile reads as null.
    askAsActivity(
        document, [self, document = QPointer<Document>(document)](DocumentActivityQueue::CompletionHandler done) {
            self->m_panels.confirmRevert(
                self->windowForSheet(document), document->displayName(), [self, document, done](bool revert) {
                    done();
                    // The alert can stay open for long, so everything the revert needs is tested
                    // after the answer, including the path read on the next line.
                    if (!revert || !self || !document || document->isClosed() || !document->filePath())
                        return;
                    document->revertToContentsOfURL(*document->filePath(), document->fileType(),
                        [self, document](const std::optional<Error>& error) {
                            if (error && self && document)
                                self->presentError(*error, self->windowForSheet(document));
                        });
                });
        });
}
