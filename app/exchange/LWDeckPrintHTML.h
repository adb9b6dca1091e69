#pragma once
// LWDeckPrintHTML: the HTML of printed decks, PDF cards and lecture notes, built from the deck's
// cards into the page templates "print-cards", "pdf-cover-pages" and "lecture-notes"
// (resources/web/print/).
//
// Card pages: the study cards of the deck in tree order (topics left out), four to a page, a front
// page of questions followed by a back page of their answers with the two columns exchanged, so
// that a sheet printed on both sides shows each answer behind its question. A slot's header holds
// the prefix ("Question ", "Answer ") and the card's position in the list (from 1), both empty when
// the slot's side is empty; header class and "data-card" are the side and the card's primary key
// run together ("frontc12").
//
// Lecture notes: every topic as a heading of its depth (<h1>, <h2>, ... not capped), every study
// card as a box of its question, its number (counting on across topics) and its answer.
//
// Cover page (PDF only): the deck's title (escaped), the date, the number of cards with its singular
// or plural noun, and the cover picture as an image address; without a picture the address is empty
// and the template hides the image.
//
// Card HTML goes into the pages as stored: the pages forbid script (their Content-Security-Policy)
// and load nothing but the application's own schemes.
//
// Pure functions; any thread.

#include "LWCard.h"
#include "LWStudyCard.h"

#include <QString>
#include <optional>

class LWDeckPrintHTML {
public:
    struct Prefixes {
        QString question;
        QString answer;
    };

    // One page of the four cards from `startIndex` (a front or a back page).
    static QString _renderPageWithCards(
        const LWStudyCardList& cards, qsizetype startIndex, bool isFrontSide, const Prefixes& prefixes);
    // Front and back pages for every four cards; empty for no cards.
    static QString cardPages(const LWStudyCardList& cards, const Prefixes& prefixes);

    // The notes of `cards` and below, from heading level `level` and card number `number`; answers
    // the number after the last study card.
    static qint64 _appendLectureNotesForCards(const LWCardList& cards, QString& into, qint64 level, qint64 number);

    struct Cover {
        // An address the page may load (a data: URL of the picture), or nothing.
        std::optional<QString> imageAddress;
        QString title;
        QString dateText;
        qint64 studyCardsCount = 0;
        QString singularNoun;
        QString pluralNoun;
    };
    static QString coverPage(const QString& coverTemplate, const Cover& cover);

    // Every "@@PAGES@@" of the template replaced.
    static QString fillPages(const QString& pageTemplate, const QString& pages);
};
