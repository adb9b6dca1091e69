/*
 * Builds the menu of sharing services and, for a chosen one, writes a statistics-free copy of the
 * deck to hand over. The main thread takes a snapshot, a pool thread turns it into a file in a
 * folder of its own, and the result is queued back to the main thread, where copyFinished gives it
 * to the service. The two sides share just a CopyProgress: the worker raises its fraction, which a
 * timer shows, and the main thread sets its cancelled flag, which the worker checks between steps.
 * The pointer to the current CopyProgress also marks that a copy is in the making.
 */
#include "LWSendCopyShareMenuDelegate.h"

#include "LWApplicationContext.h"
#include "LWCardClipboard.h"
#include "LWFlashcardsDocument.h"
#include "LWMainBundleStrings.h"
#include "LWSharingServices.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <QThreadPool>
#include <QUuid>

namespace {

// writeDeck takes a delegate to tell when the user may go on working. The worker writes a private
// duplicate and holds up nobody, so the call has nothing to do here.
class Unblocking : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// What the copy holds, taken on the main thread; the pictures' bytes are read by the worker.
struct Snapshot {
    std::shared_ptr<LWDeck> deck;
    LWCUserDocumentSettings settings;
    QStringList attachmentNames;
    LWFlashcardsDocument::AttachmentReader readAttachment;
    QString fileName;
};

// Must run on the main thread, because it reads the live document. What it returns no longer
// depends on later edits of the deck: the cards are a duplicate and the settings are copied by
// value.
Snapshot takeSnapshot(LWFlashcardsDocument& document)
{
    Snapshot snapshot;
    snapshot.deck = document.deck()->duplicate();
    LWDeck::traverseAllCards(snapshot.deck->cards(), [](const std::shared_ptr<LWCard>& card, bool isTopic, bool&) {
        if (isTopic)
            return;
        // Topics are skipped above, and other card types fail the cast and stay as they are. Each
        // direction gets its own new statistics object, so the two never share one.
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
            studyCard->setStudyStats(std::make_shared<LWStudyStats>());
            studyCard->setReverseStudyStats(std::make_shared<LWStudyStats>());
        }
    });
    // The duplicate's totals still reflect the old statistics, so they are computed again after
    // the reset.
    snapshot.deck->updateStudyCardsCountAndDeckProgress();
    if (document.userDocumentSettings())
        snapshot.settings = *document.userDocumentSettings();
    // The cover picture may also be used on a card. Without removing duplicates it would be added
    // to the file twice and counted twice in the progress.
    QStringList names = LWCardClipboard::imageNamesUsedInCards(snapshot.deck->cards());
    if (const std::shared_ptr<LWCoverStyle> cover = snapshot.deck->coverStyle(); cover && cover->customImageName())
        names << *cover->customImageName();
    names.removeDuplicates();
    snapshot.attachmentNames = names;
    snapshot.readAttachment = document.attachmentReaderForAnyThread();
    snapshot.fileName = document.derivedFileBaseName() + QStringLiteral(".")
        + LWFlashcardsDocument::flashcardsDocumentFileExtension();
    return snapshot;
}

Error sendCopyError(qint64 code, const QString& description)
{
    return Error::make(QStringLiteral("LWSendCopyErrorDomain"), code, description);
}

// The first real window above a menu (menus are windows of their own).
QWidget* windowOfMenu(QMenu* menu)
{
    // Walks up the parents past submenus and plain widgets. A null menu, or one without such a
    // window above it, gives null, and the dialogs then open without a parent.
    for (QWidget* widget = menu ? menu->parentWidget() : nullptr; widget; widget = widget->parentWidget()) {
        if (widget->isWindow() && !qobject_cast<QMenu*>(widget))
            return widget;
    }
    return nullptr;
}

// How often the progress window looks at the worker's progress.
constexpr int kProgressPollMilliseconds = 100;
// Share of the progress bar for reading the pictures; the rest is writing the file.
constexpr double kPicturesShare = 0.7;

} // namespace

