/*
 * Tests the study screen from its pure static functions up to a real web page showing a deck read
 * from a file. The fixtures write a deck, open it as a document, hand document and deck to a
 * screen and count the page's progress reports in cardsShown. Page work is asynchronous, so the
 * tests act, wait for a count or state to change and then compare. Ratings are checked in the
 * document's cards and again in the saved file, which shows that the whole path from page to disk
 * works.
 */
#include "../../speech/tests/LWFakeVoiceProvider.h"
#include <QLabel>
#include "LWBetterStudyViewController.h"
#include "DocumentController.h"
#include "LWBlurredStudyMethodController.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWHostileDeckTestSupport.h"
#include "LWJSStudyMethod.h"
#include "LWMemorizeStudyMethod.h"
#include "LWMenuAndViewHelpers.h"
#include "LWReversedStudyCard.h"
#include "LWSpecialCharactersPanelController.h"
#include "LWStudyHooksTestSupport.h"
#include "LWStudyScreenDeckTestSupport.h"
#include "LWStudySpecialCharacters.h"
#include "LWStudyTestSupport.h"
#include "LWWebPage.h"
#include "LWWebView.h"

#include <QMenu>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>
#include <QWebEngineScript>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<LWStudyCard> card(const QString& top, const QString& bottom = QStringLiteral("answer"))
{
    return LWStudyCard::studyCardWithTop(top, bottom, 0);
}

std::shared_ptr<LWTopicCard> topic(const QString& title, const LWCardList& cards)
{
    auto result = LWTopicCard::topicCardWithTitle(title, 0);
    result->setCards(cards);
    return result;
}

// A method with fixed page content.
class LWFixedContentMethod : public LWMemorizeStudyMethod {
public:
    // The base gets one test card and fresh settings so that it is a complete method; only the
    // content, the body class and the type are replaced. Whatever else the page text asks of a
    // method comes from the memorize method, which is why its setup call appears in the expected
    // text of all the cases, whatever their type.
    LWFixedContentMethod(QString type, std::optional<QString> content)
        : LWMemorizeStudyMethod(lwStudyTestCards(1), 0, nullptr, std::make_shared<LWCUserDocumentSettings>())
        , m_type(std::move(type))
        , m_content(std::move(content))
    {
    }
    std::optional<QString> contentHTML() const override { return m_content; }
    QString bodyCSSClassName() const override { return m_type + QStringLiteral("-body"); }
    QString studyMethodType() const override { return m_type; }

private:
    QString m_type;
    std::optional<QString> m_content;
};

TEST(LWBetterStudyViewController, TheTemplateIsFilledInOrderWithTheMethodsPlaceholders)
{
    const QString templateText
        = QStringLiteral("@@BODYCLASS@@|@@CONTENT@@|m=@@MEMORIZE@@ t=@@TEST@@ y=@@TYPE@@|@@DOCUMENT_READY@@|@@RC_CLASS@@|@@RC_TITLE@@");
    // Returns the key itself in angle brackets. The expected text thus shows which key was looked
    // up, and the escaped brackets show that the title is made fit for HTML before it goes into
    // the page.
    const auto strings = [](const QString& key) { return QLatin1Char('<') + key + QLatin1Char('>'); };
    struct Case {
        const char* type;
        std::optional<QString> content;
        bool paired;
        const char* expected;
    };
    // The last case fixes the order of replacement. The body class is filled before the content
    // goes in, so its placeholder inside the content stays as it is; the others are filled
    // afterwards. With the type memorize, the content's type placeholder becomes empty and its
    // memorize placeholder becomes current, which gives "[ current @@BODYCLASS@@]".
    const Case cases[] = {
        { "memorize", QStringLiteral("c"), false,
            "memorize-body|c|m=current t= y=|window.MemorizeStudyMethod.setup()||&lt;RemoteControlDefaultButtonTitle&gt;" },
        { "blurred", QStringLiteral("c"), true,
            "blurred-body|c|m= t= y=current|window.MemorizeStudyMethod.setup()|connected|&lt;RemoteControlPairedButtonTitle&gt;" },
        { "multiplechoice", std::nullopt, false,
            "multiplechoice-body||m= t=current y=|window.MemorizeStudyMethod.setup()||&lt;RemoteControlDefaultButtonTitle&gt;" },
        // Placeholders inside the content are filled, except the body class.
        { "memorize", QStringLiteral("[@@TYPE@@ @@MEMORIZE@@ @@BODYCLASS@@]"), false,
            "memorize-body|[ current @@BODYCLASS@@]|m=current t= y=|window.MemorizeStudyMethod.setup()||&lt;RemoteControlDefaultButtonTitle&gt;" },
    };
    for (const Case& c : cases) {
        LWFixedContentMethod method(QLatin1String(c.type), c.content);
        EXPECT_EQ(LWBetterStudyViewController::studyPageText(templateText, method, c.paired, strings),
            QString::fromUtf8(c.expected))
            << c.type;
    }
}

