#include "LWSendCopyShareMenuDelegate.h"

#include "LWAppDelegate.h"
#include "LWCardClipboard.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWMainBundleStrings.h"
#include "LWSharingServices.h"
#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "PMLogger.h"

#include <QCoreApplication>
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QThreadPool>
#include <QUuid>

namespace {

class Unblocking : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// What the copy holds, taken on the main thread.
struct Snapshot {
    std::shared_ptr<LWDeck> deck;
    LWCUserDocumentSettings settings;
    QMap<QString, QByteArray> attachments;
    QString fileName;
};

Snapshot takeSnapshot(LWFlashcardsDocument& document)
{
    Snapshot snapshot;
    snapshot.deck = document.deck()->duplicate();
    LWDeck::traverseAllCards(snapshot.deck->cards(), [](const std::shared_ptr<LWCard>& card, bool isTopic, bool&) {
        if (isTopic)
            return;
        if (auto* studyCard = dynamic_cast<LWStudyCard*>(card.get())) {
            studyCard->setStudyStats(std::make_shared<LWStudyStats>());
            studyCard->setReverseStudyStats(std::make_shared<LWStudyStats>());
        }
    });
    snapshot.deck->updateStudyCardsCountAndDeckProgress();
    if (document.userDocumentSettings())
        snapshot.settings = *document.userDocumentSettings();
    QStringList names = LWCardClipboard::imageNamesUsedInCards(snapshot.deck->cards());
    if (const std::shared_ptr<LWCoverStyle> cover = snapshot.deck->coverStyle(); cover && cover->customImageName())
        names << *cover->customImageName();
    for (const QString& name : std::as_const(names)) {
        if (const std::optional<QByteArray> data = document.dataForAttachmentWithName(name))
            snapshot.attachments.insert(name, *data);
    }
    snapshot.fileName = document.derivedFileBaseName() + QStringLiteral(".")
        + LWFlashcardsDocument::flashcardsDocumentFileExtension();
    return snapshot;
}

} // namespace

LWSendCopyShareMenuDelegate::LWSendCopyShareMenuDelegate(
    LWFlashcardsDocumentWindowController* windowController, QMenu* menu)
    : QObject(menu)
    , m_windowController(windowController)
    , m_temporaryFolder(&LWSessionTemporaryDirectoryPath)
{
    if (!windowController)
        PMLOG_WARN(QStringLiteral("Warning: Required outlet not set: self.flashcardsDocumentWindowController in "
                                  "LWSendCopyShareMenuDelegate."));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuNeedsUpdate(menu); });
}

void LWSendCopyShareMenuDelegate::menuNeedsUpdate(QMenu* menu)
{
    menu->clear();
    menu->addAction(LWMainBundleLocalizedString(QStringLiteral("SendCopyMenuLoading")))->setEnabled(false);
    const quint64 generation = ++m_generation;
    QPointer<QMenu> shown(menu);
    QPointer<LWSendCopyShareMenuDelegate> self(this);
    const auto fill = [self, shown, generation](const std::optional<QString>& path, const std::optional<Error>&) {
        if (!self || !shown || self->m_generation != generation)
            return;
        shown->clear();
        const QList<QAction*> services = path
            ? LWSharingServices::lwMenuItemsForSharingItems(QList<QUrl> { QUrl::fromLocalFile(*path) }, shown)
            : QList<QAction*>();
        if (services.isEmpty())
            shown->addAction(LWMainBundleLocalizedString(QStringLiteral("SendCopyMenuError")))->setEnabled(false);
        else
            shown->addActions(services);
    };
    const std::optional<QString> folder = m_temporaryFolder ? m_temporaryFolder() : std::nullopt;
    LWFlashcardsDocument* document = m_windowController ? m_windowController->flashcardsDocument() : nullptr;
    if (!document || !folder) {
        fill(std::nullopt, Error::make(QStringLiteral("LWSendCopyErrorDomain"), 1, QStringLiteral("No document")));
        return;
    }
    _makeSharableTempCopyOfDocument(document, *folder, fill);
}

void LWSendCopyShareMenuDelegate::_makeSharableTempCopyOfDocument(
    LWFlashcardsDocument* document, const QString& folder, CopyCompletion completion)
{
    const auto finish = [completion](std::optional<QString> path, std::optional<Error> error) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return;
        QMetaObject::invokeMethod(
            application, [completion, path, error] { completion(path, error); }, Qt::QueuedConnection);
    };
    if (!document || !document->deck()) {
        finish(std::nullopt, Error::make(QStringLiteral("LWSendCopyErrorDomain"), 1, QStringLiteral("No deck")));
        return;
    }
    auto snapshot = std::make_shared<Snapshot>(takeSnapshot(*document));
    QThreadPool::globalInstance()->start([snapshot, folder, finish] {
        const QString copyFolder = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        if (!QDir().mkpath(copyFolder)) {
            finish(std::nullopt, Error::make(QStringLiteral("LWSendCopyErrorDomain"), 2,
                                     QStringLiteral("Error making folder: %1").arg(copyFolder)));
            return;
        }
        const QString path = QDir(copyFolder).filePath(snapshot->fileName);
        LWZipBackedBinaryDocumentPersistence storage;
        for (auto it = snapshot->attachments.cbegin(); it != snapshot->attachments.cend(); ++it)
            storage.addNewAttachmentWithData(it.value(), it.key());
        Unblocking delegate;
        Error error;
        const bool written = storage.writeDeck(snapshot->deck, &snapshot->settings, QUrl::fromLocalFile(path),
            LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &error);
        storage.closeAndRemoveCachedFile();
        if (!written) {
            PMLOG_WARN(QStringLiteral("Error writing a copy to send: %1").arg(error.toString()));
            finish(std::nullopt, error);
            return;
        }
        finish(path, std::nullopt);
    });
}
