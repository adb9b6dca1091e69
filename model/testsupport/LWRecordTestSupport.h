#pragma once
// Test helpers for the stored records: bytes written as hex, cards as a record array, and records of
// known decks.

#include "LWCard.h"
#include "RVObject.h"

#include <QByteArray>
#include <QString>

// "0A 10 07" (spaces optional) -> bytes.
inline QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline rv::Array objectsOf(const LWCardList& cards)
{
    rv::Array objects;
    for (const std::shared_ptr<LWCard>& card : cards)
        objects.emplace_back(rv::ObjectPtr(card));
    return objects;
}

// The metadata record of a new untitled deck holding one card that was never studied.
inline const QByteArray kNewDeckMetadata
    = QByteArray::fromHex("0A 10 07 23 33 39 39 36 66 39 11 07 23 39 37 64 31 66 64"
                          " 12 04 4C 65 61 66 00 0B 02 0C 00 00 00 00 00 00 00 00"
                          " 0D 00 00");

// The identifier of the document that copied cards in the clipboard tests.
inline const QString kCopyingDocumentIdentifier = QStringLiteral("0123456789abcdef0123456789abcdef");
