/*
 * Binds the properties of study cards, topic cards and study statistics to numbered tags in the
 * constructor; the encoding and decoding that use this table are inherited from RVDocumentSchema.
 */
#include "LWCCardsDocumentSchema.h"

#include "LWStudyCard.h"
#include "LWStudyStats.h"
#include "LWTopicCard.h"

LWCCardsDocumentSchema::LWCCardsDocumentSchema()
{
    // The mapping order fixes the order of values in written records.
    const rv::ClassInfo* studyCard = &LWStudyCard::rvClassInfo();
    const rv::ClassInfo* topicCard = &LWTopicCard::rvClassInfo();
    const rv::ClassInfo* studyStats = &LWStudyStats::rvClassInfo();
    // Each call pairs a property of the class given last with its tag; the tags run on across all
    // three classes, so none repeats.
    mapNSStringProperty(QStringLiteral("top"), 10, studyCard);
    mapNSStringProperty(QStringLiteral("bottom"), 11, studyCard);
    mapObjectProperty(QStringLiteral("studyStats"), 12, studyCard);
    mapObjectProperty(QStringLiteral("reverseStudyStats"), 13, studyCard);
    mapNSStringProperty(QStringLiteral("title"), 14, topicCard);
    mapNSMutableArrayProperty(QStringLiteral("cards"), 15, topicCard);
    mapNSDateWithSecondsPrecisionProperty(QStringLiteral("lastStudied"), 16, studyStats);
    mapNSDataProperty(QStringLiteral("pastResultsBinaryData"), 17, studyStats);
}
