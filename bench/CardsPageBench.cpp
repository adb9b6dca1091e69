// The card editor's page with big decks: the real page (LWCardsPageWebView) offscreen, against
// baselines measured in the same run.
//
// Decks of dictionary-like study cards are saved once as .flashcards files (5, 20,000 and 206,000
// cards). Then:
//   cardpage_first_cards_ratio = (open the 20,000-card file, hand the deck to the editor, until the
//                                  page has laid out its first cards)
//                                / (open the same file headless + load an empty page through the
//                                   same page scheme in a fresh view)
//   cardpage_scaling_ratio     = the first-cards time for 206,000 cards / that for 20,000
//   cardpage_typing_ratio      = median over 200 keys of (a key event sent to the page's widget,
//                                until the typed text has reached the model), 20,000-card deck
//                                / 5-card deck
//   cardpage_outline_typing_ratio = the same for a key typed into the outline (a letter, which selects
//                                the next row that starts with it), until the controller's selection
//                                holds that row
//   cardpage_jump_ratio        = (select card 15,000 as the outline does, until the page has laid it
//                                out with its text) / the first-cards time
//   cardpage_pss_mib_20k       = proportional set size of this process and its web processes with
//                                the 20,000-card page open and idle, in MiB
// CardsPageLastCardEdit (below) times editing the last card of a 1,000,000-card deck.
// Times are medians of several rounds. The page is laid out when the page script can see the
// cards' boxes; the frame that paints them follows in the same turn of the renderer.
#include "BenchMetrics.h"
#include "BenchSupport.h"
#include "LWCardsPageWebView.h"
#include "LWDeck.h"
#include "LWDeckEditorDelegate.h"
#include "LWDeckTreeController.h"
#include "LWDeckTreeModel.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWTOCOutlineView.h"
#include "LWTableOfContentsCellDelegate.h"
#include "LWWebPage.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebSchemes.h"
#include "LWWebView.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>

namespace {

constexpr int kSmallDeck = 5;
constexpr int kBigDeck = 20000;
constexpr int kHugeDeck = 206000;
constexpr int kRounds = 5;
constexpr int kHugeRounds = 3;
constexpr int kKeys = 200;
constexpr int kJumpIndex = 14999;

class BenchEditorDelegate : public LWDeckEditorDelegate {
public:
    LWFlashcardsDocument* document = nullptr;
    void focusTableOfContents() override { }
    void downloadRemoteImagesInBackgroundAndUpdateDeck(const QMap<QString, QString>&) override { }
    void didFinishImageInventoryWithImageFileNames(const QStringList&) override { }
    bool isImagePartOfDeck(const QString&) override { return false; }
    void handleInvalidListOnCard(qint64, const QString&) override { }
    double zoomLevel() override { return 1.0; }
    void chooseLanguageForCardEditor(bool) override { }
    void updateTextFormattingWithStyles(quint64) override { }
    LWFlashcardsDocument* currentFlashcardsDocument() override { return document; }
    void didStartEditingCard() override { }
    void didStartEditingCover() override { }
};

QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    std::optional<QVariant> result;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) { result = value; });
    if (!benchSpinUntil([&] { return result.has_value(); }, 30000))
        return {};
    return *result;
}

// One open deck in the editor's page, shown offscreen.
struct EditorSession {
    std::unique_ptr<LWFlashcardsDocument> document;
    BenchEditorDelegate delegate;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWCardsPageWebView> view;

    ~EditorSession()
    {
        view.reset();
        controller.reset();
        if (document)
            document->close();
        QCoreApplication::processEvents();
    }

    int cardsLaidOut()
    {
        return evaluate(view->webPage(),
            QStringLiteral("Array.prototype.filter.call(document.querySelectorAll('#cards-box > .study.card'),"
                           " c => c.getBoundingClientRect().height > 0).length"))
            .toInt();
    }
};

