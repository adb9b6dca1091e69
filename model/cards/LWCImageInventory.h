#pragma once
// LWCImageInventory: the attachment names that card HTML refers to.
//
// The card clipboard names the images of copied cards with it, from the cards' own HTML (never from
// the card page); it reads every card of a copy, so it makes one pass over the text without a regular
// expression. The clipboard's payload writer and reader call it on each side as it passes through them.
//
// Pure; any thread.

#include "LWCard.h"
#include "RVUtf8Text.h"

#include <QSet>
#include <QString>
#include <QStringList>

class LWCImageInventory {
public:
    // Adds to `output` the file name of every quoted attachment link in `html`: a double quotation
    // mark, apostrophe or "|", then "card-attachment:" (any case), then the shortest text up to the
    // next such character on the same line; its last path component is the name, verbatim. Names
    // that are not single safe file names ("..", ".") name no attachment and are left out. True when
    // the search could be made (always).
    static bool findImageNamesUsedInHtml(const QString& html, QSet<QString>& output);
    // The same for HTML held as UTF-8 (a card side as held): the text is decoded only when it holds a
    // link, so that cards without images cost a scan of their bytes.
    static bool findImageNamesUsedInHtml(const rv::Utf8Text& html, QSet<QString>& output);
    // The names that the cards and the cards inside their topics show (study cards' top and bottom,
    // topics' titles), sorted.
    static QStringList imageNamesUsedInCards(const LWCardList& cards);
};
