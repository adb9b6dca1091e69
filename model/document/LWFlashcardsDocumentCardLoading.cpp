// The top-level cards of an open, decoded on a thread of their own and appended to the deck on the
// main thread (see "Opening in two steps" in LWFlashcardsDocument.h).
#include "LWFlashcardsDocument.h"
#include "PMLogger.h"

#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QThread>
#include <algorithm>
#include <chrono>
#include <thread>
#include <tuple>

namespace {

// The window and its page come up while the cards decode: leave them half the processors.
int decodingThreads()
{
    return std::max(1, QThread::idealThreadCount() / 2);
}

// Enough cards to fill a window of the card page and the outline several times over; decoding them
// takes a fraction of a millisecond.
constexpr qsizetype kFirstRunOfCards = 256;

constexpr std::chrono::milliseconds kGiveBackMemoryDelay { 1500 };

// Decoding a big deck makes and drops a great deal (the decoded records, the records' list, what
// the decoding threads made in arenas of their own), and the C library keeps what was freed in the
// middle of its heaps for later: for a million cards, some hundred megabytes that nothing uses
// again. Given back to the system once the cards are in.
void giveBackMemoryOfLoading()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

// Shared by the decoding thread and the main thread; the thread only fills it, the main thread takes
// from it.
struct LWFlashcardsDocument::CardLoad {
    std::thread thread;
    std::mutex mutex;
    std::optional<LWCardList> firstRun;
    bool finished = false;
    std::optional<LWCardList> rest;
    Error error;
    QString path;
};

void LWFlashcardsDocument::startCardLoad(
    LWZipBackedBinaryDocumentPersistence::CardSectionDecoder decoder, const QString& path)
{
    auto load = std::make_shared<CardLoad>();
    load->path = path;
    m_cardLoad = load;
    // The document outlives the thread (finishCardLoad and the destructor join it), and the queued
    // calls go away with the document.
    load->thread = std::thread([this, load, decoder = std::move(decoder)] {
        Error error;
        std::optional<LWCardList> rest = decoder(
            kFirstRunOfCards,
            [this, &load](LWCardList cards) {
                {
                    std::lock_guard lock(load->mutex);
                    load->firstRun = std::move(cards);
                }
                QMetaObject::invokeMethod(
                    this, [this] { appendFirstRunOfLoadedCards(); }, Qt::QueuedConnection);
            },
            decodingThreads(), &error);
        {
            std::lock_guard lock(load->mutex);
            load->rest = std::move(rest);
            load->error = std::move(error);
            load->finished = true;
        }
        QMetaObject::invokeMethod(
            this,
            [this, weak = std::weak_ptr<CardLoad>(load)] {
                // Only for the load that posted it: a wait may have finished it already.
                if (const std::shared_ptr<CardLoad> current = weak.lock(); current && current == m_cardLoad)
                    finishCardLoad();
            },
            Qt::QueuedConnection);
    });
}

const std::shared_ptr<LWDeck>& LWFlashcardsDocument::deck() const
{
    if (m_cardLoad)
        finishCardLoadForReading();
    return m_deck;
}

void LWFlashcardsDocument::appendFirstRunOfLoadedCards()
{
    if (!m_cardLoad)
        return;
    std::optional<LWCardList> run;
    {
        std::lock_guard lock(m_cardLoad->mutex);
        run = std::exchange(m_cardLoad->firstRun, std::nullopt);
    }
    if (run)
        appendLoadedCards(std::move(*run), false);
}

void LWFlashcardsDocument::finishCardLoad()
{
    if (!m_cardLoad)
        return;
    appendFirstRunOfLoadedCards();
    // Taken off first: whoever the appends below reach may ask for the deck again.
    const std::shared_ptr<CardLoad> load = std::exchange(m_cardLoad, nullptr);
    load->thread.join();
    // The thread has ended: nothing else touches the load any more.
    if (load->firstRun)
        appendLoadedCards(std::move(*std::exchange(load->firstRun, std::nullopt)), false);
    if (load->rest)
        appendLoadedCards(std::move(*load->rest), true);
    else
        failCardLoad(load->error, load->path);
    emit cardLoadingFinished();
    // Not at once: whoever waited for the deck has it now, and walking the heaps of a big process
    // takes a moment (a fifth of the opening of a 200,000-card deck), so it runs once the first work
    // on the new deck is done, and on a worker, so the window never waits for it.
    QTimer::singleShot(kGiveBackMemoryDelay, this, [] { QThreadPool::globalInstance()->start(giveBackMemoryOfLoading); });
}

void LWFlashcardsDocument::appendLoadedCards(LWCardList cards, bool isLastPart)
{
    if (!m_deck)
        return;
    const qsizetype first = m_deck->cards().size();
    const qsizetype count = cards.size();
    const auto counts = [this] {
        return std::tuple(m_deck->studyCardsCount(), m_deck->unstudiedStudyCardsCount(), m_deck->studyProgress());
    };
    const auto countsBefore = counts();
    if (count > 0)
        emit cardsAboutToBeAppendedByLoading(first, count);
    m_deck->appendCardsReadLater(std::move(cards), isLastPart);
    if (count > 0)
        emit cardsAppendedByLoading(first, count);
    // The counts read with the deck's metadata stand until the last part; they change only when
    // cards were edited meanwhile (or the metadata was wrong).
    if (isLastPart && counts() != countsBefore)
        emit countsChanged();
}

void LWFlashcardsDocument::failCardLoad(const Error& error, const QString& path)
{
    PMLOG_WARN(QStringLiteral("Error reading document: %1. Error: %2")
                   .arg(QUrl::fromLocalFile(path).toString(),
                       error.domain().isEmpty() ? QStringLiteral("(null)") : error.toString()));
    // As a failed first read leaves it: no deck, nothing of the file kept, never saved over it.
    m_isErrorState = true;
    m_deck.reset();
    m_userDocumentSettings = std::make_shared<LWCUserDocumentSettings>();
    m_lastAvailableFileSize = -1;
    m_skippedEntryNames.clear();
    emit deckChanged();
    emit countsChanged();
    // Told from the event loop, not from inside whatever asked for the deck.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_delegate)
                m_delegate->documentContentsReloadedFromDisk(this);
        },
        Qt::QueuedConnection);
}

void LWFlashcardsDocument::abandonCardLoad()
{
    if (const std::shared_ptr<CardLoad> load = std::exchange(m_cardLoad, nullptr))
        load->thread.join();
}
