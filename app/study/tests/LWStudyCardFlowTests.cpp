// The card flow of the study page, driven by the user's own keys and clicks: where the memorise
// method goes after ratings and arrows, and what the typing method shows after an answer.

#include "LWMemorizeStudyMethod.h"
#include "LWWebView.h"
#include "LWStudyScreenDeckTestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<LWStudyCard> studyCard(const QString& top, const QString& bottom)
{
    return LWStudyCard::studyCardWithTop(top, bottom, 0);
}

class LWStudyCardFlowTest : public LWStudyScreenDeckTest {
protected:
    QWidget* keys()
    {
        QWidget* widget = screen->webView()->focusProxy();
        EXPECT_NE(widget, nullptr);
        return widget;
    }
    void press(const QList<Qt::Key>& pressed)
    {
        for (Qt::Key key : pressed)
            QTest::keyClick(keys(), key);
    }
    // The card the page shows: "<counter> <sequence number> <question>", or "summary".
    QString shownCard()
    {
        return evaluate(QStringLiteral(
            "document.getElementById('card-stage').hidden ? (document.getElementById('session-summary').hidden ? '' : 'summary')"
            " : [document.getElementById('card-position').textContent, document.getElementById('card-sequence').textContent,"
            " document.getElementById('card-top').textContent].join(' ')"))
            .toString();
    }
};

// Unsure shows a card again 7 cards later and hard 3 cards later, or, near the end of the list, at an
// earlier place. The counter is the shown card's place in the reordered list, and the arrows step
// through that list.
TEST_F(LWStudyCardFlowTest, MemorizingTheCounterAndTheArrowsFollowTheListAsRatingsReorderIt)
{
    LWCardList cards;
    for (int i = 1; i <= 10; ++i)
        cards << studyCard(QStringLiteral("q%1").arg(i), QStringLiteral("a%1").arg(i));
    openDeck(cards, {});
    study(QStringLiteral("memorize"));
    keys()->setFocus();
    const auto* method = dynamic_cast<const LWMemorizeStudyMethod*>(screen->studyMethodController().get());
    ASSERT_NE(method, nullptr);

    struct Step {
        QList<Qt::Key> keys;
        const char* shown;
    };
    const Qt::Key reveal = Qt::Key_Space;
    const Qt::Key left = Qt::Key_Left;
    const Qt::Key right = Qt::Key_Right;
    const Step steps[] = {
        { {}, "1 / 10 #1 q1" },
        // Unsure at the first place: q1 goes behind the next 7 cards, q2 moves up to the first place.
        { { reveal, Qt::Key_2 }, "1 / 10 #2 q2" },
        { { right }, "2 / 10 #3 q3" },
        // Hard: q3 goes behind the next 3 cards, q4 moves up.
        { { reveal, Qt::Key_3 }, "2 / 10 #4 q4" },
        { { left }, "1 / 10 #2 q2" },
        { { right }, "2 / 10 #4 q4" },
        { { right }, "3 / 10 #5 q5" },
        // Easy: the card stays, the next one follows.
        { { reveal, Qt::Key_1 }, "4 / 10 #6 q6" },
        { { right }, "5 / 10 #3 q3" },
        { { right }, "6 / 10 #7 q7" },
        { { right }, "7 / 10 #8 q8" },
        { { right }, "8 / 10 #1 q1" },
        { { right }, "9 / 10 #9 q9" },
        // Unsure near the end: q9 goes back to the 7th place, and the next card stays where it was.
        { { reveal, Qt::Key_2 }, "10 / 10 #10 q10" },
        { { left }, "9 / 10 #1 q1" },
        { { left }, "8 / 10 #8 q8" },
        { { left }, "7 / 10 #9 q9" },
        { { right, right, right }, "10 / 10 #10 q10" },
        // Hard on the last card: it goes back to the 4th place, and the session ends.
        { { reveal, Qt::Key_3 }, "summary" },
    };
    int number = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << number++ << ", expecting " << step.shown);
        press(step.keys);
        QString shown;
        EXPECT_TRUE(waitFor([&] { return (shown = shownCard()) == QLatin1String(step.shown); })) << shown.toStdString();
        // The page shows the card at the counter's place in the method's list.
        const int place = shown.section(QLatin1Char(' '), 0, 0).toInt();
        if (place > 0) {
            const std::shared_ptr<LWStudyCard> listed = method->studyCardAtIndex(place - 1);
            ASSERT_TRUE(listed);
            EXPECT_EQ(listed->top().value_or(QString()), shown.section(QLatin1Char(' '), 4));
        }
    }
    QStringList order;
    for (const auto& card : method->cardsToStudy())
        order << card->top().value_or(QString());
    EXPECT_EQ(order.join(QLatin1Char(' ')), QStringLiteral("q2 q4 q5 q10 q6 q3 q7 q9 q8 q1"));
}

