// The multiple-choice method: answers reported by the page become ratings of the asked cards, outside
// the test nothing happens, new tests and start-over reach the delegate; and one real study page: a
// question answered from the keyboard lands in the document and in its saved file.

#include "LWBetterStudyViewController.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWMultipleChoiceStudyMethod.h"
#include "LWReversedStudyCard.h"
#include "LWStudyTestSupport.h"
#include "LWWebPage.h"
#include "LWWebView.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QTest>
#include <QWebEngineScript>
#include <gtest/gtest.h>

namespace {

// Fixture for the tests without a page. The tests call the js_ methods themselves and then check
// the cards' statistics, the returned JSON and the calls that the delegate recorded.
class LWMultipleChoiceStudyMethodTest : public ::testing::Test {
protected:
    // Leaving out wrongAnswers makes the studied cards their own pool of wrong choices. The
    // delegate is set after construction, so its list of calls starts empty even though the first
    // test already exists.
    std::shared_ptr<LWMultipleChoiceStudyMethod> makeMethod(
        const LWStudyCardList& cards, qint64 direction, const LWStudyCardList& wrongAnswers = {})
    {
        LWStudyMethodEnvironment environment = env.environment();
        // The lambda shares ownership of the generator, so it outlives this function, and copies
        // of the function continue one sequence instead of restarting it. The fixed seed gives the
        // same draw on every run.
        auto generator = std::make_shared<QRandomGenerator>(11u);
        environment.random = [generator] { return generator->generate(); };
        auto method = std::make_shared<LWMultipleChoiceStudyMethod>(cards, wrongAnswers.isEmpty() ? cards : wrongAnswers,
            direction, std::make_shared<LWCUserDocumentSettings>(), environment);
        method->setDelegate(&delegate);
        return method;
    }

    LWStudyTestEnvironment env;
    LWRecordingStudyMethodDelegate delegate;
};

} // namespace

TEST_F(LWMultipleChoiceStudyMethodTest, AnswersRateTheAskedDirectionAndOutsideTheTestNothingHappens)
{
    const LWStudyCardList cards = lwStudyTestCards(4);
    // Direction 2 asks both sides, so four cards give eight possible questions. The first test is
    // still sized by the cards and holds four of them.
    auto method = makeMethod(cards, 2);
    ASSERT_EQ(method->js_numberOfQuestions(), 4);
    EXPECT_EQ(method->js_totalNumberOfQuestionsAvailable(), 8);
    EXPECT_FALSE(method->canSpeakTop() || method->canSpeakBottom() || method->canToggleCardList());

    // Indexes 0 and 2 are reported right, 1 and 3 wrong.
    for (qint64 i = 0; i < 4; ++i)
        method->js_markQuestionAsAnsweredAtIndex(i, QStringLiteral("[0]"), i % 2 == 0, 0);
    for (qint64 i = 0; i < 4; ++i) {
        // With both directions in play the asked card may be a reversed proxy. Its rating belongs
        // to the reverse statistics of the original card, while a plain card is rated in its own
        // forward statistics.
        const auto& asked = method->questions().at(i)->underlyingCard;
        // A right answer is stored as rating 1, a wrong one as rating 2.
        const qint64 expected = i % 2 == 0 ? 1 : 2;
        const auto proxy = std::dynamic_pointer_cast<LWReversedStudyCard>(asked);
        const auto& stats = proxy ? proxy->originalCard()->reverseStudyStats() : asked->studyStats();
        // Comparing the whole list also shows that no side was rated twice.
        EXPECT_EQ(stats->pastResults(), QList<qint64> { expected }) << i;
    }
    EXPECT_EQ(delegate.calls.size(), 4);

    // No index at all, one below the first, and 4, which is one past the last valid index 3.
    for (const std::optional<qint64>& outside : { std::optional<qint64>(), std::optional<qint64>(-1), std::optional<qint64>(4) }) {
        method->js_markQuestionAsAnsweredAtIndex(outside, QStringLiteral("[0]"), true, 3);
        // The answer is the JSON text for null, not an empty string, so the caller still receives
        // valid JSON.
        EXPECT_EQ(method->js_questionAtIndex(outside), QStringLiteral("null"));
    }
    EXPECT_EQ(delegate.calls.size(), 4) << "no rating and no notice outside the test";
    EXPECT_EQ(method->js_numberOfQuestionsAnswered(), 4);
}

