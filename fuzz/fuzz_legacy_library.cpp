// Fuzz target: a deck library of the first version (LWDeckStoreV1 and the deck cache over it), read
// from files in the scratch folder, and the deck it gives carried into a study-deck package.
//
// The input is split at the first NUL byte into "deckinfo" and "cards" of one deck folder (no NUL:
// no "cards"). Properties: the listing names that one folder; no card keeps more ratings than
// kLWLegacyMaximumRatingsPerCard in either direction; a deck that reads writes a study-deck package
// that reads back with the same number of study cards and the same title. scripts/fuzz.sh runs it with
// a lower -malloc_limit_mb.

#include "LWCDeckDocumentPersistence.h"
#include "LWDeckStoreContext.h"
#include "LWDeckStoreV1.h"
#include "LWFuzzSupport.h"
#include "LWLegacyJSON.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));
    const qsizetype split = input.indexOf('\0');
    const QString parent = lwFuzzScratchFolder() + QStringLiteral("/library");
    const QString folder = LWDeckStoreV1::storePathForParentPath(parent) + QStringLiteral("/d.deck");
    lwFuzzRemoveFolder(parent);
    QDir().mkpath(folder);
    const QByteArray info = split < 0 ? input : input.left(split);
    LW_FUZZ_CHECK(lwFuzzWriteFile(folder + QStringLiteral("/deckinfo"), reinterpret_cast<const uint8_t*>(info.constData()), size_t(info.size())));
    if (split >= 0) {
        const QByteArray cards = input.mid(split + 1);
        LW_FUZZ_CHECK(lwFuzzWriteFile(folder + QStringLiteral("/cards"), reinterpret_cast<const uint8_t*>(cards.constData()), size_t(cards.size())));
    }

    const std::shared_ptr<LWDeckStoreV1> store = LWDeckStoreV1::openExistingDeckStoreInDirectory(parent);
    LW_FUZZ_CHECK(store != nullptr);
    LWDeckStoreContext context(store);
    const std::optional<QList<LWDeckStoreContext::ListedDeck>> decks = context.allDecks();
    LW_FUZZ_CHECK(decks && decks->size() == 1 && decks->at(0).identifier == QStringLiteral("d"));
    const std::shared_ptr<LWDeck> deck = decks->at(0).deck;
    if (deck) {
        LWStudyCardList studyCards;
        LWTopicCard::findAllStudyCardsIn(deck->cards(), studyCards);
        for (const auto& card : studyCards) {
            LW_FUZZ_CHECK(!card->studyStats() || card->studyStats()->pastResults().size() <= kLWLegacyMaximumRatingsPerCard);
            LW_FUZZ_CHECK(!card->reverseStudyStats()
                || card->reverseStudyStats()->pastResults().size() <= kLWLegacyMaximumRatingsPerCard);
        }
        deck->finishInitialization();
        LWCDeckDocumentPersistence writer;
        const std::shared_ptr<FileWrapper> package = writer.updateFileWrapperForDeck(*deck);
        LW_FUZZ_CHECK(package != nullptr);
        LWCDeckDocumentPersistence reader;
        const std::shared_ptr<LWDeck> reread = reader.readFromFileWrapper(package, QStringLiteral("d"));
        LW_FUZZ_CHECK(reread != nullptr);
        LW_FUZZ_CHECK(reread->studyCardsCount() == deck->studyCardsCount());
        LW_FUZZ_CHECK(reread->legacyTitle().value_or(QString()) == deck->legacyTitle().value_or(QString()));
    }
    lwFuzzRemoveFolder(parent);
    return 0;
}
