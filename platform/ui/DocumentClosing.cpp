// DocumentWindowing: closing a document with its last window, and saving through the save panel.
#include "Document.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "PanelFolders.h"
#include "WindowController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

Error unsavedError(const Document& document)
{
    return Error::make(Document::kErrorDomain, Document::kFileWriteUnknownError,
        QCoreApplication::translate("DocumentWindowing", "The changes to “%1” could not be saved.")
            .arg(document.displayName()));
}

Error pathInUseError(const QString& path)
{
    Error error = Error::make(Document::kErrorDomain, Document::kFileWriteUnknownError,
        QCoreApplication::translate("DocumentWindowing", "“%1” is open in another window.")
            .arg(QFileInfo(path).fileName()));
    error.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey,
        QCoreApplication::translate("DocumentWindowing", "Close that document first, or choose another name."));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

} // namespace

// Closing --------------------------------------------------------------------------------------------

void DocumentWindowing::closeDocumentOfLastWindow(Document* document)
{
    if (m_closing.contains(document))
        return;
    m_closing.insert(document);
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    // Behind the running and queued saves and activities: a running save that fails leaves changes
    // that only show once it has ended.
    document->performActivityWithSynchronousWaiting(
        true, [self, pointer](DocumentActivityQueue::CompletionHandler done) {
            done();
            if (self && pointer)
                self->continueClosing(pointer);
        });
}

void DocumentWindowing::continueClosing(Document* document)
{
    if (!m_closing.contains(document) || document->isClosed())
        return; // shown again meanwhile, or closed by other means
    if (!document->isDocumentEdited()) {
        closeDocument(document, false);
        return;
    }
    if (!document->filePath()) {
        askToSaveUntitledChanges(document);
        return;
    }
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    document->saveToURL(
        *document->filePath(), document->fileType(), [self, pointer](const std::optional<Error>& error) {
            if (!self || !pointer || !self->m_closing.remove(pointer))
                return; // shown again while saving: it stays open
            if (error) {
                self->askAfterFailedSaveOnClose(pointer, *error);
                return;
            }
            // Changes made while the save ran are saved by the next round.
            self->closeDocumentOfLastWindow(pointer);
        });
}

void DocumentWindowing::finishClosingAfterSave(Document* document, bool saved)
{
    if (saved)
        closeDocumentOfLastWindow(document);
    else
        emit windowCloseCancelled(document);
}

void DocumentWindowing::askToSaveUntitledChanges(Document* document)
{
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    m_panels.askToSaveChanges(windowForSheet(document), document->displayName(),
        [self, pointer](DocumentPanels::UnsavedChangesChoice choice) {
            if (!self || !pointer || !self->m_closing.contains(pointer))
                return;
            switch (choice) {
            case DocumentPanels::UnsavedChangesChoice::Save:
                self->saveDocument(pointer, [self, pointer](bool saved) {
                    if (self && pointer && self->m_closing.remove(pointer))
                        self->finishClosingAfterSave(pointer, saved);
                });
                break;
            case DocumentPanels::UnsavedChangesChoice::Discard:
                self->closeDocument(pointer, true);
                break;
            case DocumentPanels::UnsavedChangesChoice::Cancel:
                self->m_closing.remove(pointer);
                emit self->windowCloseCancelled(pointer);
                break;
            }
        });
}

void DocumentWindowing::closeDocument(Document* document, bool discardingChanges)
{
    m_closing.remove(document);
    // Discarded changes are not saved by close(), not even into an untitled document's autosave.
    if (discardingChanges)
        document->updateChangeCount(DocumentChangeType::ChangeCleared);
    // close() saves what is still unsaved. It fails only when changes made since the last check
    // could not be saved; the document cannot keep them once closed, and its windows close with it,
    // so the error stands on its own.
    if (!document->close() && !discardingChanges)
        presentError(unsavedError(*document));
}

// Saving ---------------------------------------------------------------------------------------------

void DocumentWindowing::saveDocument(Document* document, SaveCompletion completion)
{
    if (!document->filePath()) {
        runSavePanel(document, std::move(completion));
        return;
    }
    saveToPath(document, *document->filePath(), false, std::move(completion));
}

void DocumentWindowing::saveDocumentAs(Document* document, SaveCompletion completion)
{
    runSavePanel(document, std::move(completion));
}

void DocumentWindowing::runSavePanel(Document* document, SaveCompletion completion)
{
    const QStringList extensions = m_controller.fileExtensionsForType(document->fileType());
    QString proposed;
    if (document->filePath()) {
        proposed = *document->filePath();
    } else {
        // A new deck is proposed where the user last opened or saved one, else in the documents folder.
        proposed = QDir(PanelFolders::startFolder()).filePath(
            document->displayName() + (extensions.isEmpty() ? QString() : QStringLiteral(".") + extensions.first()));
    }
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    // The panel is a sheet: it runs as an activity, so no save or other activity starts under it.
    document->performActivityWithSynchronousWaiting(true,
        [self, pointer, proposed, completion = std::move(completion)](DocumentActivityQueue::CompletionHandler done) {
            if (!self || !pointer) {
                done();
                return;
            }
            const QStringList filters = self->nameFiltersForType(pointer->fileType());
            self->m_panels.chooseSavePath(self->windowForSheet(pointer), proposed, filters,
                [self, pointer, completion, done](const std::optional<QString>& path) {
                    done();
                    if (!self || !pointer || !path) {
                        if (completion)
                            completion(false);
                        return;
                    }
                    Document* open = self->m_controller.documentForURL(*path);
                    if (open && open != pointer) {
                        self->presentError(pathInUseError(*path), self->windowForSheet(pointer));
                        if (completion)
                            completion(false);
                        return;
                    }
                    self->saveToPath(pointer, *path, true, completion);
                });
        });
}

void DocumentWindowing::saveToPath(Document* document, const QString& path, bool newPath, SaveCompletion completion)
{
    QPointer<DocumentWindowing> self(this);
    QPointer<Document> pointer(document);
    document->saveToURL(
        path, document->fileType(), [self, pointer, path, newPath, completion](const std::optional<Error>& error) {
            if (self && pointer) {
                if (!error)
                    self->m_shownAutosaveFailures.remove(pointer);
                if (error && !newPath && error->domain() == Document::kErrorDomain
                    && error->code() == Document::kFileChangedOnDiskError) {
                    // Not written over someone else's file: the user decides whose version stays.
                    self->askAboutChangedFile(pointer);
                } else if (error) {
                    self->noteSaveFailureTold(pointer, *error);
                    self->presentError(*error, self->windowForSheet(pointer));
                } else if (newPath) {
                    self->m_controller.noteNewRecentDocumentURL(path);
                    // A copy's given name served while it had no file; now its file names it.
                    pointer->setDisplayName(std::nullopt);
                    for (WindowController* controller : self->m_windows.value(pointer))
                        controller->synchronizeWindowTitleWithDocumentName();
                }
            }
            if (completion)
                completion(!error);
        });
}
