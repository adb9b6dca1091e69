// The card page in a real (offscreen) web view: loading, the order of calls, typing into cards,
// hostile card HTML, attachment images and large decks.

#include "DocumentController.h"
#include "LWCardImageSupport.h"
#include "LWCardWalk.h"
#include "LWCardsPageAttachmentLinks.h"
#include "LWCardsPageFeed.h"
#include "LWCardsPageHTML.h"
#include "LWCardsPageWebView.h"
#include "LWCoverStyle.h"
#include "LWDeckTreeControllerBridge.h"
#include "LWEditorTestSupport.h"
#include "LWHostileDeckTestSupport.h"
#include "LWWebPage.h"
#include "LWWebPageBridge.h"
#include "LWWebPageSchemeHandler.h"
#include "LWWebView.h"
#include "TestImages.h"
#include "WebViewWebExtensions.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QKeyEvent>
#include <QJsonDocument>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QUndoStack>
#include <QTimer>
#include <QWebEngineScript>
#include <cstdio>

namespace {

QByteArray pngOfWidth(int width)
{
    return lwTestPngOfSolidColor(width, 3, Qt::darkCyan);
}

// An open deck document (held by the shared document controller, whose documents the page's
// attachment scheme serves), a tree controller and the web view, shown offscreen.
class LWCardsPageWebViewTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        view.reset();
        controller.reset();
        if (document)
            document->close();
        QCoreApplication::processEvents();
    }

    void open(const LWCardList& cards, const QList<std::pair<QString, QByteArray>>& attachments = {})
    {
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        auto made = std::make_unique<LWFlashcardsDocument>();
        made->setUserDefaults(&defaults);
        ASSERT_TRUE(made->initWithLegacyDeck(deck));
        for (const auto& [name, bytes] : attachments)
            made->addNewAttachmentWithData(bytes, name);
        document = made.get();
        DocumentController::sharedInstance().addDocument(std::move(made));
        delegate.document = document;

        controller = std::make_unique<LWDeckTreeController>();
        view = std::make_unique<LWCardsPageWebView>(*controller, document);
        controller->setCardsPage(view.get());
        controller->setEditorDelegate(&delegate);
        view->resize(800, 600);
        view->show();
    }

    bool loadAndWait(int timeoutMs = 15000)
    {
        controller->setContent(document->deck());
        return waitUntilLoaded(timeoutMs);
    }

    // Runs the event loop without pauses (QTest::qWaitFor sleeps between rounds, which slows down
    // the page's transfer from our scheme handler).
    bool waitUntilLoaded(int timeoutMs = 15000)
    {
        QEventLoop loop;
        QTimer poll;
        QElapsedTimer elapsed;
        elapsed.start();
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (controller->isDoneLoadingCards() || elapsed.hasExpired(timeoutMs))
                loop.quit();
        });
        poll.start(2);
        loop.exec();
        return controller->isDoneLoadingCards();
    }

    // A script result from the page's own world (where its script lives), or "<timeout>".
    QVariant evaluate(const QString& script, QWebEngineScript::ScriptWorldId world = QWebEngineScript::ApplicationWorld)
    {
        std::optional<QVariant> result;
        view->webPage()->runJavaScript(script, world, [&result](const QVariant& value) { result = value; });
        if (!QTest::qWaitFor([&result] { return result.has_value(); }, 10000))
            return QStringLiteral("<timeout>");
        return *result;
    }

    QString pageCardIds()
    {
        return evaluate(
            QStringLiteral(
                "Array.prototype.map.call(document.querySelectorAll('#cards-box > .card'), c => c.id).join(' ')"))
            .toString();
    }

    // Types into an editor of a card the way an editing command does, which raises an input event.
    void typeInto(const QString& cardId, const QString& editor, const QString& text)
    {
        const QString script
            = QStringLiteral("(function(){ var e = document.querySelector('#%1 .%2.editor'); e.focus();"
                             " var r = document.createRange(); r.selectNodeContents(e); r.collapse(false);"
                             " var s = getSelection(); s.removeAllRanges(); s.addRange(r);"
                             " return document.execCommand('insertText', false, %3); })()")
                  .arg(cardId, editor,
                      QString::fromUtf8(QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact))
                          .mid(1)
                          .chopped(1));
        EXPECT_EQ(evaluate(script), true);
    }

    std::shared_ptr<LWStudyCard> studyCard(qint64 key) const
    {
        return std::dynamic_pointer_cast<LWStudyCard>(controller->model()->findCardWithPrimaryKey(key));
    }

    QTemporaryDir folder;
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    LWFakeDeckEditorDelegate delegate;
    LWFlashcardsDocument* document = nullptr;
    std::unique_ptr<LWDeckTreeController> controller;
    std::unique_ptr<LWCardsPageWebView> view;
};

} // namespace