// Seconds from opening the file to the first cards laid out; the session stays open.
double openInEditor(const QString& path, UserDefaults& defaults, EditorSession& session)
{
    QElapsedTimer timer;
    timer.start();
    session.document = std::make_unique<LWFlashcardsDocument>();
    session.document->setUserDefaults(&defaults);
    if (!session.document->initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()))
        return -1;
    session.delegate.document = session.document.get();
    session.controller = std::make_unique<LWDeckTreeController>();
    session.view = std::make_unique<LWCardsPageWebView>(*session.controller, session.document.get());
    session.controller->setCardsPage(session.view.get());
    session.controller->setEditorDelegate(&session.delegate);
    session.view->resize(1000, 800);
    session.view->show();
    // As the deck window hands it to the editor: the deck while its cards are still decoding,
    // followed as they come.
    session.controller->setContent(session.document->deckWhileCardsLoad());
    if (!benchSpinUntil([&] { return session.view->isPageVisible(); }, 600000))
        return -1;
    if (!benchSpinUntil([&] { return session.cardsLaidOut() > 0; }, 600000))
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The baseline: the same file opened headless, and an empty page loaded through the page scheme.
double openHeadlessPlusEmptyPage(const QString& path, UserDefaults& defaults)
{
    QElapsedTimer timer;
    timer.start();
    {
        LWFlashcardsDocument document;
        document.setUserDefaults(&defaults);
        if (!document.initWithContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI()))
            return -1;
        // The whole open: the document hands its cards over as they are decoded, and deck() waits
        // for the last of them.
        if (!document.deck())
            return -1;
        document.close();
    }
    auto* profile = new QWebEngineProfile();
    LWInstallWebSchemeHandlers(profile);
    auto* page = new LWWebPage(LWWebPage::Kind::CardEditor, profile);
    auto* view = new QWebEngineView();
    view->setPage(page);
    view->resize(1000, 800);
    view->show();
    const QString generated = LWWebPageSchemeHandler::registerGeneratedPage(
        QByteArrayLiteral("<!DOCTYPE html><html><body><div id=\"cards-box\"></div></body></html>"));
    bool loaded = false;
    QObject::connect(page, &QWebEnginePage::loadFinished, [&loaded](bool) { loaded = true; });
    page->load(LWWebPageURL(generated));
    benchSpinUntil([&] { return loaded; }, 60000);
    const double seconds = timer.nsecsElapsed() / 1e9;
    delete view;
    delete page;
    delete profile;
    LWWebPageSchemeHandler::unregisterGeneratedPage(generated);
    QCoreApplication::processEvents();
    return loaded ? seconds : -1;
}

// Median seconds from a key event in the card's question to the model holding the new text.
double typingLatency(EditorSession& session, const std::shared_ptr<LWStudyCard>& card)
{
    session.controller->beginEditingCardWithIdentifier(card->primaryKeyAsString(), true, false);
    benchSpinUntil([&] { return session.controller->isEditingCard(); }, 10000);
    QWidget* target = session.view->webView()->focusProxy();
    if (!target)
        return -1;
    std::vector<double> latencies;
    for (int i = 0; i < kKeys; ++i) {
        const qsizetype before = card->top().value_or(QString()).size();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
        if (!benchSpinUntil([&] { return card->top().value_or(QString()).size() != before; }, 5000))
            return -1;
        latencies.push_back(timer.nsecsElapsed() / 1e9);
    }
    return benchMedian(latencies);
}

// Median seconds from a key event in the outline, set up as the editor sets it up, to the
// controller's selection holding the row the key chose. Every card's question begins with the same
// letter, so each key selects the next row.
double outlineTypingLatency(EditorSession& session)
{
    LWDeckTreeModel* model = session.controller->model();
    LWTOCOutlineView outline;
    outline.setModel(model);
    outline.setSelectionModel(session.controller->selectionModel());
    outline.setItemDelegate(new LWTableOfContentsCellDelegate(model, &outline));
    outline.expandAll();
    outline.resize(300, 800);
    outline.show();
    session.controller->setSelectedObject(model->topLevelCards().at(2));
    outline.setFocus();
    benchSpinUntil([] { return false; }, 500);
    const auto selected = [&] { return session.controller->selectedObjects().value(0).get(); };
    std::vector<double> latencies;
    for (int i = 0; i < kKeys; ++i) {
        const LWCard* before = selected();
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
        QCoreApplication::sendEvent(&outline, &press);
        QCoreApplication::sendEvent(&outline, &release);
        if (!benchSpinUntil([&] { return selected() != before; }, 5000))
            return -1;
        latencies.push_back(timer.nsecsElapsed() / 1e9);
        // The page takes the new selection between keys, as it would between keystrokes.
        benchSpinUntil([] { return false; }, 20);
    }
    outline.setModel(nullptr);
    return benchMedian(latencies);
}

// Kilobytes of proportional set size of a process (smaps_rollup), 0 when unreadable.
qint64 pssKiB(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// This process and every process below it (the web engine's helpers).
double pssMiBOfProcessTree()
{
    std::multimap<qint64, qint64> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!isPid || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The parent follows the command name, which is in parentheses and may hold spaces.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.emplace(fields[1].toLongLong(), pid);
    }
    qint64 total = 0;
    std::vector<qint64> pending { QCoreApplication::applicationPid() };
    while (!pending.empty()) {
        const qint64 pid = pending.back();
        pending.pop_back();
        total += pssKiB(pid);
        for (auto [it, end] = children.equal_range(pid); it != end; ++it)
            pending.push_back(it->second);
    }
    return total / 1024.0;
}

