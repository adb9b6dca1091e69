#include "LWFlashcardsDocument.h"

#include "DocumentController.h"
#include "LWCUniqueId.h"
#include "LWCoverDrawing.h"
#include "LWDeckSaveError.h"
#include "LWDocumentFileTags.h"
#include "LWLocalizedStrings.h"
#include "LWPersistenceErrors.h"
#include "PMLogger.h"
#include "QVErrorSimulator.h"
#include "UndoManager.h"
#include "UntitledAutosave.h"
#include "UserDefaults.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

const QString kNullText = QStringLiteral("(null)");

QString fileURLText(const std::optional<QString>& path)
{
    return path ? QUrl::fromLocalFile(*path).toString() : kNullText;
}

// The name without its last extension; a leading dot does not start an extension.
QString deletingPathExtension(const QString& name, const std::optional<QString>& onlyExtension = std::nullopt)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    if (onlyExtension && name.mid(dot + 1) != *onlyExtension)
        return name;
    return name.left(dot);
}

} // namespace

// What a save needs after the user may go on working: taken while the main thread is blocked.
struct LWFlashcardsDocument::SaveCapture {
    std::shared_ptr<const LWCoverStyle> coverStyle;
    double studyProgress = 0;
    std::optional<QString> customImageName;
    std::optional<QByteArray> customImageData;
    QStringList tags;
};

LWFlashcardsDocument::LWFlashcardsDocument(QObject* parent)
    : Document(parent)
    , m_userDocumentSettings(std::make_shared<LWCUserDocumentSettings>())
    , m_zipBackedPersistence(std::make_shared<LWZipBackedBinaryDocumentPersistence>())
    , m_userDefaults(&UserDefaults::standard())
{
    connect(undoManager(), &UndoManager::changed, this, &LWFlashcardsDocument::undoStepsChanged);
    m_thumbnailWriter.setMaxThreadCount(1);
    noteLiveDocument(this, true);
}

LWFlashcardsDocument::~LWFlashcardsDocument()
{
    noteLiveDocument(this, false);
    abandonCardLoad();
    // Document's own destructor waits too, but only after this part of the object is gone, while
    // the write still uses it.
    waitForRunningWrite();
    waitForThumbnails();
}

// --- Class operations ------------------------------------------------------------------------------

QString LWFlashcardsDocument::flashcardsDocumentUTI()
{
    return LWZipBackedBinaryDocumentPersistence::flashcardsDocumentUTI();
}

QString LWFlashcardsDocument::flashcardsDocumentFileExtension()
{
    return LWZipBackedBinaryDocumentPersistence::flashcardsDocumentFileExtension();
}

void LWFlashcardsDocument::registerFlashcardsDocumentType(DocumentController& controller, Factory factory)
{
    controller.registerDocumentType(flashcardsDocumentUTI(), { flashcardsDocumentFileExtension() },
        [factory = std::move(factory)]() -> std::unique_ptr<Document> {
            if (factory)
                return factory();
            return std::make_unique<LWFlashcardsDocument>();
        });
}

LWFlashcardsDocument* LWFlashcardsDocument::documentForIdentifier(
    const QString& identifier, const DocumentController& controller)
{
    for (Document* document : controller.documents()) {
        auto* flashcards = qobject_cast<LWFlashcardsDocument*>(document);
        if (flashcards && flashcards->transientIdentifier() == identifier)
            return flashcards;
    }
    return nullptr;
}

// --- Creation --------------------------------------------------------------------------------------

bool LWFlashcardsDocument::initWithType(const QString& type, Error* error)
{
    if (!Document::initWithType(type, error))
        return false;
    m_isErrorState = false;
    auto deck = std::make_shared<LWDeck>();
    // One empty card: its placeholders are the card page's decoration, never the card's text.
    deck->setCards({ LWStudyCard::studyCardWithTop(QString(), QString(), 0) });
    deck->finishInitialization();
    setDeck(std::move(deck));
    return true;
}

bool LWFlashcardsDocument::initWithLegacyDeck(std::shared_ptr<LWDeck> deck)
{
    if (!deck || !Document::initWithType(flashcardsDocumentUTI()))
        return false;
    deck->finishInitialization();
    setDeck(std::move(deck));
    return true;
}

void LWFlashcardsDocument::setDeck(std::shared_ptr<LWDeck> deck)
{
    // Setting the model registers nothing with the undo manager, so a read leaves no undo steps.
    m_deck = std::move(deck);
    emit deckChanged();
    emit countsChanged();
}

// --- Reading ---------------------------------------------------------------------------------------