TEST(LWBetterStudyViewController, MenuItemsFollowTheMethodZoomAndSummary)
{
    using S = LWBetterStudyViewController::MenuState;
    struct Case {
        const char* action;
        S state;
        bool enabled;
    };
    // The state the other rows depart from: a method is there, the zoom is 1.0, no summary shows
    // and both sides can be spoken.
    const S memorizing { true, 1.0, false, true, true };
    // The zoom limits are taken as reached at their exact values: zooming in is off at 2.0,
    // zooming out is off at 0.5, and both are on at 1.0. The session summary turns off card steps
    // and speech but leaves copying on, since its text can still be selected.
    const Case cases[] = {
        { "nextCard:", { false, 1.0, false, true, true }, false },
        { "copy:", { false, 1.0, false, true, true }, false },
        { "zoomIn:", memorizing, true },
        { "zoomIn:", { true, 2.0, false, true, true }, false },
        { "zoomOut:", { true, 0.5, false, true, true }, false },
        { "zoomImageToActualSize:", { true, 0.5, false, true, true }, false },
        { "zoomOut:", memorizing, true },
        { "nextCard:", memorizing, true },
        { "previousCard:", { true, 1.0, true, true, true }, false },
        { "speakTopEditorText:", { true, 1.0, true, true, true }, false },
        { "speakBottomEditorText:", { true, 1.0, false, false, false }, false },
        { "speakTopEditorText:", memorizing, true },
        { "copy:", { true, 1.0, true, false, false }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWBetterStudyViewController::validateMenuItem(QLatin1String(c.action), c.state), c.enabled)
            << c.action << " zoom " << c.state.zoomLevel << " summary " << c.state.isShowingSessionSummary;
}

TEST(LWBetterStudyViewController, AMultipleChoiceAnswerAmongTheFirstSixStudyCardsChoosesMultipleChoice)
{
    const QString marked = QStringLiteral("A (x)<span class=\"__lW-mA\"></span>");
    // Builds eight study cards with the marked answer at the given position. Cards 1 to 3 lie two
    // topics deep, in U inside T, and cards 4 to 8 in V, so the count has to go on across topics
    // and must not count the topic cards themselves.
    auto cards = [&](int markedPosition) {
        LWCardList first, second;
        for (int i = 1; i <= 8; ++i)
            (i <= 3 ? first : second) << card(QString::number(i), i == markedPosition ? marked : QStringLiteral("b"));
        return LWCardList { topic(QStringLiteral("T"), { topic(QStringLiteral("U"), first) }), topic(QStringLiteral("V"), second) };
    };
    // Position 4 is the first card of the second topic, 6 is the last one inside the limit and 7
    // the first one outside it. An empty deck gives false.
    EXPECT_TRUE(LWBetterStudyViewController::oneOfFirstCardsIsMultipleChoice(6, cards(4)));
    EXPECT_TRUE(LWBetterStudyViewController::oneOfFirstCardsIsMultipleChoice(6, cards(6)));
    EXPECT_FALSE(LWBetterStudyViewController::oneOfFirstCardsIsMultipleChoice(6, cards(7)));
    EXPECT_FALSE(LWBetterStudyViewController::oneOfFirstCardsIsMultipleChoice(6, {}));
}

// --- With a deck document

class LWStudyScreenTest : public LWDocumentTestFolder {
protected:
    // The deck holds three study cards, which come out depth first as first, inner and last. Tests
    // rely on that order when they expect the inner answer after the first card.
    void SetUp() override
    {
        LWDocumentTestFolder::SetUp();
        inner = card(QStringLiteral("inner"), QStringLiteral("inner answer"));
        top = card(QStringLiteral("first"), QStringLiteral("first answer"));
        auto deck = std::make_shared<LWDeck>();
        deck->setCards({ top, topic(QStringLiteral("<b>A</b>"), { topic(QStringLiteral("B"), { inner }) }),
            card(QStringLiteral("last"), QStringLiteral("last answer")) });
        deck->finishInitialization();
        ASSERT_TRUE(writeDeckFile(path, deck));
        document = openDocument(path);
        // The document's own cards, read from the file.
        top = studyCards().value(0);
        inner = studyCards().value(1);
        screen = std::make_unique<LWBetterStudyViewController>();
        // The screen gets a plain pointer to the document, so the document has to outlive it. It
        // is set before the deck, so that the document is known when the screen takes the deck.
        screen->setFlashcardsDocument(document.get());
        screen->setDeck(document->deck());
        QObject::connect(screen.get(), &LWBetterStudyViewController::pageDidReportProgress, [this] { ++cardsShown; });
        screen->resize(800, 600);
        screen->show();
    }

    void TearDown() override
    {
        // The reverse of the set-up order: the screen is told that its window closes and is
        // destroyed while the document it points at still exists, and then the document is closed
        // and released.
        screen->documentWindowWillClose();
        screen.reset();
        if (document)
            document->close();
        document.reset();
        LWDocumentTestFolder::TearDown();
    }

    LWStudyCardList studyCards() const
    {
        LWStudyCardList cards;
        LWTopicCard::findAllStudyCardsIn(document->deck()->cards(), cards);
        return cards;
    }

    void startStudying(const QString& method)
    {
        // The preferred method is stored before the cards are set, because setCards starts the
        // session with the method it finds there.
        document->userDocumentSettings()->setStringSetting(method, QStringLiteral("LWPreferredStudyMethod"));
        screen->setCards(document->deck()->cards());
        ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady(); }));
        // A ready page need not show a card yet, so the progress count is awaited too. It runs on
        // through a whole test and is not reset, which is why later waits compare it with a count
        // saved beforehand.
        ASSERT_TRUE(waitFor([&] { return cardsShown > 0; }));
        ASSERT_TRUE(pageText().contains(QStringLiteral("first answer")));
    }

    QString pageText()
    {
        // The text arrives in a callback. The optional tells a page that has answered with empty
        // text from one that has not answered; if the wait runs out, the result is an empty
        // string.
        std::optional<QString> text;
        screen->webPage()->toPlainText([&](const QString& result) { text = result; });
        waitFor([&] { return text.has_value(); });
        return text.value_or(QString());
    }

    // Waits for the autosave of the rating, then reads the ratings of the first study card from disk.
    QList<qint64> storedRatingsOfFirstCard()
    {
        EXPECT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
        LWStoredDeck stored(path);
        // A card that cannot be read from the file gives -1, which differs both from a real rating
        // and from the empty list of a card without ratings.
        return stored.studyCard(0) ? stored.studyCard(0)->studyStats()->pastResults() : QList<qint64> { -1 };
    }

    std::unique_ptr<LWFlashcardsDocument> document;
    std::unique_ptr<LWBetterStudyViewController> screen;
    std::shared_ptr<LWStudyCard> top;
    std::shared_ptr<LWStudyCard> inner;
    int cardsShown = 0;
};

