#pragma once
// LWExportCardsAsTSVFileActivity: writes every study card of a deck as one line of tab-separated plain
// text (question, tab, answer, line feed) into a file the user names in a save panel.
//
// The file, byte for byte: UTF-8 without a byte-order mark; one line per study card in deck order
// (cards inside topics at the topic's place; topics and the cover card are not written); every line
// ends with a line feed; no header. A field is written as it is unless it holds a double quote, a tab
// or a line break (LF, VT, FF, CR, U+0085, U+2028, U+2029): then it is enclosed in double quotes with
// its quotes doubled, its line breaks kept inside. Card sides become plain text through
// LWHtmlToPlainTextValueTransformer with line breaks and list dashes kept; an empty side is an empty
// field. Text beginning with "=", "+", "-" or "@" is written as it is, although spreadsheet programs
// may read it as a formula. The delimited-text import reads these files back.
//
// The text is made before the panel shows; the panel and the write run as one activity of the
// document (so they wait for its saves), which ends once on every path. The write is atomic; a failed
// write is presented as an alert. Main thread only.

#include "LWCard.h"

#include <QString>

class LWFlashcardsDocument;
class QWidget;

class LWExportCardsAsTSVFileActivity {
public:
    void performActivityWithSynchronousWaitingFor(LWFlashcardsDocument* document, QWidget* window);

    // The file's text for the deck's top-level cards.
    static QString tabSeparatedTextForCards(const LWCardList& cards);
};
