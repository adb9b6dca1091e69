#pragma once
// LWDeckMetadataSchema: the record schema of a deck document's first record, the deck's metadata. It
// maps exactly these properties, in this order (the order of values in written records); the tags are
// part of the document format and never change:
//
//   LWDeck        coverStyle 10 (nested), studyCardsCount 11 (signed), studyProgress 12 (double),
//                 preferredStudyDirection 13 (signed), topPreferredLocaleIdentifier 14 (string),
//                 bottomPreferredLocaleIdentifier 15 (string)
//   LWCoverStyle  startHexColor 16, endHexColor 17, iconName 18, customImageName 19 (strings)
//
// The cards are not part of this record. A decoded deck holds only the metadata; the cover's icon is
// loaded as its name is set.
//
// Thread safety: as RVDocumentSchema; any number of threads may encode and decode with one instance.

#include "RVDocumentSchema.h"

class LWDeckMetadataSchema : public RVDocumentSchema {
public:
    LWDeckMetadataSchema();
};
