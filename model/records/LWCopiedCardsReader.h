#pragma once
// LWCopiedCardsReader: reads the card clipboard's payload (LWCopiedCardsPasteboardInfo) straight into
// card objects, without the record schema's neutral values, and finds the images the cards show while
// their HTML passes through it.
//
// It reads the form the writers give (LWCopiedCardsWriter and the payload schema write the same bytes):
// one payload record that ends exactly where the data ends; in every record each tag at most once, in the
// order the schemas map them; the all-absent form only as a whole record with its class's first tag;
// study and topic cards where cards belong, statistics where statistics belong, string records as
// promised names; valid UTF-8; topics nested at most kMaxDepth levels. Any other bytes give nothing, and
// the caller reads them with the schema, which takes every form the record format allows and says what
// is wrong with the rest. Whatever this reader accepts, the schema reads to the same cards and values.
//
// Bounds, on top of the shape above: a first pass walks the records without making anything, checking
// every length and count against the bytes that remain and counting the records against
// RVDocumentSchema::kMaxRecordsPerStream, before any card is made; child lists grow only with the cards
// actually read; nesting is followed by recursion no deeper than kMaxDepth frames. Promised names are
// not checked here (LWCopiedCardsPasteboardInfo checks them).
//
// A big payload's top-level cards are made in runs on several threads (LWParallel), as a deck's cards
// are when it opens. Pure; any thread.

#include "LWCard.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class LWCopiedCardsReader {
public:
    // Records nested deeper than this (the payload record is level 1, its cards level 2) are left to the
    // schema, as the writer leaves them.
    static constexpr int kMaxDepth = 64;

    struct Payload {
        std::optional<QString> transientDocumentIdentifier;
        LWCardList cards;
        std::optional<QStringList> promisedImageFileNames;
        // The attachment names the cards show (LWCImageInventory::imageNamesUsedInCards), sorted.
        QStringList imageNamesShownByCards;
    };

    // The payload in the bytes, or nothing when they are not in the form above. `threads` 0 chooses by
    // the payload's size; more makes that many runs on that many threads whatever the size (tests).
    static std::optional<Payload> read(const QByteArray& data, int threads = 0);
};
