#pragma once
// LWCardsPageInsertion: content that the card page stopped from going into a card (a paste or a drop)
// and handed to native code to be cleaned, as the page's callback cleanInsertion describes it:
//   {"request": integer, "markup": text, "text": text, "images": [data URL texts], "coverIcon": Boolean}
// "request" numbers the insertion, so the cleaned HTML finds its place on the page again; "markup" is
// the HTML offered, "text" the plain text, "images" the pictures (files dropped, a pasted bitmap);
// "coverIcon" says the drop was aimed at the cover card's icon area. Every member but "request" may be
// missing; entries of the wrong kind are left out.
//
// The object comes from script and is untrusted: the request must be a whole number the page can send
// exactly; at most LWPastedContentCleaner::kMaxImages image texts are taken. (Lengths are the cleaner's
// to judge.)
//
// Pure; any thread.

#include "LWPastedContentCleaner.h"

#include <QJsonValue>
#include <optional>

struct LWCardsPageInsertion {
    qint64 request = 0;
    bool targetIsCoverIcon = false;
    LWPastedContent content;

    // The insertion the page describes, or nothing when `value` is no such object.
    static std::optional<LWCardsPageInsertion> fromPageValue(const QJsonValue& value);
};
