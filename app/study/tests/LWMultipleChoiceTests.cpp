// Multiple-choice tests: picking and question generation with seeded sources (what a test may offer),
// test sizes, the page's answers, the score summary and the per-question statistics.

#include "LWCStudyTools.h"
#include "LWMultipleChoiceTest.h"
#include "LWReversedStudyCard.h"
#include "LWHtmlToPlainTextValueTransformer.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds a card whose sequence number equals its key. Either side may be left out with
// std::nullopt, which tests how a missing side is shown.
std::shared_ptr<LWStudyCard> card(std::optional<QString> top, std::optional<QString> bottom, qint64 key)
{
    auto c = LWStudyCard::studyCardWithTop(std::move(top), std::move(bottom), key);
    c->setSequenceNumber(key);
    return c;
}

// Cards "Q<i>" / "A<i>".
LWStudyCardList plainCards(int count)
{
    // Keys count from 1, so the card with key 3 sits at position 2. All texts differ, so no two of
    // these cards can look alike as choices.
    LWStudyCardList cards;
    for (int i = 1; i <= count; ++i)
        cards.append(card(QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i), i));
    return cards;
}

// A fresh generator for each call makes a draw repeatable from its seed. Copies of the returned
// function share that generator and continue its sequence.
std::function<quint32()> seeded(quint32 seed)
{
    auto generator = std::make_shared<QRandomGenerator>(seed);
    return [generator] { return generator->generate(); };
}

// What a choice looks like: its text, or for a choice without text (a picture) its HTML.
QString look(const QString& html)
{
    // Formatting disappears here, so a bold Haus and a plain Haus have the same look.
    const QString text
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread().transformedValue(html).value_or(QString());
    // The prefix keeps a picture's HTML apart from a choice whose visible text happens to be the
    // same.
    return text.isEmpty() ? QStringLiteral("html:") + html : text;
}

// Every question of a test shows distinct-looking choices and its right answer where it says.
void expectSoundQuestion(const LWCMultipleChoiceQuestion& q)
{
    // The ASSERT checks come first because the lines after them read the optional lists and use
    // the index. A failed one leaves this helper and not the calling test.
    ASSERT_TRUE(q.answers.has_value());
    ASSERT_TRUE(q.indexesOfCorrectAnswers.has_value());
    ASSERT_EQ(q.indexesOfCorrectAnswers->size(), 1);
    const qint64 right = q.indexesOfCorrectAnswers->first();
    ASSERT_GE(right, 0);
    ASSERT_LT(right, q.answers->size());
    // For a reversed question the underlying card is the proxy with its sides already swapped, so
    // the same comparison holds in both directions. A missing side is shown as n/a.
    EXPECT_EQ(q.answers->at(right), q.underlyingCard->bottom().value_or(QStringLiteral("n/a")));
    EXPECT_EQ(q.question, q.underlyingCard->top().value_or(QStringLiteral("n/a")));
    // One right choice and at most four wrong ones.
    EXPECT_LE(q.answers->size(), 5);
    QSet<QString> looks;
    for (const QString& answer : *q.answers) {
        // The bottom side of a multiple-choice card is a whole list of choices, so it must not
        // turn up as a single choice of another question.
        EXPECT_FALSE(answer.contains(kLWMultipleChoiceCardMarker));
        looks.insert(look(answer));
    }
    // The set drops repeated looks, so a smaller set means that two choices could not be told
    // apart.
    EXPECT_EQ(looks.size(), q.answers->size()) << q.answers->join(QStringLiteral(" | ")).toStdString();
}

// Three formats of the table; the duration units in English (the table lacks them); other keys as
// themselves.
QString fakeLookup(const QString& key)
{
    static const QHash<QString, QString> table {
        { QStringLiteral("StudySummaryMCTitleFormat"), QStringLiteral("%ld questions in %@") },
        { QStringLiteral("StudySummaryMCSubtitleFormat"), QStringLiteral("%ld s each") },
        { QStringLiteral("StudySummaryMCIndividualCardTitleFormatHTML"), QStringLiteral("%ld. %@ (%@)") },
    };
    // A null string stands for a missing translation, and the tests then expect English units such
    // as 2 hours, 5 minutes.
    if (key.startsWith(QStringLiteral("Duration")))
        return QString();
    // Returning the key itself lets a test see which text was asked for, for example the singular
    // or the plural one.
    return table.value(key, key);
}

} // namespace