TEST_F(LWCardsPageWebViewTest, TheDeckLoadsAndCallsMadeMeanwhileArriveAfterwardsInOrder)
{
    // T1[a b] c: keys T1 1, a 2, b 3, c 4.
    open({ lwTestTopic(QStringLiteral("T1"), { lwTestStudyCard("a"), lwTestStudyCard("b") }), lwTestStudyCard("c") });
    controller->setContent(document->deck());
    EXPECT_FALSE(view->isPageVisible());

    // While the page loads: changes through the controller (held by its gate), and a call straight
    // to the view (held by the view's own queue); all arrive once the page is ready.
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { 1 });
    controller->setSelectsInsertedObjects(false);
    auto late = lwTestStudyCard("late");
    late->setPrimaryKey(50);
    ASSERT_TRUE(controller->insertObject(late, PMIndexPath { 1 }));
    ASSERT_TRUE(controller->moveNodes({ studyCard(3) }, PMIndexPath { 0, 0 }));
    view->selectCardWithId(QStringLiteral("c3"), false);
    ASSERT_TRUE(waitUntilLoaded());
    EXPECT_TRUE(QTest::qWaitFor([this] { return view->isPageVisible(); }, 5000));

    EXPECT_TRUE(QTest::qWaitFor([this] { return pageCardIds() == "c0 c1 c3 c2 c50"; }, 5000))
        << pageCardIds().toStdString();
    EXPECT_EQ(evaluate(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.study.card .sequence'),"
                                      " s => s.textContent).join(' ')")),
        "1 2 3");
    EXPECT_EQ(evaluate(QStringLiteral("document.querySelector('.card.selected').id")), "c3");

    // Served as a generated page of our own scheme, not through setHtml; gone with the view.
    const QUrl url = view->webPage()->url();
    EXPECT_EQ(url.scheme(), "lwpage");
    const QString path = url.path().mid(1);
    EXPECT_TRUE(path.startsWith(QStringLiteral("generated/"))) << path.toStdString();
    EXPECT_TRUE(LWWebPageSchemeHandler::isGeneratedPageRegistered(path));

    // Finding text answers through the completion; asked right after the cards were reported loaded,
    // it waits for the end of the load (Chromium finds nothing before).
    std::optional<bool> found;
    view->findText(QStringLiteral("T1"), true, [&found](bool value) { found = value; });
    ASSERT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 5000));
    EXPECT_TRUE(*found);
    found.reset();
    view->findText(QStringLiteral("nowhere on the page"), false, [&found](bool value) { found = value; });
    ASSERT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 5000));
    EXPECT_FALSE(*found);

    view.reset();
    EXPECT_FALSE(LWWebPageSchemeHandler::isGeneratedPageRegistered(path));
}

TEST_F(LWCardsPageWebViewTest, CardsMovedAfterATopicLandBehindTheTopicsOwnCards)
{
    // P[x T[t]] m E[]: keys P 1, x 2, T 3, t 4, m 5, E 6.
    open({ lwTestTopic(QStringLiteral("P"),
               { lwTestStudyCard("x"), lwTestTopic(QStringLiteral("T"), { lwTestStudyCard("t") }) }),
        lwTestStudyCard("m"), lwTestTopic(QStringLiteral("E")) });
    ASSERT_TRUE(loadAndWait());
    ASSERT_EQ(pageCardIds(), "c0 c1 c2 c3 c4 c5 c6");

    // To the end of P, behind T and its card t.
    ASSERT_TRUE(controller->moveNodes({ controller->model()->findCardWithPrimaryKey(5) }, PMIndexPath { 0, 2 }));
    EXPECT_EQ(pageCardIds(), "c0 c1 c2 c3 c4 c5 c6");
    // Into the empty topic E, and T with its card after it.
    ASSERT_TRUE(controller->moveNodes({ controller->model()->findCardWithPrimaryKey(2) }, PMIndexPath { 1, 0 }));
    ASSERT_TRUE(controller->moveNodes({ controller->model()->findCardWithPrimaryKey(3) }, PMIndexPath { 1, 1 }));
    // The page shows the model's new order once the next window of cards has reached it.
    EXPECT_TRUE(QTest::qWaitFor([this] { return pageCardIds() == "c0 c1 c5 c6 c2 c3 c4"; }, 5000))
        << pageCardIds().toStdString();
    EXPECT_EQ(evaluate(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('.study.card .sequence'),"
                                      " s => s.textContent).join(' ')")),
        "1 2 3");
}

TEST_F(LWCardsPageWebViewTest, TypingIsAnUndoableChangeOfTheModelThatIsSaved)
{
    open({ lwTestStudyCard("a"), lwTestStudyCard(QStringLiteral("<img src=\"card-attachment://Pic.PNG\">b")) },
        { { QStringLiteral("Pic.PNG"), pngOfWidth(7) } });
    ASSERT_TRUE(loadAndWait());
    UndoManager& undoManager = *document->undoManager();

    typeInto(QStringLiteral("c1"), QStringLiteral("top"), QStringLiteral("nswer me"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->top() == QStringLiteral("answer me"); }, 5000))
        << studyCard(1)->top().value_or("<none>").toStdString();
    ASSERT_TRUE(undoManager.canUndo());

    // Ctrl+Z typed in the page undoes through the document, and the page shows the restored text.
    QWidget* input = view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView();
    QTest::keyClick(input, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->top() == QStringLiteral("a"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return evaluate(QStringLiteral("document.querySelector('#c1 .top.editor').innerHTML")) == "a"; },
        5000));
    undoManager.redo();
    EXPECT_EQ(studyCard(1)->top(), QStringLiteral("answer me"));

    // Text typed beside an attachment image comes back with the stored link.
    typeInto(QStringLiteral("c2"), QStringLiteral("top"), QStringLiteral("!"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(2)->top().value_or(QString()).endsWith('!'); }, 5000));
    EXPECT_EQ(studyCard(2)->top(), QStringLiteral("<img src=\"card-attachment://Pic.PNG\">b!"));

    bool saved = false;
    const QString file = folder.filePath(QStringLiteral("Typed.flashcards"));
    document->saveToURL(
        file, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
            EXPECT_FALSE(error);
            saved = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 20000));
    LWFlashcardsDocument reopened;
    reopened.setUserDefaults(&defaults);
    ASSERT_TRUE(reopened.initWithContentsOfURL(file, LWFlashcardsDocument::flashcardsDocumentUTI()));
    EXPECT_EQ(
        lwTreeText(reopened.deck()->cards()), QStringLiteral("answer me <img src=\"card-attachment://Pic.PNG\">b!"));
    reopened.close();
}

