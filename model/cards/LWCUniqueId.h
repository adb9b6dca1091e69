#pragma once
// LWCUniqueId: fresh identifiers for decks, documents and shared cards.
//
// The identifier is drawn from a cryptographic source: the document's transient identifier, made from
// it, guards the document's own URL scheme. Any thread.

#include <QString>

class LWCUniqueId {
public:
    // The 16 bytes of a new random UUID as 32 lower-case hexadecimal digits without separators.
    static QString makeUniqueId();
};