TEST(LWCStudyToolsTest, PickingDrawsEachEntryOnceInEveryDirection)
{
    const LWStudyCardList cards = plainCards(6);
    struct Case {
        // The number of entries wanted. Asking for more than there are gives all of them.
        qint64 n;
        qint64 direction;
        qsizetype expected;
        // How many of the picked entries are reversed, or -1 where the draw decides and the number
        // is not checked.
        qsizetype reversed;
    };
    // Direction 0 is forward, 1 reversed and 2 both, so six cards give 6, 6 and 12 entries. Other
    // directions give nothing. Four picks out of the twelve may mix in any way, hence the -1.
    const QList<Case> cases {
        { 100, 0, 6, 0 }, { 100, 1, 6, 6 }, { 100, 2, 12, 6 }, { 4, 2, 4, -1 }, { 100, 3, 0, 0 }, { 100, -1, 0, 0 },
        { 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        const LWStudyCardList picked = LWCStudyTools::pick(c.n, cards, c.direction, seeded(7));
        EXPECT_EQ(picked.size(), c.expected) << c.n << " " << c.direction;
        // A card and its reversed proxy must have different keys. Otherwise the twelve entries of
        // direction 2 would leave six keys here.
        QSet<qint64> keys;
        qsizetype reversed = 0;
        for (const auto& entry : picked) {
            keys.insert(entry->primaryKey());
            // A reversed entry is a wrapper and not itself in the list, so its original is looked
            // up instead.
            if (auto proxy = std::dynamic_pointer_cast<LWReversedStudyCard>(entry)) {
                ++reversed;
                EXPECT_TRUE(cards.contains(proxy->originalCard()));
            } else {
                EXPECT_TRUE(cards.contains(entry));
            }
        }
        EXPECT_EQ(keys.size(), picked.size()) << "an entry drawn twice";
        if (c.reversed >= 0) {
            EXPECT_EQ(reversed, c.reversed);
        }
    }
}

TEST(LWCStudyToolsTest, WrongChoicesNeverLookLikeTheRightOneOrEachOther)
{
    LWStudyCardList cards = plainCards(8);
    // Five cards share one answer, two show the same text through different HTML, one is a
    // multiple-choice card, and two show different pictures without text.
    for (int i = 0; i < 5; ++i)
        cards.append(card(QStringLiteral("Same %1").arg(i), QStringLiteral("Haus"), 100 + i));
    cards.append(card(QStringLiteral("Bold"), QStringLiteral("<b>Haus</b>"), 110));
    // The marker counts wherever it stands in the bottom side, here in the middle of a paragraph.
    cards.append(card(QStringLiteral("Choice"), QStringLiteral("<p>x __lW-mA y</p>"), 111));
    cards.append(card(QStringLiteral("Pic 1"), QStringLiteral("<img src=\"a.png\">"), 112));
    cards.append(card(QStringLiteral("Pic 2"), QStringLiteral("<img src=\"b.png\">"), 113));
    // Without a bottom side the right answer of this card is shown as n/a.
    cards.append(card(QStringLiteral("No answer"), std::nullopt, 114));

    bool sawBothPictures = false;
    // One draw could avoid a clash by luck. Sixty seeds give the picker many chances to put two
    // similar choices together.
    for (quint32 seed = 1; seed <= 60; ++seed) {
        const LWCMultipleChoiceQuestionList questions
            = LWCStudyTools::generate(100, cards, cards, 0, seeded(seed));
        // The pool has 8 + 5 + 5 = 18 cards, and each is asked once although 100 were wanted.
        EXPECT_EQ(questions.size(), cards.size());
        for (const auto& q : questions) {
            // This card brings its own choices, so no answers are generated for it and the checks
            // for generated ones do not apply.
            if (q->underlyingCard->primaryKey() == 111) {
                EXPECT_FALSE(q->answers.has_value());
                continue;
            }
            expectSoundQuestion(*q);
            // The eight plain answers alone leave at least seven different wrong ones, so removing
            // lookalikes must not shorten the list.
            EXPECT_EQ(q->answers->size(), 5);
            // Both pictures have empty plain text. Comparing text alone would treat them as equal
            // and never offer them together.
            sawBothPictures |= q->answers->contains(QStringLiteral("<img src=\"a.png\">"))
                && q->answers->contains(QStringLiteral("<img src=\"b.png\">"));
        }
    }
    EXPECT_TRUE(sawBothPictures) << "pictures without text are told apart by their HTML";
}

TEST(LWCStudyToolsTest, ReversedQuestionsCompareTheQuestionSidesTheyShow)
{
    // Reversed, the choices are question sides: "Bank" twice must not be offered together, although
    // the answers differ.
    const LWStudyCardList cards { card(QStringLiteral("Bank"), QStringLiteral("bench"), 1),
        card(QStringLiteral("<i>Bank</i>"), QStringLiteral("bank"), 2), card(QStringLiteral("Baum"), QStringLiteral("tree"), 3),
        card(QStringLiteral("Haus"), QStringLiteral("house"), 4) };
    for (quint32 seed = 1; seed <= 40; ++seed) {
        for (const auto& q : LWCStudyTools::generate(100, cards, cards, 1, seeded(seed))) {
            ASSERT_TRUE(q->underlyingCard->isReversed());
            expectSoundQuestion(*q);
            // The four cards have three different looks: Bank, Baum and Haus. A question about
            // either Bank card leaves out the other, and a question about Baum or Haus offers just
            // one of them.
            EXPECT_EQ(q->answers->size(), 3);
        }
    }
}

TEST(LWCStudyToolsTest, SmallPoolsGiveFewerChoices)
{
    const LWStudyCardList two = plainCards(2);
    // The pool contains the asked card too. It is not used as its own wrong choice, which leaves
    // one other card and so two choices.
    const auto pair = LWCStudyTools::generate(1, { two.at(0) }, two, 0, seeded(3));
    ASSERT_EQ(pair.size(), 1);
    EXPECT_EQ(pair.first()->answers->size(), 2);

    // With no other card in the pool the right answer stands alone, at index 0.
    const auto alone = LWCStudyTools::generate(1, { two.at(0) }, { two.at(0) }, 0, seeded(3));
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(*alone.first()->answers, QStringList { QStringLiteral("A1") });
    EXPECT_EQ(*alone.first()->indexesOfCorrectAnswers, QList<qint64> { 0 });

    // Neither sides nor pool: the question is still made, with n/a as its text and as its one
    // choice.
    const auto noSides = LWCStudyTools::generate(1, { card(std::nullopt, std::nullopt, 9) }, {}, 0, seeded(3));
    EXPECT_EQ(noSides.first()->question, QStringLiteral("n/a"));
    EXPECT_EQ(*noSides.first()->answers, QStringList { QStringLiteral("n/a") });
}

TEST(LWCStudyToolsTest, AMultipleChoiceCardIsAskedOnceForwardWithItsOwnChoices)
{
    const auto choiceCard = card(QStringLiteral("Pick"), QStringLiteral("<ul><li>__lW-mA one</li></ul>"), 1);
    for (quint32 seed = 1; seed <= 20; ++seed) {
        // Both directions of one card would make two entries, but a multiple-choice card is not
        // asked in reverse, so a test of size 2 ends up with one question.
        const auto questions = LWCStudyTools::generate(2, { choiceCard }, { choiceCard }, 2, seeded(seed));
        ASSERT_EQ(questions.size(), 1);
        const auto& q = *questions.first();
        // The card itself is asked, not a reversed proxy around it.
        EXPECT_EQ(q.underlyingCard, choiceCard);
        // The seed goes to the page with the question, and it has to lie between 1 and 9999.
        EXPECT_GE(q.randomSeed, 1);
        EXPECT_LE(q.randomSeed, 9999);
        const QJsonObject json = q.jsonObject();
        // The JSON keeps null and an empty list apart. Answers are null because the card has its
        // own, the right indexes are an empty list, and the selection is null as long as nothing
        // was answered.
        EXPECT_TRUE(json.value(QStringLiteral("answers")).isNull());
        EXPECT_EQ(json.value(QStringLiteral("answersHTML")).toString(), choiceCard->bottom());
        EXPECT_EQ(json.value(QStringLiteral("indexesOfCorrectAnswers")).toArray().size(), 0);
        EXPECT_TRUE(json.value(QStringLiteral("indexesOfSelectedAnswers")).isNull());
        EXPECT_EQ(json.value(QStringLiteral("randomSeed")).toInteger(), q.randomSeed);
    }
}

TEST(LWMultipleChoiceTestTest, TestSizes)
{
    // {forward cards, direction, wanted (-1: first test)} -> questions
    struct Case {
        qint64 cards;
        qint64 direction;
        qint64 wanted;
        qint64 expected;
    };
    // A first test has one question per card up to 15, even in both directions. A later one is at
    // least 2 and at most what is available: 12 cards both ways cut 50 to 24. The available number
    // wins over the minimum, so one card in one direction gives 1, not 2.
    const QList<Case> cases {
        { 20, 0, -1, 15 }, { 15, 0, -1, 15 }, { 14, 0, -1, 14 }, { 10, 2, -1, 10 }, { 1, 0, -1, 1 },
        { 20, 0, 0, 2 }, { 20, 0, 1, 2 }, { 12, 2, 50, 24 }, { 12, 0, 50, 12 }, { 1, 0, 5, 1 }, { 1, 2, 0, 2 },
        { 20, 1, 7, 7 },
    };
    for (const Case& c : cases) {
        const qint64 size = c.wanted < 0
            ? LWMultipleChoiceTest::initialTestSize(c.cards)
            : LWMultipleChoiceTest::newTestSize(
                c.wanted, LWMultipleChoiceTest::numberOfQuestionsAvailable(c.cards, c.direction));
        EXPECT_EQ(size, c.expected) << c.cards << " cards, direction " << c.direction << ", wanted " << c.wanted;
        // The size is also passed to the generator, which must return exactly that many questions.
        // This shows that the computed limits agree with what can really be drawn.
        EXPECT_EQ(LWCStudyTools::generate(size, plainCards(int(c.cards)), plainCards(int(c.cards)), c.direction,
                      seeded(5))
                      .size(),
            c.expected);
    }
}

TEST(LWMultipleChoiceTestTest, SelectionsMustBeListsOfWholeNumbers)
{
    // An empty list is a valid selection of nothing and differs from no result. Refused are
    // fractions, strings, objects, a bare number, broken JSON, a number too large for qint64 and a
    // list of 3001 entries.
    const QList<std::pair<QString, std::optional<QList<qint64>>>> cases {
        { QStringLiteral("[2]"), QList<qint64> { 2 } }, { QStringLiteral("[]"), QList<qint64> {} },
        { QStringLiteral("[0, 3]"), QList<qint64> { 0, 3 } }, { QStringLiteral("[1.5]"), std::nullopt },
        { QStringLiteral("[\"1\"]"), std::nullopt }, { QStringLiteral("{\"a\":1}"), std::nullopt },
        { QStringLiteral("2"), std::nullopt }, { QStringLiteral("[1e300]"), std::nullopt },
        { QStringLiteral("[2"), std::nullopt }, { QString(), std::nullopt },
        { QStringLiteral("[") + QStringLiteral("0,").repeated(3000) + QStringLiteral("0]"), std::nullopt },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(LWMultipleChoiceTest::parseSelection(text), expected) << text.left(20).toStdString();
}

TEST(LWMultipleChoiceTestTest, MarkingRecordsEveryAnswerAndIgnoresIndexesOutsideTheTest)
{
    LWMultipleChoiceTest test;
    test.setQuestions(LWCStudyTools::generate(3, plainCards(3), plainCards(3), 0, seeded(1)));

    // Zero seconds are counted as one, which is why the next answer brings the total to 1 + 12 =
    // 13.
    auto q = test.markQuestionAsAnswered(0, QStringLiteral("[1]"), true, 0);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->totalSecondsStudied, 1);
    EXPECT_EQ(q->indexesOfSelectedAnswers, QList<qint64> { 1 });
    // A second answer replaces the selection and the verdict but adds its time. The change shows
    // through q because it points to the question held by the test.
    test.markQuestionAsAnswered(0, QStringLiteral("[2]"), false, 12);
    EXPECT_EQ(q->totalSecondsStudied, 13);
    EXPECT_FALSE(q->isAnsweredCorrectly);

    // The question is still returned and its verdict stored, but without a readable selection it
    // does not count as answered.
    ASSERT_TRUE(test.markQuestionAsAnswered(1, QStringLiteral("not json"), true, 4));
    EXPECT_EQ(test.numberOfQuestionsAnswered(), 1) << "an unreadable selection leaves the question unanswered";
    EXPECT_TRUE(test.questionAtIndex(1)->isAnsweredCorrectly);

    // One below the first index, one past the last, and the largest value, where index arithmetic
    // could overflow.
    for (qint64 outside : { qint64(-1), qint64(3), std::numeric_limits<qint64>::max() }) {
        EXPECT_FALSE(test.markQuestionAsAnswered(outside, QStringLiteral("[0]"), true, 5));
        EXPECT_EQ(test.questionJSONAtIndex(outside), QStringLiteral("null"));
    }
    EXPECT_EQ(test.numberOfQuestionsAnswered(), 1);
    // Question 2 has not been touched so far, so a time here would mean that an index outside had
    // been moved onto the last question.
    EXPECT_EQ(test.questionAtIndex(2)->totalSecondsStudied, 0);

    // Two maximum times would overflow when added, so the total has to stop at the largest value.
    test.markQuestionAsAnswered(2, QStringLiteral("[0]"), true, std::numeric_limits<qint64>::max());
    test.markQuestionAsAnswered(2, QStringLiteral("[0]"), true, std::numeric_limits<qint64>::max());
    EXPECT_EQ(test.questionAtIndex(2)->totalSecondsStudied, std::numeric_limits<qint64>::max());
}

TEST(LWMultipleChoiceTestTest, SummaryScoresAndCountsUpToTheLastQuestionShown)
{
    // right / wrong answers given to the first questions of an 8-question test; the rest unanswered.
    struct Case {
        QList<bool> answers;
        qint64 lastIndex;
        double seconds;
        QString master;
        qint64 right;
        qint64 wrong;
        QString title;
        QString subtitle;
    };
    // Unanswered questions up to the last index count as wrong: one right answer of three gives
    // 33%. Index 100 is cut to the eight questions, so 6 of 8 give 75%. In these rows 43% is
    // marked as failed and 50% is not. Times under a minute show as 1 minute, and 7500 seconds are
    // 125 minutes. Index -1 means no questions, and the score and average are then 0.
    const QList<Case> cases {
        { { true, true, true, false, false, false, false }, 6, 70, QStringLiteral("StudySummaryMCYourScore: <span class='failed'>43%</span>"), 3, 4, QStringLiteral("7 questions in 1 minute"), QStringLiteral("10 s each") },
        { { true, false }, 1, 30, QStringLiteral("StudySummaryMCYourScore: 50%"), 1, 1, QStringLiteral("2 questions in 1 minute"), QStringLiteral("15 s each") },
        { { true }, 2, 7500, QStringLiteral("StudySummaryMCYourScore: <span class='failed'>33%</span>"), 1, 2, QStringLiteral("3 questions in 2 hours, 5 minutes"), QStringLiteral("2500 s each") },
        { { true, true, true, true, true, true }, 100, 3600, QStringLiteral("StudySummaryMCYourScore: 75%"), 6, 2, QStringLiteral("8 questions in 1 hour"), QStringLiteral("450 s each") },
        { {}, -1, 10, QStringLiteral("StudySummaryMCYourScore: <span class='failed'>0%</span>"), 0, 0, QStringLiteral("0 questions in 1 minute"), QStringLiteral("0 s each") },
    };
    for (const Case& c : cases) {
        LWMultipleChoiceTest test;
        test.setQuestions(LWCStudyTools::generate(8, plainCards(8), plainCards(8), 0, seeded(2)));
        // The selection is the same for all answers. Whether one counts as right comes from the
        // flag passed along, not from a comparison with the right index.
        for (qsizetype i = 0; i < c.answers.size(); ++i)
            test.markQuestionAsAnswered(i, QStringLiteral("[0]"), c.answers.at(i), 3);
        const QJsonObject summary = test.studySessionSummary(c.lastIndex, c.seconds, fakeLookup);
        EXPECT_EQ(summary.value(QStringLiteral("masterTitleHTML")).toString(), c.master) << c.lastIndex;
        EXPECT_EQ(summary.value(QStringLiteral("memorizedCount")).toInteger(), c.right);
        EXPECT_EQ(summary.value(QStringLiteral("difficultCount")).toInteger(), c.wrong);
        EXPECT_EQ(summary.value(QStringLiteral("title")).toString(), c.title);
        EXPECT_EQ(summary.value(QStringLiteral("subtitle")).toString(), c.subtitle);
        EXPECT_EQ(summary.value(QStringLiteral("justLearnedCount")).toInteger(), 0);
        // The singular text is for exactly one question. Zero takes the plural, as the last row
        // shows.
        EXPECT_EQ(summary.value(QStringLiteral("difficultTitle")).toString(),
            c.wrong == 1 ? QStringLiteral("StudySummaryMCDifficultTitleHTMLSingular") : QStringLiteral("StudySummaryMCDifficultTitleHTML"));
        EXPECT_EQ(summary.value(QStringLiteral("memorizedTitle")).toString(),
            c.right == 1 ? QStringLiteral("StudySummaryMCMemorizedTitleHTMLSingular") : QStringLiteral("StudySummaryMCMemorizedTitleHTML"));
        // The statistics must cover the same range as the summary, with one entry for each
        // question counted there.
        EXPECT_EQ(test.statistics(c.lastIndex, fakeLookup).size(), c.right + c.wrong);
    }
}

TEST(LWMultipleChoiceTestTest, StatisticsNameScaleAndJudgeEachQuestion)
{
    LWMultipleChoiceTest test;
    // These questions are made by hand with nothing but a card, because the statistics need no
    // choices.
    auto question = [](std::shared_ptr<LWStudyCard> c) {
        auto q = std::make_shared<LWCMultipleChoiceQuestion>();
        q->underlyingCard = std::move(c);
        return q;
    };
    // Three titles to derive: text with an escaped character inside formatting, a picture without
    // text on a card with an empty bottom side, and a reversed card that shows its back.
    test.setQuestions({ question(card(QStringLiteral("<b>a &lt; b</b>"), QStringLiteral("x"), 1)),
        question(card(QStringLiteral("<img src=x>"), QString(), 2)),
        question(std::make_shared<LWReversedStudyCard>(card(QStringLiteral("front"), QStringLiteral("back"), 3))) });
    test.markQuestionAsAnswered(0, QStringLiteral("[0]"), true, 40);
    test.markQuestionAsAnswered(1, QStringLiteral("[0]"), false, 10);

    const QJsonArray list = test.statistics(10, fakeLookup);
    ASSERT_EQ(list.size(), 3);
    // The relative time is a percentage of the longest one: 40 seconds give 100, 10 give 25 and
    // none gives 0. Plain text is escaped again for the HTML title, and a card without text is
    // called Card. The third question was not answered, so it is judged wrong, and its zero
    // seconds are shown as 1 second.
    const QList<std::tuple<QString, qint64, int, bool, QString>> expected {
        { QStringLiteral("1. a &lt; b (40 seconds)"), 100, 0, true, QStringLiteral("StudySummaryMCIndividualCardAnsweredCorrectly") },
        { QStringLiteral("2. Card (10 seconds)"), 25, 1, false, QStringLiteral("StudySummaryMCIndividualCardAnsweredWrong") },
        { QStringLiteral("3. back (1 second)"), 0, 1, false, QStringLiteral("StudySummaryMCIndividualCardAnsweredWrong") },
    };
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QJsonObject entry = list.at(k).toObject();
        const auto& [title, relative, difficult, memorized, subtitle] = expected.at(k);
        EXPECT_EQ(entry.value(QStringLiteral("titleHTML")).toString(), title);
        EXPECT_EQ(entry.value(QStringLiteral("relativeTime")).toInteger(), relative);
        // This value has to be a JSON number and not a boolean, unlike the memorized flag below.
        EXPECT_TRUE(entry.value(QStringLiteral("isDifficult")).isDouble());
        EXPECT_EQ(entry.value(QStringLiteral("isDifficult")).toInt(), difficult);
        EXPECT_EQ(entry.value(QStringLiteral("didConfirmAsMemorized")).toBool(), memorized);
        // Comparing with a JSON false also fails if the entry is missing, which toBool would hide.
        EXPECT_EQ(entry.value(QStringLiteral("didJustLearn")), QJsonValue(false));
        EXPECT_EQ(entry.value(QStringLiteral("subtitle")).toString(), subtitle);
    }
    // Index -1 stands for no question shown, so there are no entries.
    EXPECT_TRUE(test.statistics(-1, fakeLookup).isEmpty());

    // The first flag asks for the wrong and the unanswered questions, the second for the right
    // ones. The cards keep the order of the test, and the reversed one comes back as its proxy.
    EXPECT_EQ(test.cardsToStartOver(true, false), (LWStudyCardList { test.questions().at(1)->underlyingCard, test.questions().at(2)->underlyingCard }));
    EXPECT_EQ(test.cardsToStartOver(false, true), LWStudyCardList { test.questions().at(0)->underlyingCard });
    EXPECT_TRUE(test.cardsToStartOver(false, false).isEmpty());
}