TEST_F(LWStudyScreenTest, TopicTitlesOfACardAreFoundOutermostFirstAlsoForItsReversal)
{
    // Titles keep their markup. The reversed card is found through the card it wraps.
    EXPECT_EQ(screen->titlesOfParentTopicCardsForCard(inner), (QStringList { "<b>A</b>", "B" }));
    EXPECT_EQ(screen->titlesOfParentTopicCardsForCard(std::make_shared<LWReversedStudyCard>(inner)),
        (QStringList { "<b>A</b>", "B" }));
    // A card at the top level has an empty list of titles, while a card that is not in the deck
    // has no list at all. Callers can tell the two apart.
    EXPECT_EQ(screen->titlesOfParentTopicCardsForCard(top), QStringList {});
    EXPECT_EQ(screen->titlesOfParentTopicCardsForCard(card(QStringLiteral("elsewhere"))), std::nullopt);
}

TEST_F(LWStudyScreenTest, PageSettingsAreLimitedToTheStudySettingsAndMarkTheDocumentChanged)
{
    auto& settings = *document->userDocumentSettings();
    screen->js_setBool(true, QStringLiteral("LWCoverAnswer"));
    EXPECT_FALSE(screen->js_boolForUserDefaultsKey(QStringLiteral("LWCoverAnswer")) == false);
    screen->js_setBool(false, QStringLiteral("LWCoverAnswer"));
    EXPECT_FALSE(settings.boolSettingForKey(QStringLiteral("LWCoverAnswer")));
    EXPECT_TRUE(document->isDocumentEdited());
    // The change above has to be saved first. Only then does an unedited document prove that the
    // calls below changed nothing.
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));

    // Four calls that must be ignored: a value without a key, a key without a value, and a string
    // and a bool for a key outside the study settings. Hiding distractions is accepted, as the
    // read further down shows, but it does not mark the document as changed.
    screen->js_setString(QStringLiteral("word"), std::nullopt);
    screen->js_setString(std::nullopt, QStringLiteral("LWBlurMatchType"));
    screen->js_setString(QStringLiteral("x"), QStringLiteral("LWSomeOtherSetting"));
    screen->js_setBool(true, QStringLiteral("LWSomeOtherSetting"));
    screen->js_setShouldHideDistractions(true);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(settings.hasValueForSetting(QStringLiteral("LWSomeOtherSetting")));
    // The match type still has its default, so the call without a value has not cleared it.
    EXPECT_EQ(settings.stringSettingForKey(QStringLiteral("LWBlurMatchType")), QStringLiteral("letter"));
    EXPECT_TRUE(screen->js_shouldHideDistractions());

    screen->js_setString(QStringLiteral("word"), QStringLiteral("LWBlurMatchType"));
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(screen->js_stringForUserDefaultsKey(QStringLiteral("LWBlurMatchType")), QStringLiteral("word"));
}