bool LWFlashcardsDocument::readFromURL(const QString& path, const QString& type, Error* error)
{
    // A read again starts from the whole deck of the read before.
    finishCardLoad();
    const bool isReread = m_deck || m_isErrorState;
    std::shared_ptr<LWCUserDocumentSettings> settings;
    Error readError;
    // A first open hands its cards over as they are decoded; a reread replaces a deck in use at once.
    LWZipBackedBinaryDocumentPersistence::CardSectionDecoder decoder;
    std::shared_ptr<LWDeck> deck = m_zipBackedPersistence->readDeckWithoutCardsFromURL(
        QUrl::fromLocalFile(path), &settings, isReread ? nullptr : &decoder, &readError);
    QV_INJECT_ERROR(&deck, &readError, std::nullopt);
    if (deck && settings) {
        m_userDocumentSettings = std::move(settings);
        m_isErrorState = false;
        m_lastAvailableFileSize = fileSizeAtPath(path);
        m_skippedEntryNames = m_zipBackedPersistence->skippedEntryNames();
        m_skippedEntriesReported = false;
        setDeck(std::move(deck));
        if (decoder)
            startCardLoad(std::move(decoder), path);
        emit settingsChanged();
        if (!m_skippedEntryNames.isEmpty()) {
            PMLOG_WARN(QStringLiteral("Document %1 holds %2 unusable entries, left out of the deck and of its next "
                                      "save: %3")
                           .arg(fileURLText(path), QString::number(m_skippedEntryNames.size()),
                               m_skippedEntryNames.join(QStringLiteral(", "))));
            emit skippedEntriesFound(m_skippedEntryNames);
        }
    } else {
        PMLOG_WARN(QStringLiteral("Error reading document: %1. Error: %2")
                       .arg(fileURLText(path), readError.domain().isEmpty() ? kNullText : readError.toString()));
        // The previous deck and settings stay; saving is refused until a read succeeds.
        m_isErrorState = true;
        setOutError(error, readError);
    }
    if (isReread && m_delegate)
        m_delegate->documentContentsReloadedFromDisk(this);
    // The document opens either way; the window shows the error view in the error state.
    return true;
}

QStringList LWFlashcardsDocument::takeSkippedEntryNamesToReport()
{
    if (m_skippedEntriesReported)
        return {};
    m_skippedEntriesReported = true;
    return m_skippedEntryNames;
}

void LWFlashcardsDocument::drawCoverInRect(
    QPainter& painter, const QRectF& rect, bool includeDeckProgressPieChart) const
{
    const LWCoverDrawing drawing(coverStyle(), m_deck ? m_deck->studyProgress() : 0,
        [this](const QString& name) { return dataForAttachmentWithName(name); });
    drawing.drawCoverInRect(painter, rect, includeDeckProgressPieChart);
}

bool LWFlashcardsDocument::readDeckMetadataFromURL(const QString& path, const QString& type, Error* error)
{
    m_isMetadataOnly = true;
    Error readError;
    std::shared_ptr<LWDeck> deck
        = m_zipBackedPersistence->readDeckMetadataFromURL(QUrl::fromLocalFile(path), &readError);
    if (!deck) {
        PMLOG_WARN(QStringLiteral("Error reading document deck metadata: %1. Error: %2")
                       .arg(fileURLText(path), readError.domain().isEmpty() ? kNullText : readError.toString()));
        setOutError(error, readError);
        return false;
    }
    setDeck(std::move(deck));
    return true;
}

qint64 LWFlashcardsDocument::fileSizeAtPath(const std::optional<QString>& path)
{
    if (!path)
        return -1;
    const QFileInfo info(*path);
    return info.isFile() ? info.size() : -1;
}

// --- Writing ---------------------------------------------------------------------------------------

Error LWFlashcardsDocument::metadataOnlyWriteError(const QString& path)
{
    return Error::make(kLWPersistenceErrorDomain, kLWPersistenceFailureCode,
        QStringLiteral("Attempt to write metadata-only document: %1").arg(path));
}

Error LWFlashcardsDocument::errorStateWriteError(const QString& path) const
{
    Error error = Error::make(kLWPersistenceErrorDomain, kLWPersistenceFailureCode,
        LWPersistenceLocalizedString(QStringLiteral("ErrorUnreadableDocumentNotSaved")));
    error.setUserInfoValue(Error::kFilePathKey, path);
    return error;
}

