/*
 * Tells the inherited encoder and decoder which properties of a deck and its cover go into the
 * metadata record. All the work is in the constructor, which fills the property map once.
 */
#include "LWDeckMetadataSchema.h"

#include "LWCoverStyle.h"
#include "LWDeck.h"

LWDeckMetadataSchema::LWDeckMetadataSchema()
{
    const rv::ClassInfo* deck = &LWDeck::rvClassInfo();
    const rv::ClassInfo* cover = &LWCoverStyle::rvClassInfo();
    // The cover becomes a record inside the deck's record. Its own values take tags 16 to 19,
    // following the deck's 10 to 15, so no tag is used for two properties.
    mapObjectProperty(QStringLiteral("coverStyle"), 10, deck);
    mapNSIntegerProperty(QStringLiteral("studyCardsCount"), 11, deck);
    mapDoubleProperty(QStringLiteral("studyProgress"), 12, deck);
    mapNSIntegerProperty(QStringLiteral("preferredStudyDirection"), 13, deck);
    mapNSStringProperty(QStringLiteral("topPreferredLocaleIdentifier"), 14, deck);
    mapNSStringProperty(QStringLiteral("bottomPreferredLocaleIdentifier"), 15, deck);
    mapNSStringProperty(QStringLiteral("startHexColor"), 16, cover);
    mapNSStringProperty(QStringLiteral("endHexColor"), 17, cover);
    mapNSStringProperty(QStringLiteral("iconName"), 18, cover);
    mapNSStringProperty(QStringLiteral("customImageName"), 19, cover);
}
