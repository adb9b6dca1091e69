/*
 * Keeps the questions of one test and computes what the study page shows about them.
 * setQuestions() fills the list, markQuestionAsAnswered() writes selection, verdict and time into
 * the shared question objects, and the summary, the statistics and the start-over list are worked
 * out afresh from those objects at each call. Indexes are checked in two ways: a single question
 * is looked up with a bounds check, while ranges go through clampedLastIndex(), whose result the
 * loops rely on to stay inside the list.
 */
#include "LWMultipleChoiceTest.h"

#include "LWCardsPageCallbackArguments.h"
#include "PMArrayAdditions.h"
#include "PMStringAdditions.h"

#include <QJsonDocument>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr qint64 kInitialTestSize = 15;
constexpr qint64 kMinimumNewTestSize = 2;
// Scores below this get the 'failed' span; exactly 50 does not.
constexpr qint64 kFailedScore = 50;

qint64 roundedHalfAwayFromZero(double value)
{
    // Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return qint64(std::llround(value));
}

// Adds without wrapping around: a sum beyond the range stops at the largest or smallest qint64.
qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // Overflow needs two operands of the same sign, so the sign of b alone tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// 14 cards give 14, while 15 and 16 both give 15; no cards give 0.
qint64 LWMultipleChoiceTest::initialTestSize(qint64 numberOfForwardCards)
{
    return numberOfForwardCards > kInitialTestSize - 1 ? kInitialTestSize : numberOfForwardCards;
}

qint64 LWMultipleChoiceTest::numberOfQuestionsAvailable(qint64 numberOfForwardCards, qint64 studyDirection)
{
    return studyDirection == 2 ? numberOfForwardCards * 2 : numberOfForwardCards;
}

// The upper limit wins over the minimum: 0 wanted of 10 gives 2, 50 wanted of 10 gives 10, and 5
// wanted of 1 gives 1.
qint64 LWMultipleChoiceTest::newTestSize(qint64 wanted, qint64 available)
{
    const qint64 size = std::max(kMinimumNewTestSize, wanted);
    return size >= available ? available : size;
}