std::optional<Error> LWFlashcardsDocument::writeRefusal(const QString& path) const
{
    if (m_isMetadataOnly)
        return metadataOnlyWriteError(path);
    if (m_isErrorState || !m_deck)
        return errorStateWriteError(path);
    return std::nullopt;
}

bool LWFlashcardsDocument::canSave(Error* error) const
{
    // Asked on the main thread right before a save begins: only a whole deck is ever written, and a
    // card section found damaged now refuses the save.
    finishCardLoadForReading();
    const std::optional<Error> refusal = writeRefusal(filePath().value_or(displayName()));
    if (refusal)
        setOutError(error, *refusal);
    return !refusal;
}

bool LWFlashcardsDocument::writeToURL(
    const QString& path, const QString& type, const std::optional<QString>& originalContentsPath, Error* error)
{
    {
        std::lock_guard lock(m_writeMutex);
        m_writeRunning = true;
    }
    const auto writeEnded = qScopeGuard([this] {
        {
            std::lock_guard lock(m_writeMutex);
            m_writeRunning = false;
        }
        m_writeFinished.notify_all();
    });

    // canSave refused these already; this is the last line of defence for the file.
    if (const std::optional<Error> refusal = writeRefusal(path)) {
        setOutError(error, *refusal);
        return false;
    }

    // The main thread is blocked until the storage calls isReadyToUnblockUserInteractionNow: take
    // everything the tag and the thumbnail need now, while the model holds still.
    const QString deckName = displayName();
    // The copy of an untitled deck kept against a crash is nobody's file: no tags, no thumbnails.
    const bool isCrashCopy = untitledAutosave() && untitledAutosave()->path() == path;
    SaveCapture capture;
    if (const std::shared_ptr<LWCoverStyle> style = m_deck->coverStyle())
        capture.coverStyle = style->copy();
    capture.studyProgress = m_deck->studyProgress();
    if (capture.coverStyle)
        capture.customImageName = capture.coverStyle->usableCustomImageName();
    if (capture.customImageName)
        capture.customImageData = m_zipBackedPersistence->dataForAttachmentWithName(capture.customImageName);
    // The new file replaces the old one, and its attributes with it: carry the tags over.
    const QStringList originalTags
        = originalContentsPath ? LWDocumentFileTags::tagsOfFileAtPath(*originalContentsPath) : QStringList();
    capture.tags = LWDocumentFileTags::tagsUpdatedForStudyProgress(originalTags,
        m_userDefaults ? m_userDefaults->stringForKey(kPreferredTagForDecksWithUnstudiedCardsKey) : std::nullopt,
        capture.studyProgress);
    const bool prunedBefore = m_prunedSinceLastSave.exchange(false);

    QElapsedTimer timer;
    timer.start();
    const std::optional<QUrl> originalContentsURL
        = originalContentsPath ? std::optional<QUrl>(QUrl::fromLocalFile(*originalContentsPath)) : std::nullopt;
    Error writeError;
    // A failure simulated by the developers' error simulator stops the save before it touches the file.
    bool mayWrite = true;
    QV_INJECT_ERROR(&mayWrite, &writeError, std::nullopt);
    FileIdentity written;
    const bool ok = mayWrite
        && m_zipBackedPersistence->writeDeck(m_deck, m_userDocumentSettings.get(), QUrl::fromLocalFile(path), type,
            originalContentsURL, this, &writeError, fileIdentityToReplace(), nullptr, &written);
    if (!ok)
        setOutError(error, lwDeckSaveError(writeError, deckName, path));
    if (ok && written.exists)
        noteWrittenFileIdentity(written);
    // From here on (or from the unblock point inside the write) the model belongs to the main thread.

    if (ok) {
        m_lastAvailableFileSize = fileSizeAtPath(path);
        // Tags and thumbnails are for our file, not for one another program put there right after.
        if (!isCrashCopy && (!written.exists || FileIdentity::ofPath(path) == written)) {
            LWDocumentFileTags::setTagsOfFileAtPath(path, capture.tags);
            // The thumbnails are for the file manager, not part of the saved deck: they are drawn and
            // written after the save has answered, one document's in the order of its saves, so a
            // save ends as soon as the deck itself is safe on disk.
            m_thumbnailWriter.start([this, path, capture = std::move(capture)] { writeThumbnails(path, capture); });
        }
    } else if (prunedBefore) {
        m_prunedSinceLastSave = true;
    }
    PMLOG_DEBUG(QString::asprintf("Saving took %.2f ms for %.2f MiB", double(timer.nsecsElapsed()) / 1e6,
        double(m_lastAvailableFileSize.load()) / 1048576.0));
    return ok;
}