// After Return the typing page shows the answer compared with what was typed: letters or words typed
// wrong struck out (del) where they were typed, those left out marked (ins) where they belong, in
// elements that hold text only.
// A session's first card comes with the deck's study settings and the screen's zoom, on the page
// loaded with the deck as on the same page again.
TEST_F(LWStudyCardFlowTest, TheFirstCardOfEverySessionShowsWithTheSettingsOfThatMoment)
{
    LWCardList cards;
    for (int i = 1; i <= 3; ++i)
        cards << studyCard(QStringLiteral("q%1").arg(i), QStringLiteral("a%1").arg(i));
    openDeck(cards, {});
    const QString shownState = QStringLiteral(
        "[document.getElementById('card-bottom').classList.contains('covered'),"
        " document.getElementById('rating-buttons').hidden, document.getElementById('reveal-button').hidden,"
        " document.getElementById('option-shuffle').checked, document.getElementById('option-direction').value,"
        " document.documentElement.style.getPropertyValue('--zoom')].join(' ')");
    struct Session {
        bool coverAnswer;
        double zoom;
        const char* state;
    };
    const Session sessions[] = {
        { false, 1.5, "false false true false question 1.5" },
        { true, 1.0, "true true false false question 1" },
    };
    for (const Session& session : sessions) {
        document->userDocumentSettings()->setBoolSetting(session.coverAnswer, QStringLiteral("LWCoverAnswer"));
        screen->setZoomLevel(session.zoom);
        const int shown = cardsShown;
        study(QStringLiteral("memorize"));
        ASSERT_TRUE(waitFor([&] { return cardsShown > shown; }));
        EXPECT_EQ(shownCard(), QStringLiteral("1 / 3 #1 q1"));
        EXPECT_EQ(evaluate(shownState).toString(), QString::fromLatin1(session.state));
    }
}

