#pragma once
// LWCCardsDocumentSchema: the record schema of the cards of a deck document (and of the card clipboard,
// which adds transient tags after these). Study cards, topic cards and study statistics are mapped here;
// these tags are part of the document format and never change:
//
//   LWStudyCard   top 10 (string), bottom 11 (string), studyStats 12 and reverseStudyStats 13 (nested)
//   LWTopicCard   title 14 (string), cards 15 (mutable array of whole card records)
//   LWStudyStats  lastStudied 16 (date, whole seconds), pastResultsBinaryData 17 (data, packed ratings)
//
// Only those classes exactly: reversed proxies and other cards cannot be encoded. Decoding checks that a
// nested record fits its property (statistics where statistics belong, cards in a card list) and fails
// with an "RVRuvanet" error otherwise. Missing statistics are written as absent.
//
// Thread safety: as RVDocumentSchema; any number of threads may encode and decode with one instance.

#include "RVDocumentSchema.h"

class LWCCardsDocumentSchema : public RVDocumentSchema {
public:
    LWCCardsDocumentSchema();
};