void LWFlashcardsDocument::isReadyToUnblockUserInteractionNow()
{
    unblockUserInteraction();
}

void LWFlashcardsDocument::waitForRunningWrite()
{
    std::unique_lock lock(m_writeMutex);
    m_writeFinished.wait(lock, [this] { return !m_writeRunning; });
}

void LWFlashcardsDocument::waitForThumbnails()
{
    m_thumbnailWriter.waitForDone();
}

void LWFlashcardsDocument::writeThumbnails(const QString& path, const SaveCapture& capture)
{
    const LWCoverDrawing drawing(capture.coverStyle, capture.studyProgress,
        [name = capture.customImageName, data = capture.customImageData](const QString& requested)
            -> std::optional<QByteArray> { return name && requested == *name ? data : std::nullopt; });
    // The thumbnails show the cover without the progress: most saves leave them as they were.
    const bool sameCover = capture.coverStyle && m_thumbnailCoverStyle && *capture.coverStyle == *m_thumbnailCoverStyle
        && capture.customImageName == m_thumbnailCustomImageName
        && capture.customImageData == m_thumbnailCustomImageData;
    if (!sameCover) {
        m_thumbnailPictures.clear();
        m_thumbnailCoverStyle = capture.coverStyle;
        m_thumbnailCustomImageName = capture.customImageName;
        m_thumbnailCustomImageData = capture.customImageData;
    }
    LWDocumentFileTags::writeThumbnailsForFileAtPath(path, drawing, &m_thumbnailPictures);
}

// --- Closing ---------------------------------------------------------------------------------------

bool LWFlashcardsDocument::close()
{
    if (isClosed())
        return Document::close();
    finishCardLoad();
    pruneBeforeClosing();
    const bool savedEverything = Document::close();
    // Only now: Document::close has waited for the running archive rebuild and run the last save.
    m_zipBackedPersistence->closeAndRemoveCachedFile();
    waitForThumbnails();
    return savedEverything;
}

// --- Properties ------------------------------------------------------------------------------------

std::shared_ptr<LWCoverStyle> LWFlashcardsDocument::coverStyle() const
{
    return m_deck ? m_deck->coverStyle() : nullptr;
}

QString LWFlashcardsDocument::transientIdentifier() const
{
    std::lock_guard lock(m_transientIdentifierMutex);
    if (!m_transientIdentifier)
        m_transientIdentifier = LWCUniqueId::makeUniqueId();
    return *m_transientIdentifier;
}

// --- For the shell ---------------------------------------------------------------------------------

bool LWFlashcardsDocument::validateMenuItem(const QString& action) const
{
    if (m_isErrorState)
        return action == kRevertDocumentToSavedAction || action == kBrowseDocumentVersionsAction;
    return true;
}

Error LWFlashcardsDocument::willPresentError(const Error& error) const
{
    PMLOG_WARN(QStringLiteral("Document: %1 will present error: %2")
                   .arg(filePath().value_or(displayName()), error.toString()));
    return error;
}

QString LWFlashcardsDocument::derivedFileBaseName() const
{
    const QString base = filePath() ? deletingPathExtension(QFileInfo(*filePath()).fileName())
                                    : deletingPathExtension(displayName(), flashcardsDocumentFileExtension());
    return QString(base).replace(QLatin1Char('/'), QLatin1Char(':'));
}

void LWFlashcardsDocument::_debugAddDocumentDetailsTo(QString& text) const
{
    text += QStringLiteral("Title: %1\n\n").arg(displayName());
    // No cloud storage on Linux: every document is local.
    text += QStringLiteral("  Location    : local\n");
    text += QStringLiteral("  File URL    : %1\n").arg(fileURLText(filePath()));
    text += QString::asprintf("  Size        : %.2f MB\n", double(m_lastAvailableFileSize.load()) / 1000000.0);
    text += QString::asprintf("  Cards       : %lld\n", m_deck ? (long long)m_deck->studyCardsCount() : 0LL);
    text += QString::asprintf("  Progress    : %.2f%%\n", m_deck ? m_deck->studyProgress() : 0.0);
    QString modified = kNullText;
    if (filePath()) {
        const QFileInfo info(*filePath());
        if (info.exists())
            modified = info.lastModified().toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
    }
    text += QStringLiteral("  Last modified : %1\n").arg(modified);
    // Linux keeps no file versions and no conflict versions.
    text += QStringLiteral("  Other versions: 0\n");
    text += QStringLiteral("  Conflicts     : none\n");
    text += QStringLiteral("\n\n");
}
