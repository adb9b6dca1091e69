#pragma once
// LWCopiedCardsWriter: writes the card clipboard's payload (LWCopiedCardsPasteboardInfo) straight from
// the cards into one buffer, without the record schema's neutral values, and can find the images the
// cards show while their HTML passes through it.
//
// The bytes are exactly those the payload schema writes for the same values (doc/record-format.md, "The
// card clipboard"): other instances read them with either reader. The writer covers the cards a deck
// holds: study and topic cards of exactly those classes, topics nested at most kMaxDepth levels. For
// anything else (a null element, a card of another class such as a reversed stand-in, deeper trees, a
// payload of more records than a stream may hold) it writes nothing and answers nothing, and the caller
// leaves the cards to the schema, which writes them or says why it cannot.
//
// A long list's top-level cards are written in runs on several threads (LWCopiedCardsRuns), each run
// into a buffer reserved for it, the first into the payload's own; the runs are joined in order.
//
// Pure; any thread, with cards that no other thread changes meanwhile. Nesting is followed by recursion
// no deeper than kMaxDepth frames.

#include "LWCard.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class LWCopiedCardsWriter {
public:
    // Records nested deeper than this (the payload record is level 1, its cards level 2) are left to the
    // schema; decks nest topics a few levels deep.
    static constexpr int kMaxDepth = 64;

    // The payload of the cards of that document, promising `promisedImageNames` (absent: no names known).
    // `threads` as lwCopiedCardsRunsFor takes it.
    static std::optional<QByteArray> payloadWithCards(const LWCardList& cards,
        const std::optional<QStringList>& promisedImageNames, const QString& transientDocumentIdentifier,
        int threads = 0);
    // The same, promising the attachment names the cards show (LWCImageInventory::imageNamesUsedInCards,
    // sorted), which `imageNames` receives.
    static std::optional<QByteArray> payloadWithCardsPromisingTheirImages(const LWCardList& cards,
        const QString& transientDocumentIdentifier, QStringList& imageNames, int threads = 0);
};
