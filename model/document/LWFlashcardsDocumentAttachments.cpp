// LWFlashcardsDocument's attachments: look-ups forwarded to the storage object, and pruning of the
// attachments the deck no longer uses, timed so that undo never loses an image.

#include "DocumentController.h"
#include "LWFlashcardsDocument.h"
#include "PMLogger.h"
#include "PMStringAdditions.h"
#include "UndoManager.h"

#include <QRegularExpression>
#include <QUndoStack>

namespace {

// Every name a stored link could stand for. Links are "card-attachment://<name>" (or, between decks,
// "card-attachment:<deck id>/<name>"); the name is the last path component. Names are read generously
// (with and without escapes, cut at quotes or at blanks), since keeping an unused file costs little
// and deleting a used one loses the user's picture.
void addReferencedNames(const std::optional<QString>& html, QSet<QString>& names)
{
    if (!html || !html->contains(QLatin1String("card-attachment:"), Qt::CaseInsensitive))
        return;
    static const QRegularExpression quoted(
        QStringLiteral("card-attachment:([^'\"|<>]*)"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression unquoted(
        QStringLiteral("card-attachment:([^'\"|<>\\s)]*)"), QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* expression : { &quoted, &unquoted }) {
        QRegularExpressionMatchIterator it = expression->globalMatch(*html);
        while (it.hasNext()) {
            const QString link = it.next().captured(1);
            const QString name = link.mid(link.lastIndexOf(QLatin1Char('/')) + 1);
            if (name.isEmpty())
                continue;
            names.insert(name);
            names.insert(pmStringByUnescapingHTML(name));
            names.insert(QUrl::fromPercentEncoding(name.toUtf8()));
            names.insert(QUrl::fromPercentEncoding(pmStringByUnescapingHTML(name).toUtf8()));
        }
    }
}

QStringList namesReferencedByDeck(const LWDeck& deck)
{
    QSet<QString> names;
    LWDeck::traverseAllCards(deck.cards(), [&names](const std::shared_ptr<LWCard>& card, bool isTopicCard, bool&) {
        if (isTopicCard) {
            addReferencedNames(static_cast<const LWTopicCard&>(*card).title(), names);
        } else if (card->isStudyCard()) {
            const auto& studyCard = static_cast<const LWStudyCard&>(*card);
            addReferencedNames(studyCard.top(), names);
            addReferencedNames(studyCard.bottom(), names);
        }
    });
    if (const std::shared_ptr<LWCoverStyle> style = deck.coverStyle()) {
        if (style->customImageName())
            names.insert(*style->customImageName());
    }
    return QStringList(names.cbegin(), names.cend());
}

} // namespace

// --- Look-ups --------------------------------------------------------------------------------------

std::optional<QByteArray> LWFlashcardsDocument::dataForAttachmentWithName(const QString& fileName) const
{
    return m_zipBackedPersistence->dataForAttachmentWithName(fileName);
}

LWFlashcardsDocument::AttachmentReader LWFlashcardsDocument::attachmentReaderForAnyThread() const
{
    // The storage is safe on any thread; closing the document empties it, so a late reader finds nothing.
    return [storage = m_zipBackedPersistence](
               const QString& fileName) { return storage->dataForAttachmentWithName(fileName); };
}

bool LWFlashcardsDocument::hasCardAttachmentWithName(const QString& fileName) const
{
    return m_zipBackedPersistence->hasCardAttachmentWithName(fileName);
}

std::optional<QUrl> LWFlashcardsDocument::fileURLforSharingAttachmentWithFileName(const QString& fileName)
{
    // Unpacks the file: waits as addNewAttachmentWithData does.
    finishCardLoad();
    return m_zipBackedPersistence->fileURLforSharingAttachmentWithFileName(
        fileName, filePath() ? QUrl::fromLocalFile(*filePath()) : QUrl());
}

std::optional<QByteArray> LWFlashcardsDocument::searchOpenDocumentsForAttachmentWithName(
    const QString& fileName, const DocumentController& controller) const
{
    for (Document* document : controller.documents()) {
        auto* other = qobject_cast<LWFlashcardsDocument*>(document);
        if (!other || other == this)
            continue;
        if (std::optional<QByteArray> data = other->dataForAttachmentWithName(fileName))
            return data;
    }
    return std::nullopt;
}

// --- Pruning ---------------------------------------------------------------------------------------

void LWFlashcardsDocument::pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames)
{
    m_prunePending = true;
    m_pruneKeeping = fileNames;
    schedulePendingPrune();
}

void LWFlashcardsDocument::undoStepsChanged()
{
    if (m_prunePending && undoManager()->undoStack()->count() == 0)
        schedulePendingPrune();
}

void LWFlashcardsDocument::schedulePendingPrune()
{
    // While undo steps exist, a step may bring back a card or cover that uses an image the deck no
    // longer shows: wait until they are cleared, or until the document closes.
    if (!m_prunePending || m_pruneQueued || isClosed() || undoManager()->undoStack()->count() > 0)
        return;
    m_pruneQueued = true;
    // As an activity, so that it waits for a running save to finish with the unpacked copy.
    performActivityWithSynchronousWaiting(false, [this](DocumentActivityQueue::CompletionHandler done) {
        m_pruneQueued = false;
        if (m_prunePending && undoManager()->undoStack()->count() == 0) {
            pruneKeepingReferencedNames(m_pruneKeeping);
            m_prunePending = false;
            m_pruneKeeping.clear();
        }
        done();
    });
}

bool LWFlashcardsDocument::pruneKeepingReferencedNames(const QStringList& keep)
{
    // Only the whole deck tells which files are used.
    finishCardLoad();
    // Without the deck as read from this file there is nothing to tell used files from unused ones.
    if (!m_deck || m_isErrorState || m_isMetadataOnly)
        return false;
    QStringList names = keep;
    names += namesReferencedByDeck(*m_deck);
    const std::shared_ptr<LWCBinaryDocumentPersistence> persistence = m_zipBackedPersistence->packageBackedPersistence()
        ? m_zipBackedPersistence->packageBackedPersistence()
        : m_zipBackedPersistence->readOnlyPersistence();
    if (!persistence || !persistence->hasImagesToPruneBasedOnFileNamesToKeep(names))
        return false;
    m_zipBackedPersistence->pruneAttachmentsOnlyKeepingFilesWithNames(names);
    m_prunedSinceLastSave = true;
    return true;
}

void LWFlashcardsDocument::pruneBeforeClosing()
{
    if ((!m_prunePending && !m_prunedSinceLastSave) || !filePath())
        return;
    // The archive rebuild of a running save reads the unpacked copy.
    waitForRunningWrite();
    if (m_prunePending) {
        // The undo steps end with the document: only what the deck uses now is kept.
        pruneKeepingReferencedNames({});
        m_prunePending = false;
    }
    // Removed files reach the file only with a save; Document::close saves an edited document.
    if (m_prunedSinceLastSave && canSave(nullptr))
        updateChangeCount(DocumentChangeType::ChangeDone);
}