// A new card is empty; the page shows its placeholders as decoration, which never reaches the card.
TEST_F(LWCardsPageWebViewTest, AnEmptySideShowsItsPlaceholderWhichNeverBecomesText)
{
    open({ LWStudyCard::studyCardWithTop(QString(), QString(), 0) });
    ASSERT_TRUE(loadAndWait());
    const auto editorState = [this](const QString& key) {
        return evaluate(QStringLiteral("(function(){ var e = document.querySelector('#c1 .%1.editor');"
                                       " return [e.innerHTML, e.classList.contains('fresh'),"
                                       " getComputedStyle(e, '::before').content].join('|'); })()")
                            .arg(key))
            .toString();
    };
    EXPECT_EQ(editorState(QStringLiteral("top")), QStringLiteral("|true|\"Question…\""));
    EXPECT_EQ(editorState(QStringLiteral("bottom")), QStringLiteral("|true|\"Answer…\""));

    typeInto(QStringLiteral("c1"), QStringLiteral("top"), QStringLiteral("Hund"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->top() == QStringLiteral("Hund"); }, 5000))
        << studyCard(1)->top().value_or("<none>").toStdString();
    EXPECT_EQ(editorState(QStringLiteral("top")), QStringLiteral("Hund|false|none"));

    // Emptied again, the side shows its placeholder again, and the card holds no text.
    EXPECT_EQ(
        evaluate(QStringLiteral("(function(){ var e = document.querySelector('#c1 .top.editor'); e.focus();"
                                " document.execCommand('selectAll'); return document.execCommand('delete'); })()")),
        true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->top() != QStringLiteral("Hund"); }, 5000));
    EXPECT_FALSE(studyCard(1)->top().value_or(QString()).contains(QStringLiteral("Question")));
    EXPECT_TRUE(editorState(QStringLiteral("top")).endsWith(QStringLiteral("|true|\"Question…\"")))
        << editorState(QStringLiteral("top")).toStdString();
    EXPECT_EQ(studyCard(1)->bottom(), QString());
}

TEST_F(LWCardsPageWebViewTest, HostileCardHtmlRunsNoScriptAndCannotReachTheBridge)
{
    // Each piece would mark the page, and try the bridge, if it ran.
    const QString hostile = QStringLiteral(
        "<img src=x onerror=\"document.body.dataset.ran='onerror'; LWApp.focusBackOnTOC()\">"
        "<script>document.body.dataset.ran='script'; LWApp.focusBackOnTOC();</script>"
        "<a id=evil href=\"javascript:document.body.dataset.ran='link';LWApp.focusBackOnTOC()\">link</a>");
    open({ lwTestStudyCard(hostile) });
    ASSERT_TRUE(loadAndWait());
    auto inserted = lwTestStudyCard(hostile);
    inserted->setPrimaryKey(9);
    inserted->setBottom(QStringLiteral("<img src=y onerror=\"document.body.dataset.ran='inserted'\">"));
    ASSERT_TRUE(controller->insertObject(inserted, PMIndexPath { 1 }));
    ASSERT_TRUE(QTest::qWaitFor([this] { return pageCardIds() == "c0 c1 c9"; }, 5000));

    // Card script lives in the main world: there, nothing of ours is visible, and a click on the
    // link is stopped by the page's policy.
    EXPECT_EQ(
        evaluate(QStringLiteral("[typeof LWApp, typeof cardsPage, typeof qt].join()"), QWebEngineScript::MainWorld),
        "undefined,undefined,undefined");
    evaluate(QStringLiteral("document.getElementById('evil').click(); true"), QWebEngineScript::MainWorld);
    // A round trip through the bridge, so anything the card tried has arrived.
    evaluate(QStringLiteral("LWApp.cardEditorLostFocus(); true"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate.calls.contains("updateTextFormattingWithStyles(0)"); }, 5000));
    EXPECT_EQ(evaluate(QStringLiteral("JSON.stringify(document.body.dataset)")), "{}");
    EXPECT_FALSE(delegate.calls.contains("focusTableOfContents"));
}

// The sides of every study card of the document, top and bottom, in order.
QStringList sidesOf(const LWCardList& cards)
{
    QStringList sides;
    for (const std::shared_ptr<LWCard>& card : cards) {
        if (const auto* study = dynamic_cast<const LWStudyCard*>(card.get()))
            sides << study->top().value_or(QString()) << study->bottom().value_or(QString());
    }
    return sides;
}

// A deck that tries every way out of the page (a refresh to an attachment page, links to it,
// objects, frames and pictures that are HTML or script): the page stays, nothing opens outside, and
// the cards are as they were, also after the user clicks the card's link.
TEST_F(LWCardsPageWebViewTest, AHostileDeckKeepsThePageAtHomeAndItsCardsUnchanged)
{
    LWCardList cards;
    for (const auto& card : LWHostileDeck::studyCards())
        cards << card;
    open(cards, LWHostileDeck::attachments());
    QList<QUrl> opened;
    view->webPage()->setExternalURLHandler([&opened](const QUrl& url) { opened << url; });
    const QStringList before = sidesOf(document->deck()->cards());
    ASSERT_TRUE(loadAndWait());
    const QUrl pageURL = view->webPage()->url();
    QSignalSpy urlChanges(view->webPage(), &QWebEnginePage::urlChanged);

    // Longer than the refreshes of the card and of the attacker's page would take.
    QTest::qWait(2500);
    // The user clicks the card's link to the attachment page (found by its text: the page keeps no ids
    // of card HTML).
    const QVariantList box = evaluate(QStringLiteral(
        "(function(){ var a = Array.from(document.querySelectorAll('a'))"
        ".find(function(e){ return e.textContent === 'Read more'; });"
        " var r = a.getBoundingClientRect();"
        " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")).toList();
    ASSERT_EQ(box.size(), 2);
    QWidget* input = view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView();
    QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(box.at(0).toInt(), box.at(1).toInt()));
    QTest::qWait(1500);

    EXPECT_EQ(view->webPage()->url(), pageURL);
    EXPECT_TRUE(urlChanges.isEmpty()) << urlChanges.value(0).value(0).toUrl().toString().toStdString();
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();
    EXPECT_EQ(sidesOf(document->deck()->cards()), before);
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_FALSE(evaluate(QStringLiteral("document.body.innerText")).toString().contains(LWHostileDeck::kAttackerText));
    // The deck's real picture still shows beside the refused ones.
    const QString width = QStringLiteral("(function(){ var i = document.querySelector('#c1 .top img');"
                                         " return i && i.complete ? i.naturalWidth : -1; })()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(width).toInt() > 0; }, 5000));
    EXPECT_EQ(evaluate(width).toInt(), LWHostileDeck::kPictureWidth);
}

