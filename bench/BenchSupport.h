#pragma once
// Small helpers the page benchmarks share: running the event loop until a condition holds, the
// median of a list, and a saved dictionary-like deck of study cards.

#include "LWDeck.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <vector>

// Runs the event loop until `done` holds; false after the time limit.
inline bool benchSpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.hasExpired(timeoutMs))
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

inline double benchMedian(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Saves a deck of `count` dictionary-like study cards as "deck-<count>.flashcards" in `folder`;
// the path, or an empty text when the save failed.
inline QString benchWriteDictionaryDeck(const QString& folder, int count, UserDefaults& defaults)
{
    LWCardList cards;
    cards.reserve(count);
    for (int i = 1; i <= count; ++i)
        cards.append(LWStudyCard::studyCardWithTop(QStringLiteral("Wörterbuch %1: die Haltestelle").arg(i),
            QStringLiteral("the (bus) stop, <i>noun, feminine</i>; plural: die Haltestellen (%1)").arg(i), 0));
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Dictionary"), std::nullopt);
    deck->setCards(std::move(cards));
    LWFlashcardsDocument document;
    document.setUserDefaults(&defaults);
    if (!document.initWithLegacyDeck(deck))
        return {};
    const QString path = QDir(folder).filePath(QStringLiteral("deck-%1.flashcards").arg(count));
    bool saved = false;
    bool finished = false;
    document.saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& error) {
        saved = !error;
        finished = true;
    });
    benchSpinUntil([&] { return finished; }, 600000);
    document.close();
    return saved ? path : QString();
}

// Seconds to open a deck file headless (the document alone, no window or page); -1 when it fails.
inline double benchOpenHeadless(const QString& path, UserDefaults& defaults)
{
    QElapsedTimer timer;
    timer.start();
    LWFlashcardsDocument document;
    document.setUserDefaults(&defaults);
    // The whole open, every card decoded: the document hands its cards over as they are decoded,
    // and deck() waits for the last of them.
    const bool opened = document.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI())
        && document.deck() && !document.isErrorState();
    const double seconds = timer.nsecsElapsed() / 1e9;
    document.close();
    return opened ? seconds : -1;
}