void CardsPageAtScale(benchmark::State& state)
{
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString small = benchWriteDictionaryDeck(folder.path(), kSmallDeck, defaults);
    const QString big = benchWriteDictionaryDeck(folder.path(), kBigDeck, defaults);
    const QString huge = benchWriteDictionaryDeck(folder.path(), kHugeDeck, defaults);
    if (small.isEmpty() || big.isEmpty() || huge.isEmpty()) {
        state.SkipWithError("decks not written");
        return;
    }
    // Writing the decks left freed memory in this process's heap, which the application opening a
    // deck would not have: give it back before anything is measured. (The allocator's settings stay
    // the C library's defaults, as in the application.)
    malloc_trim(0);

    for (auto _ : state) {
        std::vector<double> baseline, firstCards, hugeFirstCards, jumps, headless, hugeHeadless;
        double pss = -1;
        {
            // Memory first, as the application would hold it: one deck open in the editor, idle.
            EditorSession session;
            openInEditor(big, defaults, session);
            benchSpinUntil([] { return false; }, 3000);
            pss = pssMiBOfProcessTree();
        }
        for (int round = 0; round < kRounds; ++round) {
            baseline.push_back(openHeadlessPlusEmptyPage(big, defaults));
            headless.push_back(benchOpenHeadless(big, defaults));
            EditorSession session;
            firstCards.push_back(openInEditor(big, defaults, session));
            const std::shared_ptr<LWCard> target = session.controller->model()->topLevelCards().at(kJumpIndex);
            const QString script = QStringLiteral("(function(){ var c = document.getElementById('%1');"
                                                  " return !!c && c.getBoundingClientRect().height > 0"
                                                  " && c.textContent.indexOf('Haltestelle') >= 0; })()")
                                       .arg(target->primaryKeyAsString());
            QElapsedTimer timer;
            timer.start();
            session.controller->setSelectedObject(target);
            const bool shown
                = benchSpinUntil([&] { return evaluate(session.view->webPage(), script).toBool(); }, 30000);
            jumps.push_back(shown ? timer.nsecsElapsed() / 1e9 : -1);
        }
        for (int round = 0; round < kHugeRounds; ++round) {
            hugeHeadless.push_back(benchOpenHeadless(huge, defaults));
            EditorSession session;
            hugeFirstCards.push_back(openInEditor(huge, defaults, session));
        }

        double smallTyping = -1;
        double bigTyping = -1;
        double smallOutlineTyping = -1;
        double bigOutlineTyping = -1;
        {
            EditorSession session;
            openInEditor(small, defaults, session);
            smallOutlineTyping = outlineTypingLatency(session);
            smallTyping = typingLatency(
                session, std::static_pointer_cast<LWStudyCard>(session.controller->model()->topLevelCards().at(2)));
        }
        {
            EditorSession session;
            openInEditor(big, defaults, session);
            bigOutlineTyping = outlineTypingLatency(session);
            bigTyping = typingLatency(
                session, std::static_pointer_cast<LWStudyCard>(session.controller->model()->topLevelCards().at(2)));
        }

        const double first = benchMedian(firstCards);
        state.counters["first_cards_s"] = first;
        state.counters["baseline_s"] = benchMedian(baseline);
        state.counters["first_cards_206k_s"] = benchMedian(hugeFirstCards);
        // The model's own share: the same files opened headless.
        state.counters["open_headless_s"] = benchMedian(headless);
        state.counters["open_headless_206k_s"] = benchMedian(hugeHeadless);
        state.counters["typing_20k_ms"] = bigTyping * 1000;
        state.counters["typing_5_ms"] = smallTyping * 1000;
        benchReportMetric("cardpage_first_cards_ratio", first / benchMedian(baseline));
        benchReportMetric("cardpage_scaling_ratio", benchMedian(hugeFirstCards) / first);
        benchReportMetric("cardpage_typing_ratio", smallTyping > 0 && bigTyping > 0 ? bigTyping / smallTyping : -1);
        state.counters["outline_typing_20k_ms"] = bigOutlineTyping * 1000;
        state.counters["outline_typing_5_ms"] = smallOutlineTyping * 1000;
        benchReportMetric("cardpage_outline_typing_ratio",
            smallOutlineTyping > 0 && bigOutlineTyping > 0 ? bigOutlineTyping / smallOutlineTyping : -1);
        benchReportMetric("cardpage_jump_ratio", benchMedian(jumps) / first);
        benchReportMetric("cardpage_pss_mib_20k", pss);
    }
}