// Events that script makes (not the user's) change no card: forged input on the editors, forged
// undo keys, forged pastes and drops. The user's own typing still does.
TEST_F(LWCardsPageWebViewTest, EventsMadeByScriptChangeNoCard)
{
    open({ lwTestStudyCard("q", "a"), lwTestStudyCard("second", "b") });
    ASSERT_TRUE(loadAndWait());
    typeInto(QStringLiteral("c2"), QStringLiteral("top"), QStringLiteral("!"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(2)->top() == QStringLiteral("second!"); }, 5000));
    const int undoCount = document->undoManager()->undoStack()->count();

    const QString forge = QStringLiteral(
        "(function(){ var e = document.querySelector('#c1 .top.editor'); e.innerHTML = 'forged';"
        " e.dispatchEvent(new InputEvent('input', {bubbles: true}));"
        " var b = document.querySelector('#c1 .bottom.editor'); b.innerHTML = 'forged';"
        " b.dispatchEvent(new Event('input', {bubbles: true}));"
        " e.dispatchEvent(new KeyboardEvent('keydown', {key: 'z', ctrlKey: true, bubbles: true}));"
        " var d = new DataTransfer(); d.setData('text/html', '<b>forged</b>'); d.setData('text/plain', 'forged');"
        " e.focus(); e.dispatchEvent(new ClipboardEvent('paste', {clipboardData: d, bubbles: true, cancelable: true}));"
        " var r = b.getBoundingClientRect();"
        " b.dispatchEvent(new DragEvent('drop', {dataTransfer: d, clientX: r.left + 1, clientY: r.top + 1,"
        "   bubbles: true, cancelable: true}));"
        " b.dispatchEvent(new InputEvent('beforeinput', {inputType: 'historyUndo', bubbles: true, cancelable: true}));"
        " return true; })()");
    // From the card content's world and from the page's own world alike.
    EXPECT_EQ(evaluate(forge, QWebEngineScript::MainWorld), true);
    EXPECT_EQ(evaluate(forge), true);
    // A round trip through the bridge, so anything the events caused has arrived.
    evaluate(QStringLiteral("LWApp.cardEditorLostFocus(); true"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate.calls.contains("updateTextFormattingWithStyles(0)"); }, 5000));
    QTest::qWait(200);
    EXPECT_EQ(studyCard(1)->top(), QStringLiteral("q"));
    EXPECT_EQ(studyCard(1)->bottom(), QStringLiteral("a"));
    EXPECT_EQ(studyCard(2)->top(), QStringLiteral("second!"));
    EXPECT_EQ(document->undoManager()->undoStack()->count(), undoCount);
    EXPECT_TRUE(delegate.pendingImageURLs.isEmpty());
}

TEST_F(LWCardsPageWebViewTest, AttachmentImagesOfTheDocumentLoad)
{
    open({ lwTestStudyCard(QStringLiteral("<img src='card-attachment://Pic.PNG'>")) },
        { { QStringLiteral("Pic.PNG"), pngOfWidth(7) } });
    ASSERT_TRUE(loadAndWait());
    const QString width = QStringLiteral("(function(){ var i = document.querySelector('#c1 img');"
                                         " return i.complete ? i.naturalWidth : -1; })()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(width).toInt() >= 0; }, 5000));
    EXPECT_EQ(evaluate(width).toInt(), 7);
}

TEST_F(LWCardsPageWebViewTest, TheCoverDrawsTheIconAndColoursOfItsStyleAndFollowsChanges)
{
    open({ lwTestStudyCard("a") });
    ASSERT_TRUE(loadAndWait());
    const QString icon = QStringLiteral("getComputedStyle(document.getElementById('c0'), '::after').backgroundImage");
    const QString colours = QStringLiteral("getComputedStyle(document.getElementById('c0')).backgroundImage");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(icon).toString().contains("LeafCoverIconTemplate_"); }, 5000))
        << evaluate(icon).toString().toStdString();
    // The default pair: #97d1fd at the top, #3996f9 at the bottom.
    EXPECT_TRUE(evaluate(colours).toString().contains("rgb(151, 209, 253), rgb(57, 150, 249)"))
        << evaluate(colours).toString().toStdString();
    // The icon file the rule names is served with the page.
    const QString loaded = QStringLiteral("(function(){ if (!window.iconProbe) { window.iconProbe = new Image();"
                                          " iconProbe.src = '/cards/cover/LeafCoverIconTemplate_1x.png'; }"
                                          " return iconProbe.complete ? iconProbe.naturalWidth : -1; })()");
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(loaded).toInt() >= 0; }, 5000));
    EXPECT_EQ(evaluate(loaded).toInt(), 240);

    auto style = LWCoverStyle::defaultStyle();
    style->setIconName(QStringLiteral("Target"));
    style->setStartHexColor(QStringLiteral("#f4314a"));
    controller->updateCoverStyle(*style);
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(icon).toString().contains("TargetCoverIconTemplate_"); }, 5000))
        << evaluate(icon).toString().toStdString();
    EXPECT_TRUE(evaluate(colours).toString().contains("rgb(255, 114, 143), rgb(244, 49, 74)"))
        << evaluate(colours).toString().toStdString();

    // A picture of the user's own replaces the icon.
    style->setCustomImageName(QStringLiteral("own.png"));
    controller->updateCoverStyle(*style);
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(icon).toString() == QStringLiteral("none"); }, 5000))
        << evaluate(icon).toString().toStdString();
}