TEST_F(LWMultipleChoiceStudyMethodTest, AMultipleChoiceCardAskedInReverseIsRatedForward)
{
    // The marker class in the bottom side is what makes this a multiple-choice card. Its choices
    // sit on that side, so it has to be asked forward even though the method is made with
    // direction 1.
    auto choiceCard = LWStudyCard::studyCardWithTop(
        QStringLiteral("Pick"), QStringLiteral("<ul class=\"__lW-mA\"><li>one (x)</li><li>two</li></ul>"), 7);
    auto method = makeMethod({ choiceCard }, 1);
    ASSERT_EQ(method->js_numberOfQuestions(), 1);
    const QJsonObject json = lwJsonObject(method->js_questionAtIndex(0));
    // Such a card hands over its whole bottom side instead of a generated list of answers.
    EXPECT_EQ(json.value(QStringLiteral("answersHTML")).toString(), choiceCard->bottom());
    method->js_markQuestionAsAnsweredAtIndex(0, QStringLiteral("[0]"), false, 2);
    // The rating follows the way the card was really asked, not the direction of the test, so the
    // reverse statistics stay empty.
    EXPECT_EQ(choiceCard->studyStats()->pastResults(), QList<qint64> { 2 });
    EXPECT_EQ(choiceCard->reverseStudyStats()->numberOfRatings(), 0);
}

TEST_F(LWMultipleChoiceStudyMethodTest, ThePageGetsFilteredSidesAndTheTestKeepsTheStoredOnes)
{
    // The filter has to drop the meta element and the onerror attribute but keep the image and its
    // attachment address.
    const QString top = QStringLiteral("Q <meta http-equiv=\"refresh\" content=\"0;url=card-attachment://f.html\">"
                                       "<img src=\"card-attachment://p.png\" onerror=\"x\">");
    const QString bottom = QStringLiteral("<b>A</b><object data=\"card-attachment://f.html\"></object>");
    const LWStudyCardList cards { LWStudyCard::studyCardWithTop(top, bottom, 1),
        LWStudyCard::studyCardWithTop(QStringLiteral("Q2"), QStringLiteral("<iframe src=\"f.html\"></iframe>B"), 2) };
    auto method = makeMethod(cards, 0);
    ASSERT_EQ(method->js_numberOfQuestions(), 2);
    // The order of the questions comes from the random source, so the loop recognises the filtered
    // one by its start. Without this flag the test would pass even if that comparison never ran.
    bool sawFilteredQuestion = false;
    for (qint64 i = 0; i < 2; ++i) {
        const QJsonObject json = lwJsonObject(method->js_questionAtIndex(i));
        const QString question = json.value(QStringLiteral("question")).toString();
        if (question.startsWith(QStringLiteral("Q <img"))) {
            EXPECT_EQ(question, QStringLiteral("Q <img src=\"card-attachment://p.png\">"));
            sawFilteredQuestion = true;
        }
        // Each card can serve as the wrong choice of the other, so filtering has to cover wrong
        // answers as well as the right one.
        for (const QJsonValue& answer : json.value(QStringLiteral("answers")).toArray()) {
            EXPECT_FALSE(answer.toString().contains(QStringLiteral("<object"))) << answer.toString().toStdString();
            EXPECT_FALSE(answer.toString().contains(QStringLiteral("<iframe"))) << answer.toString().toStdString();
        }
        // Filtering happens on the way to the page. The question object keeps the card's text as
        // stored.
        EXPECT_EQ(method->questions().at(i)->question, method->questions().at(i)->underlyingCard->top());
    }
    EXPECT_TRUE(sawFilteredQuestion);
    EXPECT_EQ(cards.first()->top(), top);
}