// The menu is the QObject parent and so deletes the delegate. It is also the context of the
// connection below, which ends with the delegate.
LWSendCopyShareMenuDelegate::LWSendCopyShareMenuDelegate(
    LWDeckWindowServices* windowController, QMenu* menu)
    : QObject(menu)
    , m_windowController(windowController)
    , m_menu(menu)
    , m_temporaryFolder(&LWSessionTemporaryDirectoryPath)
{
    if (!windowController)
        PMLOG_WARN(QStringLiteral("Warning: Required outlet not set: self.flashcardsDocumentWindowController in "
                                  "LWSendCopyShareMenuDelegate."));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

LWSendCopyShareMenuDelegate::~LWSendCopyShareMenuDelegate()
{
    // The worker holds its own reference to the progress object, so setting the flag is enough and
    // nothing waits here. The progress window belongs to the deck window, not to this object, and
    // has to be deleted explicitly; the QPointer is null if the deck window went first.
    if (m_copy)
        m_copy->cancelled = true;
    delete m_progressWindow;
}

void LWSendCopyShareMenuDelegate::menuNeedsUpdate(QMenu* menu)
{
    menu->clear();
    // The services come first; the copy is made only for the one chosen.
    LWFlashcardsDocument* document = m_windowController ? m_windowController->flashcardsDocument() : nullptr;
    if (!document || !m_temporaryFolder || !m_temporaryFolder()) {
        menu->addAction(LWMainBundleLocalizedString(QStringLiteral("SendCopyMenuError")))->setEnabled(false);
        return;
    }
    for (const LWSharingService& service : LWSharingServices::fileSharingServices()) {
        QAction* action = menu->addAction(service.image, service.title);
        // The items stay visible but disabled while a copy is being made, matching the early
        // return in sendCopyWithService.
        action->setEnabled(!m_copy);
        // The service is captured by value because the action outlives the list this loop runs
        // over.
        connect(action, &QAction::triggered, this, [this, service] { sendCopyWithService(service); });
    }
}

void LWSendCopyShareMenuDelegate::sendCopyWithService(const LWSharingService& service)
{
    // One copy at a time: m_copy and m_progressWindow have room for a single one.
    if (m_copy)
        return;
    const std::optional<QString> folder = m_temporaryFolder ? m_temporaryFolder() : std::nullopt;
    LWFlashcardsDocument* document = m_windowController ? m_windowController->flashcardsDocument() : nullptr;
    if (!document || !folder) {
        // m_copy is still null here, so copyFinished does not take this for a cancellation and
        // shows the error box.
        copyFinished(service, std::nullopt, sendCopyError(1, QStringLiteral("No document")));
        return;
    }
    auto progress = std::make_shared<CopyProgress>();
    m_copy = progress;
    auto* window = new QProgressDialog(LWMainBundleLocalizedString(QStringLiteral("SendCopyMenuLoading")),
        LWMainBundleLocalizedString(QStringLiteral("DownloadCardsCancelButtonTitle")), 0, 1000, windowOfMenu(m_menu));
    window->setObjectName(QStringLiteral("LWSendCopyProgress"));
    window->setWindowModality(Qt::WindowModal);
    // With auto-close or auto-reset the dialog would hide by itself on reaching 1000, before the
    // completion has arrived. copyFinished is what takes it away.
    window->setAutoClose(false);
    window->setAutoReset(false);
    window->setMinimumDuration(500);
    window->setValue(0);
    m_progressWindow = window;
    // Captures the progress object rather than reading m_copy, so Cancel can only stop the copy
    // this window was made for.
    connect(window, &QProgressDialog::canceled, this, [progress] { progress->cancelled = true; });
    // As a child of the window the timer stops when the window is deleted. A fraction of 0.35 sets
    // the bar to 350 of 1000.
    auto* poll = new QTimer(window);
    connect(poll, &QTimer::timeout, window, [window, progress] {
        window->setValue(int(std::clamp(progress->fraction.load(), 0.0, 1.0) * 1000));
    });
    poll->start(kProgressPollMilliseconds);

    QPointer<LWSendCopyShareMenuDelegate> self(this);
    _makeSharableTempCopyOfDocument(
        document, *folder,
        [self, service, progress](const std::optional<QString>& path, const std::optional<Error>& error) {
            // The completion can arrive after the delegate was destroyed, or when m_copy no longer
            // is the copy it belongs to. A finished file then has no taker, and its whole folder
            // is removed.
            if (!self || self->m_copy != progress) {
                // Nobody to hand it to any more.
                if (path)
                    QDir(QFileInfo(*path).absolutePath()).removeRecursively();
                return;
            }
            self->copyFinished(service, path, error);
        },
        progress);
}

void LWSendCopyShareMenuDelegate::copyFinished(
    const LWSharingService& service, const std::optional<QString>& path, const std::optional<Error>& error)
{
    // Has to be read before the reset below, which drops the flag along with the object. The reset
    // also lets the next copy start.
    const bool cancelled = m_copy && m_copy->cancelled;
    m_copy.reset();
    if (m_progressWindow)
        m_progressWindow->deleteLater();
    m_progressWindow = nullptr;
    // A cancelled copy ends silently, because the user asked for it; other failures are logged and
    // shown.
    if (!path) {
        if (!cancelled) {
            PMLOG_WARN(QStringLiteral("No copy to send: %1").arg(error ? error->toString() : QString()));
            auto* box = new QMessageBox(QMessageBox::Warning, QString(),
                LWMainBundleLocalizedString(QStringLiteral("SendCopyMenuError")), QMessageBox::Ok, windowOfMenu(m_menu));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        }
        return;
    }
    const QList<QUrl> items { QUrl::fromLocalFile(*path) };
    const QString copyFolder = QFileInfo(*path).absolutePath();
    switch (service.kind) {
    case LWSharingService::Kind::Mail: {
        // Copied to a local so that the callback needs no access to this delegate, which may be
        // gone when the mail command ends.
        const std::chrono::milliseconds lifetime = m_mailedCopyLifetime;
        LWSharingServices::mailFilesAsAttachments(items, [copyFolder, lifetime](bool handedOver) {
            // Left for the user to attach by hand when the mail program could not take it.
            if (!handedOver || !QCoreApplication::instance())
                return;
            // The timer's context is the application, so the copy is removed even after the deck
            // window has closed. If the application quits first, the timer never fires and the
            // folder is left to the session's clean-up.
            QTimer::singleShot(lifetime, QCoreApplication::instance(),
                [copyFolder] { QDir(copyFolder).removeRecursively(); });
        });
        break;
    }
    case LWSharingService::Kind::Reveal:
    case LWSharingService::Kind::CopyFile:
        if (service.perform)
            service.perform(items);
        break;
    }
}

void LWSendCopyShareMenuDelegate::_makeSharableTempCopyOfDocument(LWFlashcardsDocument* document,
    const QString& folder, CopyCompletion completion, std::shared_ptr<CopyProgress> progress)
{
    // Posts the completion even when called on the main thread, so it never runs before
    // _makeSharableTempCopyOfDocument has returned. Without an application there is no thread to
    // post to, and the completion is dropped.
    const auto finish = [completion](std::optional<QString> path, std::optional<Error> error) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application, [completion, path, error] { completion(path, error); }, Qt::QueuedConnection);
    };
    if (!document || !document->deck()) {
        finish(std::nullopt, sendCopyError(1, QStringLiteral("No deck")));
        return;
    }
    // Lets the worker use the progress object without null checks when the caller passed none.
    if (!progress)
        progress = std::make_shared<CopyProgress>();
    // Taken before the worker starts, while still on the main thread. The shared pointer keeps the
    // snapshot alive until the worker is done, even if the document closes meanwhile.
    auto snapshot = std::make_shared<Snapshot>(takeSnapshot(*document));
    QThreadPool::globalInstance()->start([snapshot, folder, finish, progress] {
        // A folder per copy lets the file keep the document's own name without clashing with
        // earlier copies, and lets a clean-up remove the folder without touching another copy.
        const QString copyFolder = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (!QDir().mkpath(copyFolder)) {
            finish(std::nullopt, sendCopyError(2, QStringLiteral("Error making folder: %1").arg(copyFolder)));
            return;
        }
        // Captures by reference, which holds because it is called only inside this worker
        // function.
        const auto stopped = [&] {
            QDir(copyFolder).removeRecursively();
            finish(std::nullopt, sendCopyError(3, QStringLiteral("Cancelled")));
        };
        const QString path = QDir(copyFolder).filePath(snapshot->fileName);
        LWZipBackedBinaryDocumentPersistence storage;
        const qsizetype count = snapshot->attachmentNames.size();
        for (qsizetype i = 0; i < count; ++i) {
            // Checked before each picture, so a cancellation takes effect after at most the one
            // being read. The storage's cached file is removed on this way out just as after
            // writing.
            if (progress->cancelled) {
                storage.closeAndRemoveCachedFile();
                stopped();
                return;
            }
            const QString& name = snapshot->attachmentNames.at(i);
            // One picture at a time in memory, however many the deck holds.
            if (const std::optional<QByteArray> data = snapshot->readAttachment(name))
                storage.addNewAttachmentWithData(*data, name);
            // With four pictures, the second one brings this to 0.7 * 2 / 4 = 0.35. A picture that
            // could not be read is left out but still counts as a step.
            progress->fraction = kPicturesShare * double(i + 1) / double(count);
        }
        // A deck without pictures skips the loop and starts writing from here.
        progress->fraction = kPicturesShare;
        Unblocking delegate;
        Error error;
        // A cancellation after the last picture skips the writing altogether and leaves `written`
        // false with an unset error.
        const bool written = !progress->cancelled
            && storage.writeDeck(snapshot->deck, &snapshot->settings, QUrl::fromLocalFile(path),
                LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &error);
        storage.closeAndRemoveCachedFile();
        // Tested before `written`, so that a skipped or interrupted write counts as cancelled and
        // is not logged as a write error.
        if (progress->cancelled) {
            stopped();
            return;
        }
        if (!written) {
            PMLOG_WARN(QStringLiteral("Error writing a copy to send: %1").arg(error.toString()));
            QDir(copyFolder).removeRecursively();
            finish(std::nullopt, error);
            return;
        }
        progress->fraction = 1.0;
        finish(path, std::nullopt);
    });
}