TEST_F(LWCardsPageWebViewTest, ABigDeckIsAWindowOfCardsThatJumpsTypesInsertsAndDeletesByIndex)
{
    constexpr int kCount = 20000;
    LWCardList cards;
    for (int i = 1; i <= kCount; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("Question %1: what does the word on this card mean?").arg(i),
            QStringLiteral("Answer %1, with a <b>little</b> formatting to show.").arg(i)));
    // An image still downloading in the fifth card.
    std::static_pointer_cast<LWStudyCard>(cards[4])->setBottom(QStringLiteral("<img src=\"pending:0042\">"));
    open(cards);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(loadAndWait(60000));
    std::printf("[          ] a page of %d cards loaded in %lld ms\n", kCount, static_cast<long long>(timer.elapsed()));

    // The page holds the cards the feed sent, in the model's order, and only a window of them, while
    // its scroll extent stands for the whole deck.
    const auto heldIds = [this] { return pageCardIds(); };
    const auto expectedIds = [this] { return (QStringList { "c0" } + view->feed().shownCardIds()).join(' '); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldIds() == expectedIds(); }, 10000)) << heldIds().toStdString();
    const int held = evaluate(QStringLiteral("document.querySelectorAll('#cards-box > .card').length")).toInt();
    EXPECT_GT(held, 2);
    EXPECT_LE(held, LWCardsPageWindow::kMaxCards + 1);
    EXPECT_GT(evaluate(QStringLiteral("document.documentElement.scrollHeight")).toDouble(), kCount * 40.0);

    // Scrolling far down by hand: the page soon holds cards that cover the viewport, numbered by
    // their place in the deck.
    evaluate(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight / 2); true"));
    const QString viewportCovered
        = QStringLiteral("(function(){ var cards = document.querySelectorAll('#cards-box > .study.card');"
                         " if (!cards.length) return 0; var first = cards[0].getBoundingClientRect();"
                         " var last = cards[cards.length - 1].getBoundingClientRect();"
                         " return first.top <= 0 && last.bottom >= innerHeight"
                         " ? parseInt(cards[0].querySelector('.sequence').textContent, 10) : 0; })()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(viewportCovered).toInt() > 5000; }, 10000))
        << evaluate(viewportCovered).toInt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldIds() == expectedIds(); }, 10000));

    // A jump from the outline to card 15,000 brings it into the page, numbered and selected.
    const std::shared_ptr<LWCard> target = controller->model()->topLevelCards().at(14999);
    const QString targetId = target->primaryKeyAsString();
    controller->setSelectedObject(target);
    const QString badge = QStringLiteral("(function(){ var c = document.getElementById('%1');"
                                         " return c ? c.querySelector('.sequence').textContent : ''; })()")
                              .arg(targetId);
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(badge) == "15000"; }, 10000))
        << evaluate(badge).toString().toStdString();
    EXPECT_EQ(
        evaluate(QStringLiteral("document.getElementById('%1').classList.contains('selected')").arg(targetId)), true);
    // Five digits fit their badge, clear of the question.
    EXPECT_EQ(evaluate(QStringLiteral("(function(){ var c = document.getElementById('%1');"
                                      " var b = c.querySelector('.sequence'); var e = c.querySelector('.top.editor');"
                                      " return b.scrollWidth <= b.clientWidth && b.getBoundingClientRect().left >= "
                                      "c.getBoundingClientRect().left && b.getBoundingClientRect().right <= "
                                      "e.getBoundingClientRect().left; })()")
                           .arg(targetId)),
        true);

    // Typing there changes the model.
    typeInto(targetId, QStringLiteral("top"), QStringLiteral(" (typed)"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return studyCard(target->primaryKey())->top().value_or(QString()).endsWith(" (typed)"); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isEditingCard(); }, 5000));

    // Find looks beyond the cards the page holds: a text found nowhere in them brings in the card
    // that has it.
    const QString farId = controller->model()->topLevelCards().at(18499)->primaryKeyAsString();
    EXPECT_FALSE(view->feed().shownCardIds().contains(farId));
    std::optional<bool> found;
    view->findText(QStringLiteral("question 18500:"), true, [&found](bool value) { found = value; });
    ASSERT_TRUE(QTest::qWaitFor([&found] { return found.has_value(); }, 30000));
    EXPECT_TRUE(*found);
    EXPECT_TRUE(view->feed().shownCardIds().contains(farId));
    // The card that was being edited has left the page, and the controller knows.
    EXPECT_FALSE(view->feed().shownCardIds().contains(targetId));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller->isEditingCard(); }, 5000));

    // The image of the fifth card, far outside the window by now, finishes downloading: the card
    // stores the image's link.
    view->updatePendingImage(QStringLiteral("0042"), QStringLiteral("card-attachment://done.png"), 10, 5, 300);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::static_pointer_cast<LWStudyCard>(controller->model()->topLevelCards().at(4))
                ->bottom()
                .value_or(QString())
                .contains(QStringLiteral("src=\"card-attachment://done.png\""));
        },
        10000))
        << std::static_pointer_cast<LWStudyCard>(controller->model()->topLevelCards().at(4))
               ->bottom()
               .value_or(QString())
               .toStdString();

    // A card inserted near the end comes into the page at its place, with the next number.
    auto inserted = lwTestStudyCard(QStringLiteral("Inserted near the end"));
    inserted->setPrimaryKey(900001);
    ASSERT_TRUE(controller->insertObject(inserted, PMIndexPath { quint64(kCount - 2) }));
    const QString insertedBadge = QStringLiteral("(function(){ var c = document.getElementById('c900001');"
                                                 " return c ? c.querySelector('.sequence').textContent : ''; })()");
    ASSERT_TRUE(QTest::qWaitFor([&] { return evaluate(insertedBadge) == "19999"; }, 10000))
        << evaluate(insertedBadge).toString().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldIds() == expectedIds(); }, 10000));

    // The last card deleted: it leaves the page, and the page still holds the model's order.
    const std::shared_ptr<LWCard> last = controller->model()->topLevelCards().last();
    controller->removeObjectAtArrangedObjectIndexPath(PMIndexPath { quint64(kCount) });
    EXPECT_EQ(controller->model()->topLevelCards().size(), kCount);
    controller->setSelectedObject(controller->model()->topLevelCards().last());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heldIds() == expectedIds(); }, 10000));
    EXPECT_FALSE(heldIds().split(' ').contains(last->primaryKeyAsString()));
    EXPECT_TRUE(heldIds().endsWith(
        QStringLiteral(" c900001 ") + controller->model()->topLevelCards().last()->primaryKeyAsString()));

    bool saved = false;
    const QString file = folder.filePath(QStringLiteral("Big.flashcards"));
    document->saveToURL(
        file, LWFlashcardsDocument::flashcardsDocumentUTI(), [&saved](const std::optional<Error>& error) {
            EXPECT_FALSE(error);
            saved = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&saved] { return saved; }, 60000));
    LWFlashcardsDocument reopened;
    reopened.setUserDefaults(&defaults);
    ASSERT_TRUE(reopened.initWithContentsOfURL(file, LWFlashcardsDocument::flashcardsDocumentUTI()));
    const LWCardList& savedCards = reopened.deck()->cards();
    ASSERT_EQ(savedCards.size(), kCount);
    const auto top = [](const std::shared_ptr<LWCard>& card) {
        return std::static_pointer_cast<LWStudyCard>(card)->top().value_or(QString());
    };
    EXPECT_EQ(
        top(savedCards.at(14999)), QStringLiteral("Question 15000: what does the word on this card mean? (typed)"));
    EXPECT_EQ(top(savedCards.at(kCount - 2)), QStringLiteral("Inserted near the end"));
    EXPECT_EQ(top(savedCards.at(kCount - 1)), QStringLiteral("Question 19999: what does the word on this card mean?"));
    reopened.close();
}