// A deck made in memory opened in the editor, as openInEditor does with a file; false when its first
// cards did not show.
bool openCardsInEditor(const LWCardList& cards, UserDefaults& defaults, EditorSession& session)
{
    auto deck = LWDeck::legacyDeckWithTitle(QStringLiteral("Deck"), std::nullopt);
    deck->setCards(cards);
    session.document = std::make_unique<LWFlashcardsDocument>();
    session.document->setUserDefaults(&defaults);
    if (!session.document->initWithLegacyDeck(deck))
        return false;
    session.delegate.document = session.document.get();
    session.controller = std::make_unique<LWDeckTreeController>();
    session.view = std::make_unique<LWCardsPageWebView>(*session.controller, session.document.get());
    session.controller->setCardsPage(session.view.get());
    session.controller->setEditorDelegate(&session.delegate);
    session.view->resize(1000, 800);
    session.view->show();
    session.controller->setContent(session.document->deck());
    return benchSpinUntil([&] { return session.view->isPageVisible(); }, 600000)
        && benchSpinUntil([&] { return session.cardsLaidOut() > 0; }, 600000);
}

// Seconds from selecting the card as the outline does and beginning to edit it (Return in the
// outline) until a key typed into it has reached the document's card; the page first shows the
// deck's first card again. -1 when the text did not arrive.
double editCardAfterJump(EditorSession& session, qsizetype index)
{
    const LWCardList& cards = session.controller->model()->topLevelCards();
    const std::shared_ptr<LWCard> first = cards.at(0);
    const auto card = std::static_pointer_cast<LWStudyCard>(cards.at(index));
    session.controller->setSelectedObject(first);
    const QString firstShown = QStringLiteral("(function(){ var c = document.getElementById('%1');"
                                              " return !!c && c.getBoundingClientRect().bottom > 0; })()")
                                   .arg(first->primaryKeyAsString());
    if (!benchSpinUntil([&] { return evaluate(session.view->webPage(), firstShown).toBool(); }, 30000))
        return -1;
    const qsizetype before = card->top().value_or(QString()).size();
    QElapsedTimer timer;
    timer.start();
    session.controller->setSelectedObject(card);
    session.controller->beginEditingCardWithIdentifier(card->primaryKeyAsString(), true, false);
    if (!benchSpinUntil([&] { return session.controller->isEditingCard(); }, 30000))
        return -1;
    QWidget* target = session.view->webView()->focusProxy();
    if (!target)
        return -1;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    if (!benchSpinUntil([&] { return card->top().value_or(QString()).size() > before; }, 30000))
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    session.controller->clearFocus();
    return seconds;
}

// The last card of a 1,000,000-card deck (some cards tall) edited after a jump from the outline:
//   cardpage_last_card_edit_ms_1m    = milliseconds from selecting the last card and beginning to
//                                      edit it until a typed key has reached the document
//   cardpage_last_card_edit_ratio    = that time / the same for the last card of a 1,000-card deck
// Medians of kEditRounds rounds.
void CardsPageLastCardEdit(benchmark::State& state)
{
    constexpr int kMillion = 1000000;
    constexpr int kThousand = 1000;
    constexpr int kEditRounds = 3;
    QTemporaryDir folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    const QString tall = QStringLiteral("a long answer<br>").repeated(40);
    const auto makeCards = [&](int count) {
        LWCardList cards;
        cards.reserve(count);
        for (int i = 1; i <= count; ++i)
            cards.append(LWStudyCard::studyCardWithTop(QStringLiteral("Question %1").arg(i),
                i % 997 == 0 || i > count - 3 ? tall : QStringLiteral("Answer %1").arg(i), 0));
        return cards;
    };
    for (auto _ : state) {
        std::vector<double> small;
        std::vector<double> huge;
        {
            EditorSession session;
            if (!openCardsInEditor(makeCards(kThousand), defaults, session)) {
                state.SkipWithError("the 1,000-card deck did not open");
                return;
            }
            for (int round = 0; round < kEditRounds; ++round)
                small.push_back(editCardAfterJump(session, kThousand - 1) * 1000);
        }
        {
            EditorSession session;
            if (!openCardsInEditor(makeCards(kMillion), defaults, session)) {
                state.SkipWithError("the 1,000,000-card deck did not open");
                return;
            }
            for (int round = 0; round < kEditRounds; ++round)
                huge.push_back(editCardAfterJump(session, kMillion - 1) * 1000);
        }
        const bool failed = std::any_of(small.begin(), small.end(), [](double ms) { return ms < 0; })
            || std::any_of(huge.begin(), huge.end(), [](double ms) { return ms < 0; });
        if (failed) {
            state.SkipWithError("a typed key did not reach the last card");
            return;
        }
        state.counters["last_card_edit_1k_ms"] = benchMedian(small);
        benchReportRounds("cardpage_last_card_edit_ms_1m", huge);
        benchReportMetric("cardpage_last_card_edit_ratio", benchMedian(huge) / benchMedian(small));
    }
}

} // namespace

BENCHMARK(CardsPageLastCardEdit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(CardsPageAtScale)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