// All or nothing: one element that integer() refuses discards the whole list, so no half-read
// selection is kept. "[0,2]" gives the positions 0 and 2, while "[]" gives an empty list, which
// differs from no selection. Positions are not compared with the number of answers here.
std::optional<QList<qint64>> LWMultipleChoiceTest::parseSelection(const QString& selectionJSON)
{
    // Checked before the conversion and the parsing, so an overlong text costs neither; a length
    // of exactly 4096 still passes.
    if (selectionJSON.size() > kMaxSelectionLength)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(selectionJSON.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<qint64> positions;
    for (const QJsonValue& element : document.array()) {
        const std::optional<qint64> position = LWCardsPageCallbackArguments::integer(element);
        if (!position)
            return std::nullopt;
        positions.append(*position);
    }
    return positions;
}

// Goes by isAnswered(), unlike sessionCounts(), which puts an open question among the wrong ones.
qint64 LWMultipleChoiceTest::numberOfQuestionsAnswered() const
{
    return std::count_if(m_questions.cbegin(), m_questions.cend(), [](const auto& q) { return q->isAnswered(); });
}

std::shared_ptr<LWCMultipleChoiceQuestion> LWMultipleChoiceTest::questionAtIndex(qint64 index) const
{
    return pmBoundsSafeObjectAtIndex(m_questions, index);
}

QString LWMultipleChoiceTest::questionJSONAtIndex(qint64 index) const
{
    const auto question = questionAtIndex(index);
    return question ? compact(question->jsonObject()) : QStringLiteral("null");
}

std::shared_ptr<LWCMultipleChoiceQuestion> LWMultipleChoiceTest::markQuestionAsAnswered(
    qint64 index, const QString& selectionJSON, bool wasCorrect, qint64 studiedSeconds)
{
    const auto question = questionAtIndex(index);
    if (!question)
        return nullptr;
    // A second call for the same index overwrites selection and verdict, while the time below adds
    // up.
    question->indexesOfSelectedAnswers = parseSelection(selectionJSON);
    question->isAnsweredCorrectly = wasCorrect;
    // Each call counts at least one second, so 5 seconds followed by 0 give 6. The saturating sum
    // keeps a huge number from the page from overflowing the total.
    question->totalSecondsStudied = saturatingSum(question->totalSecondsStudied, std::max<qint64>(1, studiedSeconds));
    return question;
}

// An empty test gives -1 and a negative index stays negative, so a loop from 0 to the result does
// not run and at() is not called out of range.
qint64 LWMultipleChoiceTest::clampedLastIndex(qint64 lastIndex) const
{
    return std::min<qint64>(lastIndex, m_questions.size() - 1);
}

LWMultipleChoiceTest::SessionCounts LWMultipleChoiceTest::sessionCounts(qint64 lastIndex) const
{
    SessionCounts counts;
    const qint64 last = clampedLastIndex(lastIndex);
    // The conditional selects the counter itself. One right, one wrong and one open question give
    // right 1 and wrong 2.
    for (qint64 k = 0; k <= last; ++k)
        ++(m_questions.at(k)->isAnsweredCorrectly ? counts.right : counts.wrong);
    return counts;
}

QJsonObject LWMultipleChoiceTest::studySessionSummary(
    qint64 lastIndex, double seconds, const LWStudyStringLookup& lookup) const
{
    const qint64 last = clampedLastIndex(lastIndex);
    const SessionCounts counts = sessionCounts(last);
    // A clock set back during the session makes the span negative; the absolute value keeps the
    // durations from turning negative.
    const double elapsed = std::fabs(seconds);
    // last is an index, so 4 means five questions; the floor turns anything below -1 into 0 as
    // well.
    const qint64 counted = std::max<qint64>(0, last + 1);
    // 95 seconds over 10 questions is 9.5, shown as 10. Without questions the guard avoids a
    // division by zero.
    const qint64 average = counted > 0 ? roundedHalfAwayFromZero(elapsed / double(counted)) : 0;
    const qint64 answered = counts.right + counts.wrong;
    // 2 right of 3 is 66.67, rounded to 67. The comparison with kFailedScore uses this rounded
    // value.
    const qint64 score = answered > 0 ? roundedHalfAwayFromZero(double(counts.right) / double(answered) * 100.0) : 0;
    const QString scoreText = LWStudyFormat(
        score < kFailedScore ? QStringLiteral("<span class='failed'>%ld%%</span>") : QStringLiteral("%ld%%"),
        { score });

    QJsonObject summary;
    summary.insert(QStringLiteral("title"),
        LWStudyFormat(LWStudyCountedText(lookup, QStringLiteral("StudySummaryMCTitleFormat"), counted),
            { counted, LWStudySessionDurationText(lookup, elapsed) }));
    summary.insert(QStringLiteral("subtitle"),
        LWStudyFormat(
            LWStudyCountedText(lookup, QStringLiteral("StudySummaryMCSubtitleFormat"), average), { average }));
    // A test has no just-learned cards, so these two keys are present with fixed values.
    summary.insert(QStringLiteral("justLearnedCount"), 0);
    summary.insert(QStringLiteral("justLearnedTitle"), QString());
    summary.insert(QStringLiteral("difficultCount"), counts.wrong);
    // The singular text is for exactly 1; a count of 0 takes the other one.
    summary.insert(QStringLiteral("difficultTitle"),
        lookup(counts.wrong == 1 ? QStringLiteral("StudySummaryMCDifficultTitleHTMLSingular")
                                          : QStringLiteral("StudySummaryMCDifficultTitleHTML")));
    summary.insert(QStringLiteral("memorizedCount"), counts.right);
    summary.insert(QStringLiteral("memorizedTitle"),
        lookup(counts.right == 1 ? QStringLiteral("StudySummaryMCMemorizedTitleHTMLSingular")
                                          : QStringLiteral("StudySummaryMCMemorizedTitleHTML")));
    summary.insert(QStringLiteral("masterTitleHTML"),
        LWStudyFormat(QStringLiteral("%@: %@"), { lookup(QStringLiteral("StudySummaryMCYourScore")), scoreText }));
    return summary;
}

QJsonArray LWMultipleChoiceTest::statistics(qint64 lastIndex, const LWStudyStringLookup& lookup) const
{
    const qint64 last = clampedLastIndex(lastIndex);
    qint64 longest = 0;
    for (qint64 k = 0; k <= last; ++k)
        longest = std::max(longest, m_questions.at(k)->totalSecondsStudied);
    // Times are shown relative to the longest one. The floor of 1 prevents a division by zero when
    // all times are 0.
    const double scale = longest > 1 ? double(longest) : 1.0;

    QJsonArray list;
    for (qint64 k = 0; k <= last; ++k) {
        const LWCMultipleChoiceQuestion& question = *m_questions.at(k);
        const std::optional<QString> plain
            = question.underlyingCard ? question.underlyingCard->plainTextTopOrBottom() : std::nullopt;
        // The name is plain text shown inside HTML: decoded references such as "&lt;" must stay text.
        const QString name = plain && !plain->isEmpty() ? pmStringByEscapingHTML(*plain) : QStringLiteral("Card");
        const qint64 seconds = question.totalSecondsStudied;

        QJsonObject entry;
        entry.insert(QStringLiteral("titleHTML"),
            LWStudyFormat(lookup(QStringLiteral("StudySummaryMCIndividualCardTitleFormatHTML")),
                { k + 1, name, LWStudyCardDurationText(lookup, seconds) }));
        entry.insert(QStringLiteral("subtitle"),
            lookup(question.isAnsweredCorrectly ? QStringLiteral("StudySummaryMCIndividualCardAnsweredCorrectly")
                                                         : QStringLiteral("StudySummaryMCIndividualCardAnsweredWrong")));
        // Times of 20, 10 and 0 seconds give a scale of 20 and the values 100, 50 and 0.
        entry.insert(QStringLiteral("relativeTime"), roundedHalfAwayFromZero(double(seconds) / scale * 100.0));
        entry.insert(QStringLiteral("didJustLearn"), false);
        // The split is the one sessionCounts() makes, so the entries marked difficult add up to
        // its wrong count for the same index.
        entry.insert(QStringLiteral("isDifficult"), question.isAnsweredCorrectly ? 0 : 1);
        entry.insert(QStringLiteral("didConfirmAsMemorized"), question.isAnsweredCorrectly);
        list.append(entry);
    }
    return list;
}

// Looks at the whole test, not at a range. The two conditions exclude each other, so a question
// adds at most one entry: both flags return the full test, neither returns an empty list.
LWStudyCardList LWMultipleChoiceTest::cardsToStartOver(bool difficult, bool memorized) const
{
    LWStudyCardList cards;
    for (const auto& question : m_questions)
        if ((difficult && !question->isAnsweredCorrectly) || (memorized && question->isAnsweredCorrectly))
            cards.append(question->underlyingCard);
    return cards;
}
