#pragma once
// LWMultipleChoiceStudyMethod: studying by a test of multiple-choice questions. The method holds one
// test (LWMultipleChoiceTest), serves its questions to the study page as JSON, records each answer the
// page reports as a rating of the asked card (right 1, wrong 2; a reversed proxy rates its card's
// reverse statistics) and tells the delegate, which marks the document changed. The summary scores the
// test; a new test replaces the questions (drawn from the session's cards, both as questions and as
// wrong answers); starting over hands the missed and/or known cards back to the study screen.
//
// The first test has 15 questions (fewer with fewer cards); its wrong answers come from the cards the
// screen was first given on this card set, so a narrowed start-over still offers varied choices.
//
// No speaking and no card list (the three capability flags stay off). Ownership and threads: see
// LWAbstractStudyMethodController.

#include "LWAbstractStudyMethodController.h"
#include "LWMultipleChoiceTest.h"

#include <QDateTime>

class LWMultipleChoiceStudyMethod : public LWAbstractStudyMethodController {
public:
    LWMultipleChoiceStudyMethod(const LWStudyCardList& cardsForQuestions, const LWStudyCardList& cardsForWrongAnswers,
        qint64 studyDirection, std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
        LWStudyMethodEnvironment environment = LWStudyMethodEnvironment::standard());

    const LWMultipleChoiceTest& test() const { return m_test; }
    const LWCMultipleChoiceQuestionList& questions() const { return m_test.questions(); }
    const QDateTime& startTime() const { return m_startTime; }

    std::optional<QString> contentHTML() const override;
    QString bodyCSSClassName() const override { return QStringLiteral("multiple-choice"); }
    QString documentReadyJavaScript() const override
    {
        return QStringLiteral("window.MultipleChoiceStudyMethod.setup()");
    }
    QString studyMethodType() const override { return QStringLiteral("multiplechoice"); }
    std::unique_ptr<QObject> makePageObject() override;

    // --- Page methods. An index that is missing (the page sent no usable number) or outside the test
    // names no question.
    QString js_questionAtIndex(std::optional<qint64> index) const;
    qint64 js_numberOfQuestions() const { return m_test.numberOfQuestions(); }
    qint64 js_totalNumberOfQuestionsAvailable() const;
    qint64 js_totalNumberOfQuestionsAvailableBasedOnStudyDirection(const QString& direction) const;
    qint64 js_numberOfQuestionsAnswered() const { return m_test.numberOfQuestionsAnswered(); }
    void js_markQuestionAsAnsweredAtIndex(
        std::optional<qint64> index, const QString& selectedAnswers, bool wasCorrect, qint64 studiedSeconds);
    void js_makeNewTestWithNumberOfCards(qint64 numberOfCards, const QString& studyDirection);
    QString js_studySessionSummaryEndingWithCardAtIndex(std::optional<qint64> index) const;
    QString js_statisticsUntilCardAtIndex(std::optional<qint64> index) const;
    void js_startOverWithJustLearnedCards(bool justLearned, bool difficult, bool stillMemorized);

private:
    LWMultipleChoiceTest m_test;
    QDateTime m_startTime;
};

// The page object of the multiple-choice method: the page names of its js_ members.
class LWMultipleChoiceStudyMethodPageObject : public LWAbstractStudyMethodPageObject {
    Q_OBJECT
public:
    using LWAbstractStudyMethodPageObject::LWAbstractStudyMethodPageObject;

public slots:
    QVariant questionAtIndex(const QJsonValue& index);
    QVariant numberOfQuestions();
    QVariant totalNumberOfQuestionsAvailable();
    QVariant totalNumberOfQuestionsAvailableBasedOnStudyDirection(const QJsonValue& direction);
    QVariant numberOfQuestionsAnswered();
    void markQuestionAsAnsweredAtIndexWithSelectedAnswersWasCorrectStudiedInSeconds(const QJsonValue& index,
        const QJsonValue& selectedAnswers, const QJsonValue& wasCorrect, const QJsonValue& studiedSeconds);
    void makeNewTestWithNumberOfCardsAndStudyDirection(const QJsonValue& numberOfCards, const QJsonValue& direction);
    QVariant studySessionSummaryEndingWithCardAtIndex(const QJsonValue& index);
    QVariant statisticsUntilCardAtIndex(const QJsonValue& index);
    void startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards(
        const QJsonValue& justLearned, const QJsonValue& difficult, const QJsonValue& stillMemorized);
};