TEST_F(LWMultipleChoiceStudyMethodTest, NewTestsAndStartOverReachTheDelegate)
{
    const LWStudyCardList cards = lwStudyTestCards(12);
    auto method = makeMethod(cards, 0);
    // Fifty is more than twelve cards can give, so the size is cut to 12 x 2 = 24 questions.
    method->js_makeNewTestWithNumberOfCards(50, QStringLiteral("both"));
    EXPECT_EQ(method->js_numberOfQuestions(), 24);
    EXPECT_EQ(method->studyDirection(), 2);
    // A wish for one question is raised to the minimum of two.
    method->js_makeNewTestWithNumberOfCards(1, QStringLiteral("sideways"));
    EXPECT_EQ(method->js_numberOfQuestions(), 2);
    EXPECT_EQ(method->studyDirection(), 2) << "an unknown direction keeps the direction";
    // The second notice comes although the direction stayed at 2, so the delegate hears of each
    // new test and not just of a change.
    EXPECT_EQ(delegate.calls, (QStringList { "didChangeDirection 2", "didChangeDirection 2" }));
    // The count is for the direction named in the call. One direction gives 12 while the method
    // itself stands at both, which would give 24.
    EXPECT_EQ(method->js_totalNumberOfQuestionsAvailableBasedOnStudyDirection(QStringLiteral("answer")), 12);

    // The test now has two questions. Index 1 is answered right and index 0 stays open.
    method->js_markQuestionAsAnsweredAtIndex(1, QStringLiteral("[0]"), true, 5);
    method->js_startOverWithJustLearnedCards(true, true, false);
    // The open question counts with the wrong ones, so its card is studied again, and the right
    // one is left out. The expected card is read after the call, which must therefore leave the
    // method's questions in place.
    EXPECT_EQ(delegate.startOverCards, LWStudyCardList { method->questions().at(0)->underlyingCard });
}

TEST_F(LWMultipleChoiceStudyMethodTest, TheFirstTestDrawsWrongAnswersFromTheCardsFirstGiven)
{
    // The singular and the plural title share one text here, so the expected title does not depend
    // on which of them is chosen for a single question.
    env.strings = { { QStringLiteral("StudySummaryMCTitleFormat"), QStringLiteral("%ld in %@") },
        { QStringLiteral("StudySummaryMCTitleFormatSingular"), QStringLiteral("%ld in %@") },
        { QStringLiteral("DurationHoursFormat"), QStringLiteral("%ld hours") },
        { QStringLiteral("DurationMinutesFormat"), QStringLiteral("%ld minutes") } };
    const LWStudyCardList all = lwStudyTestCards(20);
    // One card is studied, but twenty are given as the pool. Without that pool the question could
    // offer nothing but its right answer.
    auto method = makeMethod({ all.at(0) }, 0, all);
    ASSERT_EQ(method->js_numberOfQuestions(), 1);
    // The right answer and four wrong ones.
    EXPECT_EQ(method->questions().first()->answers->size(), 5);

    // The clock moves after the method was made, so the session has lasted 125 minutes, that is 2
    // hours and 5 minutes.
    env.now = env.now.addSecs(125 * 60);
    const QJsonObject summary = lwJsonObject(method->js_studySessionSummaryEndingWithCardAtIndex(7));
    // The question was not answered, and the summary counts it as difficult.
    EXPECT_EQ(summary.value(QStringLiteral("difficultCount")).toInteger(), 1) << "clamped to the one question";
    EXPECT_EQ(summary.value(QStringLiteral("title")).toString(), QStringLiteral("1 in 2 hours, 5 minutes"));
}

// --- The page ------------------------------------------------------------------------------------------