TEST_F(LWStudyScreenTest, MemorizingFromTheKeyboardRecordsTheRatingInTheDocumentAndItsFile)
{
    startStudying(QStringLiteral("memorize"));
    ASSERT_TRUE(dynamic_cast<LWMemorizeStudyMethod*>(screen->studyMethodController().get()));
    EXPECT_EQ(screen->studyCards().size(), 3);
    // Qt WebEngine takes keyboard input in an inner widget, which the view names as its focus
    // proxy. Keys sent to the view itself would not reach the page.
    QWidget* keys = screen->webView()->focusProxy();
    ASSERT_NE(keys, nullptr);
    keys->setFocus();
    // Space reveals the answer and 1 rates it. The keys pass through the page process, so the
    // rating comes back later and has to be awaited.
    QTest::keyClick(keys, Qt::Key_Space);
    QTest::keyClick(keys, Qt::Key_1);
    ASSERT_TRUE(waitFor([&] { return top->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(top->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(storedRatingsOfFirstCard(), QList<qint64> { 1 });
    // The next card shows, then the menus rate it as hard.
    ASSERT_TRUE(waitFor([&] { return cardsShown == 2; }));
    EXPECT_TRUE(pageText().contains(QStringLiteral("inner answer")));
    screen->revealAnswer();
    // This rating comes from the screen's own calls and not from a key. It takes the same way
    // through the page, and hard is stored as 2.
    screen->rateShownCard(QStringLiteral("hard"));
    ASSERT_TRUE(waitFor([&] { return inner->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(inner->studyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(document->userDocumentSettings()->stringSettingForKey(QStringLiteral("LWPreferredStudyMethod")),
        QStringLiteral("memorize"));
}

namespace {
// A two-finger gesture of a touchpad over `target`: begin, updates of `step` pixels, end.
void swipeOver(QWidget* target, QPoint step, int updates = 4)
{
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    const auto send = [&](Qt::ScrollPhase phase, QPoint pixels) {
        // The angle is derived from the pixels: 30 pixels give 30 * 8 / 4 = 60, in eighths of a
        // degree, which is half a step of an ordinary mouse wheel. Both deltas keep the sign, so
        // the direction is the same whichever of them the receiver reads.
        QWheelEvent wheel(at, target->mapToGlobal(at), pixels, pixels * 8 / 4, Qt::NoButton, Qt::NoModifier, phase, false);
        QCoreApplication::sendEvent(target, &wheel);
    };
    // The begin and end events carry no movement. They mark the limits of the gesture, and by
    // default four updates lie between them, so a step of 30 moves 120 pixels in all.
    send(Qt::ScrollBegin, {});
    for (int i = 0; i < updates; ++i)
        send(Qt::ScrollUpdate, step);
    send(Qt::ScrollEnd, {});
}
} // namespace

TEST_F(LWStudyScreenTest, ASwipeOverThePageMovesBetweenCards)
{
    startStudying(QStringLiteral("memorize"));
    LWSwipeableView* area = screen->swipeArea();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isAncestorOf(screen->webView()));
    // Both directions are watched throughout, so a vertical gesture can be shown to cause neither,
    // and a horizontal one can be counted exactly.
    QSignalSpy left(area, &LWSwipeableView::didSwipeLeft);
    QSignalSpy right(area, &LWSwipeableView::didSwipeRight);
    // The wheel events reach the page's own widget first, as they do under the pointer.
    QWidget* page = screen->webView()->focusProxy();
    ASSERT_NE(page, nullptr);

    swipeOver(page, QPoint(0, 30)); // scrolling down: no swipe
    EXPECT_EQ(left.size() + right.size(), 0);

    const int before = cardsShown;
    // Four updates to the right must add up to one swipe, or the screen would skip cards. A
    // positive horizontal step counts as a swipe to the right and brings the next card; the
    // negative step further down brings the first card back.
    swipeOver(page, QPoint(30, 0));
    EXPECT_EQ(right.size(), 1) << "one swipe per gesture";
    ASSERT_TRUE(waitFor([&] { return cardsShown > before; })) << "the next card shows";
    EXPECT_TRUE(pageText().contains(QStringLiteral("inner answer")));

    const int middle = cardsShown;
    swipeOver(page, QPoint(-30, 0));
    EXPECT_EQ(left.size(), 1);
    ASSERT_TRUE(waitFor([&] { return cardsShown > middle; })) << "the previous card shows";
    EXPECT_TRUE(pageText().contains(QStringLiteral("first answer")));
}

TEST_F(LWStudyScreenTest, TypingAnAnswerRecordsTheRatingInTheDocumentAndItsFile)
{
    startStudying(QStringLiteral("blurred"));
    ASSERT_TRUE(dynamic_cast<LWBlurredStudyMethodController*>(screen->studyMethodController().get()));
    // One letter short of the whole answer, so typing alone does not complete it. The answer is
    // then revealed and rated by the screen's calls, and unsure is stored as 3.
    LWJSStudyMethod_typeLetter(screen->pageCaller(), QStringLiteral("first answe"));
    screen->revealAnswer();
    screen->rateShownCard(QStringLiteral("unsure"));
    ASSERT_TRUE(waitFor([&] { return top->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(top->studyStats()->pastResults(), QList<qint64> { 3 });
    EXPECT_EQ(storedRatingsOfFirstCard(), QList<qint64> { 3 });
    EXPECT_EQ(document->userDocumentSettings()->stringSettingForKey(QStringLiteral("LWPreferredStudyMethod")),
        QStringLiteral("blurred"));
}

TEST_F(LWStudyScreenTest, NoStudyCardsShowTheMessageAndLeaveNoMethod)
{
    // A topic without cards is not an empty list, yet it holds nothing to study. The screen then
    // keeps no method and the menu items for cards are off, but a page still loads to show the
    // message.
    screen->setCards(LWCardList { topic(QStringLiteral("empty"), {}) });
    EXPECT_EQ(screen->studyMethodController(), nullptr);
    EXPECT_FALSE(LWBetterStudyViewController::validateMenuItem(QStringLiteral("nextCard:"), screen->menuState()));
    ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady(); }));
    EXPECT_FALSE(pageText().trimmed().isEmpty());
}

// --- Decks from strangers

TEST_F(LWStudyScreenDeckTest, AHostileDeckStudiedInEveryMethodKeepsThePageAndItsCards)
{
    LWCardList cards;
    for (const auto& card : LWHostileDeck::studyCards())
        cards << card;
    openDeck(cards, LWHostileDeck::attachments());
    // The sides are noted before any method has seen the cards, to be compared at the end with
    // both the document and its file.
    const QStringList before = sidesOf(document->deck()->cards());
    for (const QString method : { "memorize", "blurred", "multiplechoice" }) {
        SCOPED_TRACE(method.toStdString());
        study(method);
        const QUrl pageURL = screen->webPage()->url();
        // The address is compared after the wait, and the spy also catches a page that went
        // elsewhere and came back in the meantime.
        QSignalSpy urlChanges(screen->webPage(), &QWebEnginePage::urlChanged);
        // The answer too, where the method shows one; longer than the refreshes would take.
        if (method != QLatin1String("multiplechoice"))
            screen->revealAnswer();
        QTest::qWait(2000);
        EXPECT_EQ(screen->webPage()->url(), pageURL);
        EXPECT_TRUE(urlChanges.isEmpty()) << urlChanges.value(0).value(0).toUrl().toString().toStdString();
        EXPECT_FALSE(evaluate(QStringLiteral("document.body.innerText")).toString().contains(LWHostileDeck::kAttackerText));
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.value(0).toString().toStdString();
    // Nothing was rated or changed: the document and its file hold the deck as it came.
    EXPECT_EQ(sidesOf(document->deck()->cards()), before);
    // Opening and studying may store settings with the deck, so the file is read after the
    // document has been saved.
    EXPECT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
    LWStoredDeck stored(path);
    ASSERT_TRUE(stored.deck);
    EXPECT_EQ(sidesOf(stored.deck->cards()), before);
    // A card that was never rated may have no statistics at all, which counts as zero ratings
    // here.
    for (qsizetype i = 0; i < 4; ++i)
        EXPECT_EQ(stored.studyCard(i)->studyStats() ? stored.studyCard(i)->studyStats()->numberOfRatings() : 0, 0);
}

// Script-made clicks and keys on the study page rate nothing: only the user's own do.
TEST_F(LWStudyScreenDeckTest, ClicksAndKeysMadeByScriptRateNothing)
{
    openDeck({ card(QStringLiteral("first"), QStringLiteral("first answer")), card(QStringLiteral("second")) }, {});
    study(QStringLiteral("memorize"));
    // Tries both ways of rating a card: key events for Space and 1, then clicks on the reveal
    // button and on the rating buttons. Events that a script makes or sends are marked as
    // untrusted by the browser, and the page can tell them from real input by that mark.
    const QString forge = QStringLiteral(
        "(function(){ document.dispatchEvent(new KeyboardEvent('keydown', {key: ' ', bubbles: true}));"
        " document.dispatchEvent(new KeyboardEvent('keydown', {key: '1', bubbles: true}));"
        " var r = document.getElementById('reveal-button'); if (r) r.click();"
        " document.querySelectorAll('button[data-rating]').forEach(function (b) { b.click(); });"
        " return true; })()");
    EXPECT_EQ(evaluate(forge), true);
    std::optional<QVariant> mainWorld;
    // The same script once more, this time expressly in the main world, where the page's own
    // scripts run. Its return value shows that it ran to the end, so the missing rating is not due
    // to a script error.
    screen->webPage()->runJavaScript(forge, QWebEngineScript::MainWorld, [&](const QVariant& value) { mainWorld = value; });
    ASSERT_TRUE(waitFor([&] { return mainWorld.has_value(); }));
    // A rating would arrive from the page with a delay, so the test waits before it checks that
    // none came. The card count still being 1 shows that the page has not moved on either.
    QTest::qWait(500);
    LWStudyCardList studyCards;
    LWTopicCard::findAllStudyCardsIn(document->deck()->cards(), studyCards);
    EXPECT_EQ(studyCards.value(0)->studyStats() ? studyCards.value(0)->studyStats()->numberOfRatings() : 0, 0);
    EXPECT_EQ(cardsShown, 1);

    // The user's keys still reveal and rate.
    QWidget* keys = screen->webView()->focusProxy();
    ASSERT_NE(keys, nullptr);
    keys->setFocus();
    // These keys go in through the widget as real input, so the browser marks them as trusted.
    // Without this part the test would also pass on a page that ignores all input.
    QTest::keyClick(keys, Qt::Key_Space);
    QTest::keyClick(keys, Qt::Key_1);
    ASSERT_TRUE(waitFor([&] { return studyCards.value(0)->studyStats() && studyCards.value(0)->studyStats()->numberOfRatings() == 1; }));
}

// Card pictures show in every method: the question's, and the answers' (multiple choice shows other
// cards' answers as choices).
TEST_F(LWStudyScreenDeckTest, CardPicturesShowInEveryMethod)
{
    LWCardList cards;
    // The answer names the picture in other letter case than the attachment, so the lookup has to
    // ignore case for both to show.
    for (const QString word : { "one", "two", "three", "four" })
        cards << card(word + QStringLiteral(" <img src=\"card-attachment://pic.png\">"),
            word + QStringLiteral(" answer <img src=\"card-attachment://Pic.PNG\">"));
    openDeck(cards, { { QStringLiteral("pic.png"), LWHostileDeck::picture() } });
    // Gives the natural widths of the card pictures as one line of text, with -1 for a picture
    // that is still loading. A picture that failed counts as complete in the browser but has the
    // width 0, so it cannot pass for a loaded one.
    const QString widths = QStringLiteral(
        "Array.prototype.filter.call(document.images, function (i) { return /pic\\.png$/i.test(i.src); })"
        ".map(function (i) { return i.complete ? i.naturalWidth : -1; }).join(' ')");
    for (const QString method : { "memorize", "blurred", "multiplechoice" }) {
        SCOPED_TRACE(method.toStdString());
        study(method);
        if (method != QLatin1String("multiplechoice"))
            screen->revealAnswer();
        QString seen;
        const QString shown = QString::number(LWHostileDeck::kPictureWidth);
        // An empty list does not count as loaded, since the page may not have put its pictures in
        // yet. After that, all the widths have to be the expected one, so a single -1 or 0 keeps
        // the wait going.
        const bool allLoaded = waitFor([&] {
            seen = evaluate(widths).toString();
            const QStringList list = seen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            return !list.isEmpty() && list.count(shown) == list.size();
        });
        EXPECT_TRUE(allLoaded) << seen.toStdString();
        const QStringList list = seen.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Multiple choice must show at least two pictures, because the choices bring answers of
        // other cards with them. For the other two methods one is enough.
        EXPECT_GE(list.size(), method == QLatin1String("multiplechoice") ? 2 : 1) << seen.toStdString();
        for (const QString& width : list)
            EXPECT_EQ(width.toInt(), LWHostileDeck::kPictureWidth) << seen.toStdString();
    }
}

// --- The remote control, speech and special characters through the screen

class LWStudyScreenHooksTest : public LWStudyScreenTest {
protected:
    void SetUp() override
    {
        // The receiver and the voices are the application's before any screen is made.
        receiver.off_ = false;
        RemoteControlReceiver::setSharedInstance(&receiver);
        provider.voices = { LWFakeVoiceProvider::voice("anna", "de_DE"), LWFakeVoiceProvider::voice("john", "en_US") };
        LWVoiceProvider::setSharedForTesting(&provider);
        // The base set-up makes the screen, so the shared receiver and voices have to be in place
        // before it runs.
        LWStudyScreenTest::SetUp();
        // The page exists once the screen has been made. The tests expect the load begun with the
        // deck to be counted as the first one.
        QObject::connect(screen->webPage(), &QWebEnginePage::loadStarted, [this] { ++loads; });
    }
    void TearDown() override
    {
        // The screen goes first, while the shared receiver and voices are still set. The shared
        // pointers are cleared afterwards, as they point at members that end with this fixture.
        LWStudyScreenTest::TearDown();
        RemoteControlReceiver::setSharedInstance(nullptr);
        LWVoiceProvider::setSharedForTesting(nullptr);
    }

    // A script's result in the page's document.
    QVariant evaluate(const QString& script)
    {
        // Runs in the main world, the one of the page's own scripts. If no result comes before the
        // wait runs out, an invalid QVariant is returned, which does not equal any value the tests
        // expect.
        std::optional<QVariant> result;
        screen->webPage()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) { result = value; });
        waitFor([&] { return result.has_value(); });
        return result.value_or(QVariant());
    }

    LWFakeRemoteControlReceiver receiver;
    LWFakeVoiceProvider provider;
    int loads = 0;
};

TEST_F(LWStudyScreenHooksTest, ThePageLoadedWithTheDeckServesEverySessionOfItsMethod)
{
    EXPECT_EQ(screen->keptStudyPageType(), QStringLiteral("memorize")) << "loaded as soon as the screen has a deck";
    startStudying(QStringLiteral("memorize"));
    EXPECT_EQ(loads, 1) << "the session took the page loaded with the deck";
    const int shown = cardsShown;
    // A new session on the same page: no load, the first card shows and its rating reaches the deck.
    screen->setCards(document->deck()->cards());
    // No load takes place here, so there is no load to wait for; the growing card count is the
    // sign that the new session has begun.
    ASSERT_TRUE(waitFor([&] { return cardsShown > shown; }));
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(screen->isWebViewReady());
    screen->revealAnswer();
    screen->rateShownCard(QStringLiteral("easy"));
    ASSERT_TRUE(waitFor([&] { return top->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(storedRatingsOfFirstCard(), QList<qint64> { 1 });
    // Another method loads its own page, which its next session keeps.
    screen->selectStudyMethod(QStringLiteral("blurred"));
    // The card that follows the rating can already lift the count this far. The wait therefore
    // also asks for a ready page, which the screen does not have while the page of the new method
    // loads.
    ASSERT_TRUE(waitFor([&] { return cardsShown > shown + 1 && screen->isWebViewReady(); }));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(screen->keptStudyPageType(), QStringLiteral("blurred"));
}

TEST_F(LWStudyScreenHooksTest, ThePhoneDrivesTheFrontStudyWindowAndTheReceiverStopsWithTheLastOne)
{
    startStudying(QStringLiteral("memorize"));
    EXPECT_EQ(receiver.sent, QStringList { "m" }) << "the mode after the method shows";
    // Commands from the phone are meant for one window, so the screen has to be the main one
    // before any is sent.
    screen->activateWindow();
    ASSERT_TRUE(waitFor([&] { return screen->isMainDocumentWindow(); }));

    const int shown = cardsShown;
    // The type is compared directly after the signal, without a wait: the method changes at once,
    // and its page follows later. The receiver is told the new mode in the same step.
    emit receiver.didReceiveCommand(QStringLiteral("t"));
    EXPECT_EQ(LWBetterStudyViewController::typeForStudyMethod(screen->studyMethodController().get()), "blurred");
    EXPECT_EQ(receiver.sent.last(), "t");
    ASSERT_TRUE(waitFor([&] { return cardsShown > shown && screen->isWebViewReady(); }));
    // The first letter is the command and the rest is its text, so this types "first answ". The d
    // then deletes one letter, which leaves "first ans".
    emit receiver.didReceiveCommand(QStringLiteral("lfirst answ"));
    emit receiver.didReceiveCommand(QStringLiteral("d"));
    ASSERT_TRUE(waitFor([&] { return evaluate("document.getElementById('typed-answer').value") == "first ans"; }));

    screen->windowDidBecomeMain();
    EXPECT_EQ(receiver.sent.last(), "t");
    EXPECT_TRUE(LWBetterStudyViewController::hasAtLeastOneDocumentWindowInStudyMode());
    // Leaving the study view is enough to end study mode, although the window stays open. As this
    // was the last studying window, the receiver is turned off, once.
    screen->didSwitchToAnotherTopLevelView();
    EXPECT_FALSE(LWBetterStudyViewController::hasAtLeastOneDocumentWindowInStudyMode());
    EXPECT_EQ(receiver.offCalls, 1);
    // A command to a window that no longer studies is dropped.
    emit receiver.didReceiveCommand(QStringLiteral("m"));
    // Had the dropped command been followed, the method would now be memorize.
    EXPECT_EQ(LWBetterStudyViewController::typeForStudyMethod(screen->studyMethodController().get()), "blurred");

    // Closing a window that studies stops the receiver too.
    screen->setCards(document->deck()->cards());
    EXPECT_TRUE(LWBetterStudyViewController::hasAtLeastOneDocumentWindowInStudyMode());
    // The off count goes from 1 to 2, so each way of leaving study mode turns the receiver off one
    // time.
    screen->documentWindowWillClose();
    EXPECT_EQ(receiver.offCalls, 2);
}

TEST_F(LWStudyScreenHooksTest, SidesAreSpokenInTheDecksLanguagesAndSpeechWithoutAVoiceSaysWhy)
{
    document->deck()->setTopPreferredLocaleIdentifier(QStringLiteral("de_DE"));
    document->deck()->setBottomPreferredLocaleIdentifier(QStringLiteral("en_US"));
    // The deck is set again because speech is made from the deck's two locales, and those were
    // changed after the set-up had handed the deck over.
    screen->setDeck(document->deck());
    startStudying(QStringLiteral("memorize"));
    screen->menuAction(QStringLiteral("speakTopEditorText:"))->trigger();
    // Collects what was spoken by the synthesizers that use the given voice. A synthesizer may
    // have no voice yet, so that is tested before its identifier is read.
    const auto spokenBy = [&](const QString& voice) {
        QStringList spoken;
        for (LWFakeSynthesizer* synthesizer : provider.made) {
            if (synthesizer->voice() && synthesizer->voice()->identifier == voice)
                spoken << synthesizer->spoken;
        }
        return spoken;
    };
    ASSERT_TRUE(waitFor([&] { return !spokenBy("anna").isEmpty(); }));
    EXPECT_EQ(spokenBy("anna"), QStringList { "first" });
    // The part in brackets is left out of the speech, while the space in front of it stays, which
    // gives "the stop " with a space at its end.
    screen->js_startSpeakingBottomText(QStringLiteral("the stop (bus)"));
    EXPECT_EQ(spokenBy("john"), QStringList { "the stop " });

    provider.reason = QStringLiteral("No voice is installed.");
    // The menu brings its items up to date when it is about to show. The signal is sent by hand,
    // so no menu has to open.
    screen->windowMenu()->aboutToShow();
    EXPECT_FALSE(screen->menuAction(QStringLiteral("speakTopEditorText:"))->isEnabled());
    EXPECT_FALSE(screen->menuAction(QStringLiteral("speakBottomEditorText:"))->isEnabled());
    const QList<QAction*> items = screen->windowMenu()->actions();
    // The reason stands in the menu as a visible item that cannot be chosen.
    EXPECT_TRUE(std::any_of(items.cbegin(), items.cend(), [](const QAction* item) {
        return item->isVisible() && !item->isEnabled() && item->text() == "No voice is installed.";
    }));
    screen->js_startSpeakingTopText(QStringLiteral("nothing"));
    // The list for this voice is as long as before, so the last call spoke nothing.
    EXPECT_EQ(spokenBy("anna"), QStringList { "first" });
}

// Speech that fails (no audio output, no voice) says so on the study screen, under the page.
TEST_F(LWStudyScreenHooksTest, SpeechThatCannotBeHeardSaysWhyUnderThePage)
{
    startStudying(QStringLiteral("memorize"));
    QLabel* status = screen->speechStatusLine();
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(status->isVisible());
    const struct {
        const char* what;
        std::optional<QString> speakingFailure;
        std::optional<QString> unavailable;
    } cases[] = {
        { "no audio output", QStringLiteral("Speech is not available: this computer has no audio output."), std::nullopt },
        { "no voice", std::nullopt, QStringLiteral("Speech is not available: no voices are installed.") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        provider.speakingFailure = c.speakingFailure;
        provider.reason = c.unavailable;
        const QString expected = c.speakingFailure.value_or(c.unavailable.value_or(QString()));
        // With a known reason the menu item is disabled and triggering it would do nothing, so the
        // call the page makes is used instead.
        if (c.unavailable)
            screen->js_startSpeakingTopText(QStringLiteral("first")); // the page's own speaker and auto-speak
        else
            screen->menuAction(QStringLiteral("speakTopEditorText:"))->trigger();
        ASSERT_TRUE(waitFor([&] { return status->isVisible(); }));
        EXPECT_EQ(status->text(), expected);
        // On screen: a line of its own under the page, the whole text readable.
        const QRect line(status->mapTo(screen.get(), QPoint(0, 0)), status->size());
        const QRect page(screen->webView()->mapTo(screen.get(), QPoint(0, 0)), screen->webView()->size());
        EXPECT_TRUE(screen->rect().contains(line));
        EXPECT_FALSE(line.intersects(page));
        EXPECT_GE(status->height(), status->heightForWidth(status->width()));
        // A working try takes the line away.
        provider.speakingFailure.reset();
        provider.reason.reset();
        screen->js_startSpeakingTopText(QStringLiteral("first"));
        EXPECT_FALSE(status->isVisible());
    }
}

TEST_F(LWStudyScreenHooksTest, TheCharacterPanelShowsForTypingAndTypesIntoTheAnswer)
{
    document->userDocumentSettings()->setStringSetting(QStringLiteral("blurred"), QStringLiteral("LWPreferredStudyMethod"));
    screen->setCards(LWCardList { card(QStringLiteral("café"), QStringLiteral("Ärger")) });
    // The search for characters runs in the background and may end before or after the card shows,
    // so both are awaited.
    ASSERT_TRUE(waitFor([&] { return cardsShown > 0 && screen->specialCharacters().panel(); }));
    LWSpecialCharactersPanelController* panel = screen->specialCharacters().panel();
    EXPECT_TRUE(panel->isVisible());
    // The characters come from both sides of the card and are in sorted order: Ä precedes é,
    // although é is in the question.
    EXPECT_EQ(panel->specialCharacters(), (QStringList { "Ä", "é" }));
    const QList<QToolButton*> buttons = panel->findChildren<QToolButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The second button stands for the second character, é. Its click has to reach the answer
    // field of the page, which happens later and is awaited.
    buttons[1]->click();
    ASSERT_TRUE(waitFor([&] { return evaluate("document.getElementById('typed-answer').value") == "é"; }));

    // The panel has to be gone as soon as the method changes, so this is checked without waiting
    // for the new page.
    screen->selectStudyMethod(QStringLiteral("memorize"));
    EXPECT_FALSE(screen->specialCharacters().panel()) << "closed for another method";
}

} // namespace