TEST_F(LWCardsPageWebViewTest, EveryCardOfAMillionCardDeckCanBeReachedShownAndEdited)
{
    // A deck far taller than the web engine can lay out (about 2^25 pixels), with tall cards here
    // and there and at its end.
    constexpr int kCount = 1000000;
    LWCardList cards;
    cards.reserve(kCount);
    const QString tall = QStringLiteral("a long answer<br>").repeated(40);
    for (int i = 1; i <= kCount; ++i)
        cards.append(lwTestStudyCard(QStringLiteral("Question %1").arg(i),
            i % 997 == 0 || i > kCount - 3 ? tall : QStringLiteral("Answer %1").arg(i)));
    open(cards);
    ASSERT_TRUE(loadAndWait(600000));

    // The page's height stays far below the engine's limit.
    const QString pageHeight = QStringLiteral("document.documentElement.scrollHeight");
    EXPECT_LT(evaluate(pageHeight).toDouble(), double(1 << 25) / 4);
    EXPECT_GT(evaluate(pageHeight).toDouble(), 100000.0);

    // Whether the card is in the page, numbered with its place in the deck, and shows in the viewport.
    const auto shows = [this](const std::shared_ptr<LWCard>& card, int number) {
        return evaluate(QStringLiteral("(function(){ var c = document.getElementById('%1'); if (!c) return false;"
                                       " var r = c.getBoundingClientRect();"
                                       " return c.querySelector('.sequence').textContent === '%2'"
                                       " && r.bottom > 0 && r.top < innerHeight; })()")
                            .arg(card->primaryKeyAsString())
                            .arg(number))
            == true;
    };
    const std::shared_ptr<LWCard> last = controller->model()->topLevelCards().at(kCount - 1);
    const auto where = [&] {
        return evaluate(QStringLiteral("(function(){ var c = document.getElementById('%1'); var r = c ? "
                                       "c.getBoundingClientRect() : null; return JSON.stringify({ badge: c ? "
                                       "c.querySelector('.sequence').textContent : null, top: r && r.top, bottom: r && "
                                       "r.bottom, scrollY: scrollY, height: document.documentElement.scrollHeight }); })()")
                            .arg(last->primaryKeyAsString()))
            .toString()
            .toStdString();
    };

    // The scroll bar's end is the deck's end.
    evaluate(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight); true"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(last, kCount); }, 20000)) << where();
    // Its middle is the deck's middle, give or take what the scaled spacers hide.
    evaluate(QStringLiteral("window.scrollTo(0, document.documentElement.scrollHeight / 2); true"));
    const QString firstNumberShown
        = QStringLiteral("(function(){ var cards = document.querySelectorAll('#cards-box > .study.card');"
                         " for (var i = 0; i < cards.length; i++) { var r = cards[i].getBoundingClientRect();"
                         " if (r.bottom > 0 && r.top < innerHeight)"
                         " return parseInt(cards[i].querySelector('.sequence').textContent, 10); } return 0; })()");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int number = evaluate(firstNumberShown).toInt();
            return number > kCount * 4 / 10 && number < kCount * 6 / 10;
        },
        20000))
        << evaluate(firstNumberShown).toInt();

    // Selecting the last card from there and beginning to edit it (Return in the outline).
    controller->setSelectedObject(last);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shows(last, kCount); }, 20000)) << where();
    controller->beginEditingCardWithIdentifier(last->primaryKeyAsString(), true, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isEditingCard(); }, 10000));
    QWidget* keys = view->webView()->focusProxy();
    ASSERT_NE(keys, nullptr);
    for (int i = 0; i < 3; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(keys, &press);
        QCoreApplication::sendEvent(keys, &release);
    }
    // The typed text reaches the document's deck, and the card still shows.
    const auto documentTop = [this] {
        return std::static_pointer_cast<LWStudyCard>(document->deck()->cards().at(kCount - 1))
            ->top()
            .value_or(QString());
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return documentTop() == QStringLiteral("Question 1000000xxx"); }, 10000))
        << documentTop().toStdString();
    EXPECT_TRUE(shows(last, kCount));
    EXPECT_LT(evaluate(pageHeight).toDouble(), double(1 << 25) / 4);
}