namespace {

// Fixture for the tests with a real page. openDeck has to come first, since it creates the
// document and the screen. Page, web view and document work through the event loop, so the tests
// wait for a visible result before they take the next step.
class LWMultipleChoicePageTest : public LWDocumentTestFolder {
protected:
    // Writes a deck of these cards, opens it and shows its study screen with multiple choice preferred.
    void openDeck(const LWCardList& cards)
    {
        // The ASSERT macros below return from the current function, which is why this helper
        // returns void.
        auto deck = std::make_shared<LWDeck>();
        deck->setCards(cards);
        deck->finishInitialization();
        ASSERT_TRUE(writeDeckFile(path, deck));
        // The document reads its deck from the file, so its cards are not the objects passed in.
        // The tests take their cards from the method's questions for that reason.
        document = openDocument(path);
        // The value comes first and the key second. The setting is in place before the screen gets
        // its cards, so the study method is chosen with it known.
        document->userDocumentSettings()->setStringSetting(QStringLiteral("multiplechoice"), QStringLiteral("LWPreferredStudyMethod"));
        screen = std::make_unique<LWBetterStudyViewController>();
        screen->setFlashcardsDocument(document.get());
        screen->setDeck(document->deck());
        screen->resize(800, 600);
        screen->show();
        screen->setCards(document->deck()->cards());
        // The web view loads asynchronously. Text and key presses make sense once it reports
        // ready.
        ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady(); }));
    }

    void TearDown() override
    {
        // The screen was given a plain pointer to the document, so it is told of the closing and
        // destroyed before the document goes. The null checks cover a test that stopped early, and
        // the base class cleans up last.
        if (screen)
            screen->documentWindowWillClose();
        screen.reset();
        if (document)
            document->close();
        document.reset();
        LWDocumentTestFolder::TearDown();
    }

    QString pageText()
    {
        // toPlainText delivers its result later through the callback, so the call is made to look
        // synchronous by waiting. If no result comes in time, the text is empty. Each call asks
        // anew, which lets waitFor conditions poll the page.
        std::optional<QString> text;
        screen->webPage()->toPlainText([&](const QString& result) { text = result; });
        waitFor([&] { return text.has_value(); });
        return text.value_or(QString());
    }

    std::unique_ptr<LWFlashcardsDocument> document;
    // Declared after the document, so it is destroyed first by default too, while the document it
    // points to still exists.
    std::unique_ptr<LWBetterStudyViewController> screen;
};

} // namespace

