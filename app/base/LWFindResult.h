#pragma once
// LWFindResult: what a search for text in a deck answers: whether a match was found and, when the
// searcher knows them, which match of the deck is highlighted and how many there are (shown as
// "2 of 5"), and the card that holds that match, so that the outline can select it. A search that
// jumps straight to a card (a card number) knows no counts.
//
// Converts from and to a bare found flag, so that callers that only care whether something was
// found can keep taking and giving a Boolean. A plain value; any thread.

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

struct LWFindResult {
    bool found = false;
    // 1-based; set together with matchCount, and only when found.
    std::optional<qint64> matchNumber;
    std::optional<qint64> matchCount;
    // The identifier of the card that holds the highlighted match, when the searcher knows it.
    std::optional<QString> cardId;

    LWFindResult() = default;
    LWFindResult(bool wasFound) // NOLINT(google-explicit-constructor): a bare flag is a result without counts
        : found(wasFound)
    {
    }
    LWFindResult(qint64 number, qint64 count)
        : found(count > 0)
        , matchNumber(count > 0 ? std::optional<qint64>(number) : std::nullopt)
        , matchCount(count > 0 ? std::optional<qint64>(count) : std::nullopt)
    {
    }
    operator bool() const { return found; } // NOLINT(google-explicit-constructor)

    bool hasCounts() const { return matchNumber.has_value() && matchCount.has_value(); }
};

// Gets the answer of a search; may be empty where nobody waits for it.
using LWFindCompletion = std::function<void(const LWFindResult& result)>;