TEST_F(LWStudyCardFlowTest, TypingAnAnswerShowsItComparedLetterByLetterOrWordByWord)
{
    struct Case {
        const char* answer; // the card's answer side (HTML)
        const char* typed;
        const char* matchType;
        std::optional<QString> ignored; // as the deck keeps it, each character escaped
        const char* shown;
    };
    const Case cases[] = {
        { "first answer", "first answr", "letter", std::nullopt,
            "span.same:first answ|ins.missing:e|span.same:r" },
        { "first answer", "First anzwer", "letter", std::nullopt,
            "span.same:first an|del.wrong:z|ins.missing:s|span.same:wer" },
        { "first answer", "first answr", "word", std::nullopt,
            "span.same:first|' '|del.wrong:answr|' '|ins.missing:answer" },
        { "der Hund, <b>die</b> Katze", "der hund katz", "word", QStringLiteral("\\,"),
            "span.same:der Hund,|' '|del.wrong:katz|' '|ins.missing:die Katze" },
        { "well-known", "wellknown", "letter", QStringLiteral("\\-"), "span.same:well|span.ignored:-|span.same:known" },
        // Markup typed or in the card is text.
        { "<i>x</i>", "<b>x</b>", "letter", std::nullopt, "del.wrong:<b>|span.same:x|del.wrong:</b>" },
        { "a &lt;img src=y&gt;", "a <img", "letter", std::nullopt, "span.same:a <img|ins.missing: src=y>" },
    };
    LWCardList cards;
    for (const Case& c : cases)
        cards << studyCard(QStringLiteral("question"), QString::fromUtf8(c.answer));
    openDeck(cards, {});
    const QString readComparison = QStringLiteral(
        "Array.prototype.map.call(document.getElementById('typed-comparison').childNodes, function (n) {"
        "  return n.nodeType === Node.TEXT_NODE ? \"'\" + n.data + \"'\""
        "    : n.localName + '.' + n.className + ':' + n.textContent + (n.childElementCount ? '<has elements>' : '');"
        "}).join('|')");
    LWCardList deckCards = document->deck()->cards();
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.typed << " for " << c.answer << " by " << c.matchType);
        auto* settings = document->userDocumentSettings().get();
        settings->setStringSetting(QString::fromUtf8(c.matchType), QStringLiteral("LWBlurMatchType"));
        settings->setStringSetting(c.ignored, QStringLiteral("LWBlurIgnoredCharacters"));
        settings->setStringSetting(QStringLiteral("blurred"), QStringLiteral("LWPreferredStudyMethod"));
        const int shown = cardsShown;
        screen->setCards(LWCardList { deckCards.value(i) });
        ASSERT_TRUE(waitFor([&] { return screen->isWebViewReady() && cardsShown > shown; }));
        const QString setting = c.matchType == std::string("word") ? "match-word" : "match-letter";
        ASSERT_TRUE(waitFor([&] { return evaluate("document.getElementById('" + setting + "').checked") == true; }));
        EXPECT_EQ(evaluate("document.getElementById('typed-comparison').hidden"), true) << "nothing shows before Return";

        keys()->setFocus();
        QTest::keyClicks(keys(), QString::fromUtf8(c.typed));
        ASSERT_TRUE(waitFor([&] { return evaluate("document.getElementById('typed-answer').value") == QString::fromUtf8(c.typed); }));
        QTest::keyClick(keys(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return evaluate("document.getElementById('typed-comparison').hidden") == false; }));
        EXPECT_EQ(evaluate(readComparison).toString(), QString::fromUtf8(c.shown));
        EXPECT_EQ(evaluate("document.getElementById('typed-comparison').getAttribute('data-match')").toString(),
            QString::fromUtf8(c.matchType));
    }
}

// Choosing the other way of comparing while an answer is shown shows it compared anew, and the deck
// keeps the choice.
TEST_F(LWStudyCardFlowTest, TypingTheComparisonFollowsTheMatchTypeChosenOnThePage)
{
    openDeck({ studyCard(QStringLiteral("question"), QStringLiteral("first answer")) }, {});
    study(QStringLiteral("blurred"));
    keys()->setFocus();
    QTest::keyClicks(keys(), QStringLiteral("first answr"));
    QTest::keyClick(keys(), Qt::Key_Return);
    const QString comparedAs = QStringLiteral(
        "document.getElementById('typed-comparison').hidden ? '' : document.getElementById('typed-comparison').getAttribute('data-match')"
        " + ' ' + document.getElementById('typed-comparison').querySelectorAll('del, ins').length");
    ASSERT_TRUE(waitFor([&] { return evaluate(comparedAs) == "letter 1"; })) << evaluate(comparedAs).toString().toStdString();
    // On screen, under the typed answer, in the window.
    EXPECT_EQ(evaluate(QStringLiteral(
                  "(function () { var r = document.getElementById('typed-comparison').getBoundingClientRect();"
                  " var field = document.getElementById('typed-answer').getBoundingClientRect();"
                  " return r.height > 0 && r.width > 0 && r.top >= field.bottom && r.bottom <= window.innerHeight; })()")),
        true);

    // A click in the middle of the "Word by word" choice.
    const QVariantList middle = evaluate(QStringLiteral(
        "(function () { var r = document.getElementById('match-word').getBoundingClientRect();"
        " return [r.left + r.width / 2, r.top + r.height / 2]; })()"))
                                    .toList();
    ASSERT_EQ(middle.size(), 2);
    QTest::mouseClick(keys(), Qt::LeftButton, Qt::NoModifier, QPoint(qRound(middle[0].toDouble()), qRound(middle[1].toDouble())));
    EXPECT_TRUE(waitFor([&] { return evaluate(comparedAs) == "word 2"; })) << evaluate(comparedAs).toString().toStdString();
    EXPECT_EQ(document->userDocumentSettings()->stringSettingForKey(QStringLiteral("LWBlurMatchType")), QStringLiteral("word"));
}

} // namespace
