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

} // namespace