// Follows one answer along the whole way: key press, page, study method, card statistics, document
// and finally the deck file, which is read back separately.
TEST_F(LWMultipleChoicePageTest, AQuestionAnsweredFromTheKeyboardIsRatedInTheDocumentAndItsFile)
{
    LWCardList cards;
    for (const char* word : { "Haus", "Baum", "Katze", "Hund" })
        cards << LWStudyCard::studyCardWithTop(QString::fromUtf8(word), QStringLiteral("answer %1").arg(word), 0);
    openDeck(cards);
    auto method = std::dynamic_pointer_cast<LWMultipleChoiceStudyMethod>(screen->studyMethodController());
    ASSERT_TRUE(method);
    ASSERT_EQ(method->js_numberOfQuestions(), 4);
    const auto first = method->questions().first();
    // Keys sent before the question is on the page would not answer it.
    ASSERT_TRUE(waitFor([&] { return pageText().contains(first->question); })) << pageText().toStdString();
    for (const QString& answer : *first->answers)
        EXPECT_TRUE(pageText().contains(answer));

    // The right choice's letter, then Space checks it.
    const QChar letter = QLatin1Char(char('A' + first->indexesOfCorrectAnswers->first()));
    // Qt's web view takes keyboard input in an inner widget, its focus proxy. Key events sent to
    // the view itself would not reach the page.
    QWidget* keys = screen->webView()->focusProxy();
    ASSERT_NE(keys, nullptr);
    keys->setFocus();
    QTest::keyClick(keys, letter.toLatin1());
    QTest::keyClick(keys, Qt::Key_Space);
    const auto& card = first->underlyingCard;
    // The page reports the answer asynchronously, so the rating appears some time after the key
    // press.
    ASSERT_TRUE(waitFor([&] { return card->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    EXPECT_EQ(first->indexesOfSelectedAnswers, QList<qint64> { first->indexesOfCorrectAnswers->first() });

    // The rating reaches the saved file.
    ASSERT_TRUE(waitFor([&] { return !document->isDocumentEdited(); }));
    // Opened after the document stopped being edited, because an earlier read would find the file
    // without the rating.
    LWStoredDeck stored(path);
    // The card is looked up by its top side, so the order in the file does not matter. The flag
    // makes sure that a match was really checked.
    bool found = false;
    for (qint64 i = 0; i < 4; ++i) {
        const auto storedCard = stored.studyCard(i);
        if (storedCard && storedCard->top() == card->top()) {
            found = true;
            EXPECT_EQ(storedCard->studyStats()->pastResults(), QList<qint64> { 1 });
        }
    }
    EXPECT_TRUE(found);

    // A wrong choice on the next question, from the menus.
    QTest::keyClick(keys, Qt::Key_Space);
    const auto second = method->questions().at(1);
    // The counter shows that the page has moved on. Without this wait the next choice could land
    // on the first question.
    ASSERT_TRUE(waitFor([&] { return pageText().contains(QStringLiteral("2 / 4")); }));
    // The neighbour of the right choice, wrapping at the end: with four choices and the right one
    // at 3, (3 + 1) % 4 gives 0. It differs from the right one as long as there are two choices.
    const qint64 wrong = (second->indexesOfCorrectAnswers->first() + 1) % second->answers->size();
    // The menu commands do what the letter and the Space key did for the first question.
    screen->chooseAnswer(QString(QLatin1Char(char('A' + wrong))));
    screen->revealAnswer();
    ASSERT_TRUE(waitFor([&] { return second->underlyingCard->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(second->underlyingCard->studyStats()->pastResults(), QList<qint64> { 2 });
}

TEST_F(LWMultipleChoicePageTest, AMultipleChoiceCardShowsItsOwnChoicesAndItsRestAfterTheCheck)
{
    // The (x) marks the right choice and must not show. The paragraph after the list would give
    // the answer away, so it stays hidden until the check.
    openDeck({ LWStudyCard::studyCardWithTop(QStringLiteral("Capital of France?"),
        QStringLiteral("<ul class=\"__lW-mA\"><li>Rome</li><li>Paris (x)</li><li>Oslo</li></ul><p>Since 508.</p>"), 0) });
    auto method = std::dynamic_pointer_cast<LWMultipleChoiceStudyMethod>(screen->studyMethodController());
    ASSERT_TRUE(method && method->js_numberOfQuestions() == 1);
    const auto card = method->questions().first()->underlyingCard;
    ASSERT_TRUE(waitFor([&] { return pageText().contains(QStringLiteral("Oslo")); }));
    // One snapshot serves all checks below, so the choice positions and the missing texts describe
    // the same state of the page.
    const QString before = pageText();
    EXPECT_FALSE(before.contains(QStringLiteral("(x)")));
    EXPECT_FALSE(before.contains(QStringLiteral("Since 508.")));

    // The choices show in the seed's order: Paris's letter is its rank on the page.
    QList<qsizetype> positions;
    for (const char* choice : { "Rome", "Paris", "Oslo" })
        positions << before.indexOf(QString::fromUtf8(choice));
    const qsizetype paris = positions.at(1);
    // Counts the choices that stand before Paris. If the page shows Oslo, Rome, Paris, two
    // positions are smaller, the rank is 2 and the letter is C.
    const qsizetype rank = std::count_if(positions.cbegin(), positions.cend(), [paris](qsizetype p) { return p < paris; });
    screen->chooseAnswer(QString(QLatin1Char(char('A' + rank))));
    screen->revealAnswer();
    ASSERT_TRUE(waitFor([&] { return card->studyStats()->numberOfRatings() == 1; }));
    EXPECT_EQ(card->studyStats()->pastResults(), QList<qint64> { 1 });
    // The rest of the answer may appear after the rating has been stored, so this waits as well.
    EXPECT_TRUE(waitFor([&] { return pageText().contains(QStringLiteral("Since 508.")); }));
}

TEST_F(LWMultipleChoicePageTest, TheSummaryNumbersEachQuestionOnceAndOffersNoMoreQuestionsThanTheCards)
{
    LWCardList cards;
    for (const char* word : { "blau", "rot", "gelb", "grün" })
        cards << LWStudyCard::studyCardWithTop(QString::fromUtf8(word), QStringLiteral("colour %1").arg(word), 0);
    openDeck(cards);
    auto method = std::dynamic_pointer_cast<LWMultipleChoiceStudyMethod>(screen->studyMethodController());
    ASSERT_TRUE(method);
    const auto first = method->questions().first();
    ASSERT_TRUE(waitFor([&] { return pageText().contains(first->question); }));
    QWidget* keys = screen->webView()->focusProxy();
    ASSERT_NE(keys, nullptr);
    keys->setFocus();
    QTest::keyClick(keys, char('A' + first->indexesOfCorrectAnswers->first()));
    QTest::keyClick(keys, Qt::Key_Space);
    // The rating must be in before the session is stopped, so that the summary has exactly one
    // answered question.
    ASSERT_TRUE(waitFor([&] { return first->underlyingCard->studyStats()->numberOfRatings() == 1; }));
    screen->stopAndShowSessionSummary();
    // This text matches the singular title alone, since the plural has an s before the space.
    ASSERT_TRUE(waitFor([&] { return pageText().contains(QStringLiteral("question in")); })) << pageText().toStdString();

    // Runs a script in the page's own world and waits for the value of its last expression. The
    // result is an empty QVariant if none arrives in time.
    const auto evaluate = [&](const QString& script) {
        std::optional<QVariant> result;
        screen->webPage()->runJavaScript(script, QWebEngineScript::MainWorld, [&](const QVariant& value) { result = value; });
        waitFor([&] { return result.has_value(); });
        return result.value_or(QVariant());
    };
    // One answered question: singular texts, and sentences that end.
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('mc-summary-title').textContent"))
                    .toString()
                    .startsWith(QStringLiteral("1 question in ")));
    EXPECT_TRUE(evaluate(QStringLiteral("document.getElementById('mc-summary-subtitle').textContent"))
                    .toString()
                    .endsWith(QStringLiteral(" per question.")));
    // The entry's own "1." is the only number: the list draws no marker and starts at its left edge.
    const QString entry = evaluate(QStringLiteral("document.querySelector('#summary-cards li').innerText")).toString();
    EXPECT_TRUE(entry.startsWith(QStringLiteral("1. ") + first->underlyingCard->plainTextTopOrBottom().value_or(QString()))) << entry.toStdString();
    EXPECT_EQ(evaluate(QStringLiteral("getComputedStyle(document.querySelector('#summary-cards li')).display + ' '"
                                      "+ getComputedStyle(document.getElementById('summary-cards')).listStyleType")),
        QVariant(QStringLiteral("list-item none")));
    // Layout positions can be fractions of a pixel, hence the rounding before the comparison with
    // 0.
    EXPECT_EQ(evaluate(QStringLiteral("Math.round(document.querySelector('#summary-cards li').getBoundingClientRect().left"
                                      " - document.getElementById('summary-cards').getBoundingClientRect().left)"))
                  .toInt(),
        0);
    // The new test offers the four questions the cards give, eight in both directions.
    EXPECT_EQ(evaluate(QStringLiteral("var f = document.getElementById('mc-new-test-size'); f.value + '/' + f.max")),
        QVariant(QStringLiteral("4/4")));
    // The user picks both directions with the keyboard.
    ASSERT_EQ(evaluate(QStringLiteral("var d = document.getElementById('mc-new-test-direction'); d.focus(); d.value")),
        QVariant(QStringLiteral("question")));
    // The script above gave the list the focus, so the keys go there. Two steps down lead from the
    // question entry to both. Real keys are used because setting the value by script would not
    // fire a change event.
    QTest::keyClick(keys, Qt::Key_Down);
    QTest::keyClick(keys, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] {
        return evaluate(QStringLiteral("document.getElementById('mc-new-test-direction').value")) == QVariant(QStringLiteral("both"));
    }));
    // The limit follows the direction just picked: four cards asked both ways give eight
    // questions.
    EXPECT_TRUE(waitFor([&] {
        return evaluate(QStringLiteral("document.getElementById('mc-new-test-size').max")) == QVariant(QStringLiteral("8"));
    }));
}
