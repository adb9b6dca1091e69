// Copying cards with images from one open deck to another through the card clipboard, against writing
// the same cards as deck records.
//
// The source deck: 10,000 study cards (top and bottom about 150 bytes of HTML, half of them rated), each
// showing one of 1,000 images of 20 KB. One round copies all of them and pastes them into an open,
// empty second deck, as the editor does:
//   card_copy_paste_ratio = (copy: the clipboard's contents for the cards: the image names from their
//                            HTML and the payload (the text forms are made only when a program asks);
//                            paste: read the payload, find the source document, load every image,
//                            store the images the target lacks, insert the cards with new keys into
//                            the target's tree and its card page, one undo step)
//                           / (the cards encoded as delimited records, as a deck save writes them)
// The median of kRounds rounds; each round pastes into a fresh target deck. Also reported: the copy and
// paste times alone (card_copy_ms, card_paste_ms).
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "DocumentController.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCardClipboard.h"
#include "LWCardsPagePlainView.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWDeckTreeController.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWTableOfContentsCardOperations.h"
#include "UserDefaults.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kCards = 10000;
constexpr int kImages = 1000;
constexpr int kImageBytes = 20 * 1000;
constexpr int kRounds = 5;

std::unique_ptr<LWFlashcardsDocument> sourceDocument(UserDefaults& defaults)
{
    std::mt19937 random(17);
    std::uniform_int_distribution<int> rating(1, 3);
    LWCardList cards;
    for (int i = 0; i < kCards; ++i) {
        const QString top = benchCardHtml(random, "question")
            + QStringLiteral("<img src=\"card-attachment://image-%1.png\">").arg(i % kImages);
        auto card = LWStudyCard::studyCardWithTop(top, benchCardHtml(random, "answer"), 0);
        if (i % 2 == 0)
            for (int r = 0; r < 20; ++r)
                card->rate(rating(random));
        cards.append(card);
    }
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Source"), std::nullopt);
    deck->setCards(std::move(cards));
    auto document = std::make_unique<LWFlashcardsDocument>();
    document->setUserDefaults(&defaults);
    document->initWithLegacyDeck(deck);
    QByteArray image(kImageBytes, Qt::Uninitialized);
    for (int i = 0; i < kImages; ++i) {
        for (char& c : image)
            c = char(random());
        document->addNewAttachmentWithData(image, QStringLiteral("image-%1.png").arg(i));
    }
    return document;
}

// An open deck with one card, its tree controller over a plain page, and the editor's operations.
struct TargetDeck {
    std::unique_ptr<LWFlashcardsDocument> document = std::make_unique<LWFlashcardsDocument>();
    LWDeckTreeController tree;
    LWCardsPagePlainView page { tree };
    LWTableOfContentsCardOperations operations { &tree };

    explicit TargetDeck(UserDefaults& defaults)
    {
        document->setUserDefaults(&defaults);
        auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Target"), std::nullopt);
        deck->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("q"), QStringLiteral("a"), 0) });
        document->initWithLegacyDeck(deck);
        tree.setCardsPage(&page);
        tree.setContent(document->deck());
        tree.didLoadCards();
        operations.setFlashcardsDocument(document.get());
    }
    ~TargetDeck()
    {
        tree.setCardsPage(nullptr);
        document->close();
    }
};

void CardCopyPaste(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    DocumentController documents(defaults);
    std::unique_ptr<LWFlashcardsDocument> made = sourceDocument(defaults);
    LWFlashcardsDocument* source = made.get();
    documents.addDocument(std::move(made));
    const LWCardList cards = source->deck()->cards();
    rv::Array records;
    for (const std::shared_ptr<LWCard>& card : cards)
        records.push_back(rv::ObjectPtr(card));
    const LWCCardsDocumentSchema schema;

    std::vector<double> ratios;
    std::vector<double> copyMs;
    std::vector<double> pasteMs;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            std::optional<QByteArray> encoded;
            const double encode = benchSecondsOf([&] { encoded = schema.serializeDelimited(records); });
            benchmark::DoNotOptimize(encoded);

            TargetDeck target(defaults);
            std::unique_ptr<QMimeData> data;
            const double copy = benchSecondsOf([&] {
                data = LWCardClipboard::mimeDataWithCards(
                    LWCardClipboard::originalCards(cards), source->transientIdentifier());
            });
            std::optional<LWCardClipboard::PastedCards> pasted;
            const double paste = benchSecondsOf([&] {
                pasted = LWCardClipboard::cardsFromPasteboardData(
                    data->data(LWCopiedCardsPasteboardInfo::kCardsDataPasteboardType), documents);
                if (pasted)
                    target.operations.addExternalCards(pasted->cards, pasted->images);
            });
            if (!pasted || target.document->deck()->cards().size() != kCards + 1
                || !target.document->hasCardAttachmentWithName(QStringLiteral("image-999.png"))) {
                state.SkipWithError("the cards or their images did not arrive");
                return;
            }
            ratios.push_back((copy + paste) / encode);
            copyMs.push_back(copy * 1e3);
            pasteMs.push_back(paste * 1e3);
        }
    }
    benchReportRounds("card_copy_paste_ratio", ratios);
    benchReportRounds("card_copy_ms", copyMs);
    benchReportRounds("card_paste_ms", pasteMs);
    source->close();
}

} // namespace

BENCHMARK(CardCopyPaste)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
