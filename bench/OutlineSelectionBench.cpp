// Select All and Copy in the editor's outline of a big deck, against encoding the same cards.
//
// A deck window (the editor with a plain card page, offscreen) over 200,000 study cards of about 150
// characters a side. One round, as the user does it:
//   select_all_copy_ratio = (Ctrl+A sent to the outline, until the turn of the event loop in which
//                            the menus follow the new selection has run; then the editor's Copy, until
//                            the clipboard holds the cards)
//                           / (the same cards encoded as delimited records, as a deck save writes them)
// The median of kRounds rounds after one round that is not counted; the selection is cleared between
// rounds. Also reported: the select
// all and copy times alone (select_all_ms, select_all_copy_ms).
#include "BenchCardText.h"
#include "BenchMetrics.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCardsPagePlainView.h"
#include "LWCoverRegistration.h"
#include "LWDeckTreeController.h"
#include "LWDeckViewRegistry.h"
#include "LWFlashcardsDocument.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWStudyCard.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsViewController.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kCards = 200000;
constexpr int kRounds = 5;

void SelectAllCopy(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    std::mt19937 random(29);
    LWCardList cards;
    cards.reserve(kCards);
    for (int i = 0; i < kCards; ++i)
        cards.append(LWStudyCard::studyCardWithTop(benchCardHtml(random, "question"), benchCardHtml(random, "answer"), 0));
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Big"), std::nullopt);
    deck->setCards(cards);
    LWFlashcardsDocument document;
    document.setUserDefaults(&defaults);
    document.setAutosavingDelay(std::chrono::hours(1));
    if (!document.initWithLegacyDeck(deck)) {
        state.SkipWithError("the deck did not open");
        return;
    }
    rv::Array records;
    for (const std::shared_ptr<LWCard>& card : std::as_const(cards))
        records.push_back(rv::ObjectPtr(card));
    const LWCCardsDocumentSchema schema;

    // The editor with a plain card page: the figure is the outline's and the menus' share.
    const LWTableOfContentsViewController::CardsPageFactory previousFactory
        = LWTableOfContentsViewController::defaultCardsPageFactory();
    LWTableOfContentsViewController::setDefaultCardsPageFactory(
        [](LWDeckTreeController& tree, LWFlashcardsDocument*, LWCardsPage*& page) -> std::unique_ptr<QWidget> {
            auto plain = std::make_unique<LWCardsPagePlainView>(tree);
            page = plain.get();
            return plain;
        });
    std::vector<double> ratios;
    std::vector<double> selectMs;
    std::vector<double> totalMs;
    {
        LWDeckViewRegistry registry = LWDeckViewRegistry::sharedRegistry();
        LWRegisterCardEditorWithCover(registry);
        auto controller = std::make_unique<LWFlashcardsDocumentWindowController>(&document, registry);
        LWFlashcardsDocumentWindow* window = controller->window();
        window->show();
        auto* editor = dynamic_cast<LWTableOfContentsViewController*>(controller->_tableOfContentsViewController());
        if (!editor) {
            state.SkipWithError("no editor");
            return;
        }
        editor->deckTreeController()->didLoadCards();
        LWTOCOutlineView* outline = editor->outlineView();
        QAction* copy = editor->actionFor(QStringLiteral("copy:"));
        QApplication::setActiveWindow(window);
        outline->setFocus();
        QCoreApplication::processEvents();

        for (auto _ : state) {
            // Round 0 warms the caches and the heap for both sides and is not counted.
            for (int round = 0; round <= kRounds; ++round) {
                outline->clearSelection();
                QGuiApplication::clipboard()->clear();
                QCoreApplication::processEvents();

                std::optional<QByteArray> encoded;
                const double encode = benchSecondsOf([&] { encoded = schema.serializeDelimited(records); });
                benchmark::DoNotOptimize(encoded);

                double selected = 0;
                bool copied = false;
                const double total = benchSecondsOf([&] {
                    selected = benchSecondsOf([&] {
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
                        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier);
                        QCoreApplication::sendEvent(outline, &press);
                        QCoreApplication::sendEvent(outline, &release);
                        // The turn in which the menus follow the selection.
                        QCoreApplication::processEvents();
                    });
                    copy->trigger();
                    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                    copied = data && data->hasFormat(LWTableOfContentsViewController::kCardsDataPasteboardType);
                });
                if (!copied || editor->deckTreeController()->selectedObjects().size() != kCards) {
                    state.SkipWithError("the cards were not selected and copied");
                    break;
                }
                if (round == 0)
                    continue;
                ratios.push_back(total / encode);
                selectMs.push_back(selected * 1e3);
                totalMs.push_back(total * 1e3);
            }
        }
        window->close();
        controller.reset();
    }
    LWTableOfContentsViewController::setDefaultCardsPageFactory(previousFactory);
    document.close();
    benchReportRounds("select_all_copy_ratio", ratios);
    benchReportRounds("select_all_ms", selectMs);
    benchReportRounds("select_all_copy_ms", totalMs);
}

} // namespace

BENCHMARK(SelectAllCopy)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
