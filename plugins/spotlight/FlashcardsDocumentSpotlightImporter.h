#pragma once
// FlashcardsDocumentSpotlightImporter: the search attributes of one deck file, for desktop search:
// the plain text of the deck's title and of all its cards, the number of study cards, the number of
// unstudied ones and the kind names by language. One importer serves one file.
//
// A damaged or unreadable deck file is imported all the same: its attributes are an empty text, counts of 0 and the
// kind names, and the import succeeds, as indexers expect; "com_lernwick_readable" (0) tells such a file from a
// readable deck (1).
//
// Threads: importers may run on any threads at once; each converts HTML with its thread's own
// converter (LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread).

#include "Error.h"
#include "lw_plugin.h"

#include <QString>
#include <memory>

class LWDeck;

inline constexpr const char* kMDItemTextContent = "kMDItemTextContent";
inline constexpr const char* kMDItemKind = "kMDItemKind";
inline constexpr const char* kLWCardsAttribute = "com_lernwick_cards";
inline constexpr const char* kLWUnstudiedCardsAttribute = "com_lernwick_unstudied_cards";
inline constexpr const char* kLWReadableAttribute = "com_lernwick_readable";

class FlashcardsDocumentSpotlightImporter {
public:
    // False, setting nothing, when the path names no file.
    bool importFileAtPath(
        const QString& path, LWMutableAttributesRef attributes, const QString& contentType, Error* error = nullptr);

    // " " and the topic's title, or " ", top, " " and bottom of a study card, for every card in tree
    // order, then converted from HTML to plain text for the index. No deck gives an empty text.
    static QString _extractTextContentFrom(const LWDeck* deck);

private:
    // " " and the title, or " ", top, " " and bottom, of every card in tree order, as one HTML text
    // (no deck gives an empty text).
    static QString _cardsHtmlOf(const LWDeck* deck);
    // `plainTextBefore` followed by the HTML's text for the index.
    static QString _plainTextForIndexing(QString&& html, const QString& plainTextBefore);
    // Lets the deck go, its cards freed on several threads when they are many.
    static void _releaseDeck(std::shared_ptr<LWDeck>&& deck);
};
