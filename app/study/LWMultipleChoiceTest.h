#pragma once
// LWMultipleChoiceTest: the state and arithmetic of one multiple-choice test, apart from the study page,
// the document and the clock: the questions, the page's answers, counts, the score summary, the
// per-question statistics, test sizes and the cards to start over with. The multiple-choice study
// method serves this to the page; tests drive it directly.
//
// Indexes come from page script: an index outside the test marks nothing and describes nothing, and
// the summary and statistics count the existing questions up to an index (one past the last counts as
// the last). Selections are JSON lists of whole numbers; anything else is kept as "not answered".
//
// Texts come from the lookup given (the default string table, or a test's). Main thread (one test,
// one thread).

#include "LWCMultipleChoiceQuestion.h"
#include "LWStudyTexts.h"

#include <QJsonArray>
#include <QJsonObject>

class LWMultipleChoiceTest {
public:
    // The size of the first test: 15 when there are more than 14 cards, else one question per card.
    static qint64 initialTestSize(qint64 numberOfForwardCards);
    // The entries a test can ask: the cards, twice for direction 2 (both ways).
    static qint64 numberOfQuestionsAvailable(qint64 numberOfForwardCards, qint64 studyDirection);
    // The size of a new test: at least 2, at most what is available.
    static qint64 newTestSize(qint64 wanted, qint64 available);
    // The positions of a selection text: a JSON list of whole numbers; nothing for anything else
    // (including texts beyond kMaxSelectionLength).
    static std::optional<QList<qint64>> parseSelection(const QString& selectionJSON);
    static constexpr qsizetype kMaxSelectionLength = 4096;

    const LWCMultipleChoiceQuestionList& questions() const { return m_questions; }
    void setQuestions(LWCMultipleChoiceQuestionList questions) { m_questions = std::move(questions); }

    qint64 numberOfQuestions() const { return m_questions.size(); }
    qint64 numberOfQuestionsAnswered() const;
    // The question at the index, or nothing outside the test.
    std::shared_ptr<LWCMultipleChoiceQuestion> questionAtIndex(qint64 index) const;
    // The question's JSON text, or "null" outside the test.
    QString questionJSONAtIndex(qint64 index) const;

    // Records the page's answer: the parsed selection (nothing when unreadable), the verdict and at
    // least one second. Answers the question, or nothing (and changes nothing) outside the test.
    std::shared_ptr<LWCMultipleChoiceQuestion> markQuestionAsAnswered(
        qint64 index, const QString& selectionJSON, bool wasCorrect, qint64 studiedSeconds);

    struct SessionCounts {
        qint64 right = 0;
        qint64 wrong = 0;
        bool operator==(const SessionCounts&) const = default;
    };
    // Over the questions 0 ... index: answered correctly counts right, everything else wrong.
    SessionCounts sessionCounts(qint64 lastIndex) const;

    // The summary object for the questions 0 ... lastIndex (clamped to the last question), `seconds`
    // after the method started.
    QJsonObject studySessionSummary(qint64 lastIndex, double seconds, const LWStudyStringLookup& lookup) const;
    // The per-question list for the questions 0 ... lastIndex (clamped).
    QJsonArray statistics(qint64 lastIndex, const LWStudyStringLookup& lookup) const;

    // The asked entries, in test order, of the questions answered wrongly (or not at all) when
    // `difficult`, and of those answered correctly when `memorized`.
    LWStudyCardList cardsToStartOver(bool difficult, bool memorized) const;

private:
    qint64 clampedLastIndex(qint64 lastIndex) const;

    LWCMultipleChoiceQuestionList m_questions;
};