TEST_F(LWCardsPageWebViewTest, CardsMovedAfterATopicWithChildrenLandAfterItsLastDescendant)
{
    open({ lwTestTopic(QStringLiteral("T1"),
               { lwTestTopic(QStringLiteral("U"), { lwTestStudyCard("x"), lwTestStudyCard("y") }) }),
        lwTestStudyCard("c"), lwTestStudyCard("d") });
    ASSERT_TRUE(loadAndWait());
    const auto modelIds = [this] {
        QStringList ids { QStringLiteral("c0") };
        lwWalkCards(controller->model()->topLevelCards(), [&](const std::shared_ptr<LWCard>& card) {
            ids << card->primaryKeyAsString();
            return true;
        });
        return ids.join(' ');
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return pageCardIds() == modelIds(); }, 5000));

    // "c" goes to the end of T1, right after the topic U: after U's cards on the page too.
    const std::shared_ptr<LWCard> c = controller->model()->topLevelCards().at(1);
    ASSERT_TRUE(controller->moveNodes({ c }, PMIndexPath { 0, 1 }));
    EXPECT_EQ(lwTreeText(document->deck()->cards()), QStringLiteral("T1[U[x y] c] d"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return pageCardIds() == modelIds(); }, 5000)) << pageCardIds().toStdString();
    EXPECT_TRUE(pageCardIds().endsWith(c->primaryKeyAsString() + QStringLiteral(" ")
        + controller->model()->topLevelCards().at(1)->primaryKeyAsString()));
}

TEST_F(LWCardsPageWebViewTest, PastedAndDroppedContentIsCleanedBeforeItReachesACard)
{
    open({ lwTestStudyCard("q", "a") });
    ASSERT_TRUE(loadAndWait());
    const QString markup = QStringLiteral(
        "<meta charset='utf-8'><h1 onclick=\"document.body.dataset.ran=1\">Title</h1>"
        "<script>document.body.dataset.ran=2</script><a href=\"https://e.org\">link</a>"
        "<img src=\"https://e.org/p.png\" onerror=\"document.body.dataset.ran=3\"><img src=\"file:///etc/hostname\">");
    // The page acts on the user's own pastes and drops only (events that script makes are ignored):
    // both come here as the window system delivers them, to the widget Chromium draws into.
    QWidget* input = view->webView()->focusProxy() ? view->webView()->focusProxy() : view->webView();
    QMimeData transfer;
    transfer.setHtml(markup);
    transfer.setText(QStringLiteral("plain"));

    // A paste (Ctrl+V) at the end of the question.
    ASSERT_EQ(evaluate(QStringLiteral("(function(){ var e = document.querySelector('#c1 .top.editor'); e.focus();"
                                      " var r = document.createRange(); r.selectNodeContents(e); r.collapse(false);"
                                      " getSelection().removeAllRanges(); getSelection().addRange(r); return true; })()")),
        true);
    auto* clipboardData = new QMimeData;
    clipboardData->setHtml(markup);
    clipboardData->setText(QStringLiteral("plain"));
    QGuiApplication::clipboard()->setMimeData(clipboardData);
    QTest::keyClick(input, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->top() != QStringLiteral("q"); }, 5000));
    ASSERT_EQ(delegate.pendingImageURLs.size(), 1);
    const QString pasted = QStringLiteral("<div>Title</div>link<img src=\"pending:%1\">").arg(delegate.pendingImageURLs.firstKey());
    EXPECT_EQ(studyCard(1)->top(), QStringLiteral("q") + pasted);
    EXPECT_EQ(delegate.pendingImageURLs.first(), QStringLiteral("https://e.org/p.png"));

    // A drop from another program onto the answer's text gives the same HTML.
    delegate.pendingImageURLs.clear();
    const auto dropAt = [&](const QString& selector) {
        const QVariantList point = evaluate(QStringLiteral("(function(){ var r = document.querySelector(%1)"
                                                           ".getBoundingClientRect(); return [r.left + 1, r.top + r.height / 2]; })()")
                                                .arg(selector))
                                       .toList();
        ASSERT_EQ(point.size(), 2);
        const QPoint at = input->mapFrom(view->webView(), QPoint(point[0].toInt(), point[1].toInt()));
        QDragEnterEvent enter(at, Qt::CopyAction, &transfer, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &transfer, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &move);
        QTest::qWait(100);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &transfer, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(input, &drop);
    };
    dropAt(QStringLiteral("'#c1 .bottom.editor'"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return studyCard(1)->bottom() != QStringLiteral("a"); }, 5000));
    ASSERT_EQ(delegate.pendingImageURLs.size(), 1);
    const QString dropped
        = QStringLiteral("<div>Title</div>link<img src=\"pending:%1\">").arg(delegate.pendingImageURLs.firstKey());
    const QString bottom = studyCard(1)->bottom().value_or(QString());
    EXPECT_TRUE(bottom == dropped + QStringLiteral("a") || bottom == QStringLiteral("a") + dropped) << bottom.toStdString();

    // A drop on the cover's icon area changes nothing; nothing in the content ever ran.
    dropAt(QStringLiteral("'#cover-icon-container'"));
    evaluate(QStringLiteral("LWApp.cardEditorLostFocus(); true"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return delegate.calls.contains("updateTextFormattingWithStyles(0)"); }, 5000));
    EXPECT_EQ(delegate.pendingImageURLs.size(), 1);
    EXPECT_EQ(studyCard(1)->top(), QStringLiteral("q") + pasted);
    EXPECT_EQ(evaluate(QStringLiteral("JSON.stringify(document.body.dataset)")), "{}");
}

TEST(LWCardsPageAttachmentLinks, PageLinksOfTheDocumentBecomeStoredLinksAgain)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString other = QStringLiteral("ffffffffffffffffffffffffffffffff");
    const std::pair<QString, QString> cases[] = {
        { "<img src=\"lwdocument://" + id + "/Pic.PNG\">", "<img src=\"card-attachment://Pic.PNG\">" },
        { "<img src='lwdocument://" + id + "/a%20b.png'> and <img src=\"lwdocument://" + id + "/c.jpg\">",
            "<img src='card-attachment://a%20b.png'> and <img src=\"card-attachment://c.jpg\">" },
        { "style='background-image:url(lwdocument://" + id + "/cover.png)'",
            "style='background-image:url(card-attachment://cover.png)'" },
        // Another document's links, deeper paths, other schemes and look-alikes stay as they are.
        { "<img src=\"lwdocument://" + other + "/Pic.PNG\">", "<img src=\"lwdocument://" + other + "/Pic.PNG\">" },
        { "<img src=\"lwdocument://" + id + "/a/b.png\">", "<img src=\"lwdocument://" + id + "/a/b.png\">" },
        { "<img src=\"xlwdocument://" + id + "/p.png\">", "<img src=\"xlwdocument://" + id + "/p.png\">" },
        { "<img src=\"LWDOCUMENT://" + id + "/p.png\">", "<img src=\"LWDOCUMENT://" + id + "/p.png\">" },
        { "no links", "no links" },
    };
    for (const auto& [pageHtml, cardHtml] : cases)
        EXPECT_EQ(LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(pageHtml, id), cardHtml) << pageHtml.toStdString();
    // Without an identifier nothing is rewritten; page links and stored links round-trip.
    const QString html = "<img src=\"lwdocument://" + id + "/Pic.PNG\">";
    EXPECT_EQ(LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(html, std::nullopt), html);
    const QString stored = QStringLiteral("<p>x<img src='card-attachment://Ä b.png'></p>");
    EXPECT_EQ(LWCardsPageAttachmentLinks::cardHtmlFromPageHtml(
                  LWCardImageSupport::rewriteAttachmentLinksInHtml(stored, id), id),
        stored);
}

TEST(LWDeckTreeControllerBridge, ThePageSeesExactlyTheJsMethodsUnderTheirPageNames)
{
    QStringList expected;
    for (const QString& selector : LWDeckTreeControllerBridge::kSelectors)
        expected << WebViewWebExtensions::webScriptNameForSelector(selector).value_or(QStringLiteral("<hidden>"));
    EXPECT_EQ(LWWebBridgeCallableMethodNames(LWDeckTreeControllerBridge::staticMetaObject), expected);
}

TEST_F(LWCardsPageWebViewTest, ADarkPaletteDarkensThePageItsCardsAndTheirText)
{
    // A dark desktop palette, as the application gets it from the desktop.
    struct PaletteRestore {
        QPalette original = QGuiApplication::palette();
        ~PaletteRestore() { QApplication::setPalette(original); }
    } restore;
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2a, 0x2c, 0x30));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1f, 0x22));
    dark.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    QApplication::setPalette(dark);
    open({ lwTestStudyCard("question", "answer") });
    ASSERT_TRUE(loadAndWait());
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluate(QStringLiteral("document.readyState")) == "complete"; }, 5000));
    // Each part of the page: its background colour and the colour of its text, as computed.
    const QString lightness = QStringLiteral(
        "(function(){ function l(c) { var m = c.match(/\\d+/g).map(Number); return (Math.max(m[0], m[1], m[2])"
        " + Math.min(m[0], m[1], m[2])) / 2; } var card = document.getElementById('c1');"
        " var e = card.querySelector('.top.editor'); return [l(getComputedStyle(document.documentElement).backgroundColor),"
        " l(getComputedStyle(card).backgroundColor), l(getComputedStyle(e).color)]; })()");
    QVariantList parts = evaluate(lightness).toList();
    ASSERT_EQ(parts.size(), 3);
    EXPECT_LT(parts[0].toDouble(), 80) << "page";
    EXPECT_LT(parts[1].toDouble(), 80) << "card";
    EXPECT_GT(parts[2].toDouble(), 170) << "text";

    QApplication::setPalette(restore.original);
    EXPECT_TRUE(QTest::qWaitFor([&] { return evaluate(lightness).toList().value(1).toDouble() > 200; }, 5000));
}
