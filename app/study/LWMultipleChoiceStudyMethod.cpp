/*
 * Runs a multiple-choice test for the study page: it builds the questions, hands them out as JSON
 * text, takes the page's answers and turns them into card ratings. A page call enters a slot of
 * the page object, which converts the raw JSON values and forwards them to a js_ method; that
 * method works on the one LWMultipleChoiceTest and, for an answer, a new test or a start-over,
 * tells the delegate last. The cards, study direction, clock, random source and text lookup come
 * from the base controller, so a new test must set the direction before it counts or generates.
 */
#include "LWMultipleChoiceStudyMethod.h"

#include "LWCStudyTools.h"
#include "LWStudyMethodDelegate.h"
#include "PMLogger.h"

#include <QJsonDocument>

namespace {

// These two grades are the whole scale of a test: the page's verdict is a bool, so nothing between
// them can arise.
constexpr qint64 kRatingRight = 1;
constexpr qint64 kRatingWrong = 2;

QString compact(const QJsonArray& array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

// The environment argument is moved into the base class, so afterwards it is read through
// this->environment(); the bare name would still mean the moved-from parameter. The base is built
// before m_startTime, which is why the clock can already be asked there.
LWMultipleChoiceStudyMethod::LWMultipleChoiceStudyMethod(const LWStudyCardList& cardsForQuestions,
    const LWStudyCardList& cardsForWrongAnswers, qint64 studyDirection,
    std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings, LWStudyMethodEnvironment environment)
    : LWAbstractStudyMethodController(
        cardsForQuestions, studyDirection, std::move(userDocumentSettings), std::move(environment))
    , m_startTime(this->environment().now())
{
    const LWStudyCardList& cards = normalDirectionOriginalCards();
    // The size asked for counts cards, not directions: 10 cards give 10 even for direction 2,
    // where 20 entries are available, and 40 cards give 15.
    m_test.setQuestions(LWCStudyTools::generate(LWMultipleChoiceTest::initialTestSize(cards.size()), cards,
        LWStudyCard::buildStudyCardListFrom(cardsForWrongAnswers, 0), studyDirection, this->environment().random));
}

std::optional<QString> LWMultipleChoiceStudyMethod::contentHTML() const
{
    return studyPageResource(QStringLiteral("multiple-choice-method"));
}

// The page object gets only a weak reference and so does not keep the method alive.
// weak_from_this() is empty until a shared_ptr owns this object, so this cannot be called from the
// constructor.
std::unique_ptr<QObject> LWMultipleChoiceStudyMethod::makePageObject()
{
    return std::make_unique<LWMultipleChoiceStudyMethodPageObject>(weak_from_this());
}

// A missing index and one outside the test both end as the text "null", which is itself valid
// JSON, so the reply can be parsed either way.
QString LWMultipleChoiceStudyMethod::js_questionAtIndex(std::optional<qint64> index) const
{
    const std::shared_ptr<LWCMultipleChoiceQuestion> question = index ? m_test.questionAtIndex(*index) : nullptr;
    if (!question)
        return QStringLiteral("null");
    // The page shows the card sides as pageHTML() gives them (filtered, with the page's attachment
    // links); the test keeps the stored ones.
    LWCMultipleChoiceQuestion shown = *question;
    // The changes go to the copy: writing through the shared pointer would run pageHTML() over its
    // own output at the next request for the same question.
    shown.question = pageHTML(shown.question);
    if (shown.answers) {
        for (QString& answer : *shown.answers)
            answer = pageHTML(answer);
    }
    if (shown.answersHTML)
        shown.answersHTML = pageHTML(*shown.answersHTML);
    return compact(shown.jsonObject());
}

qint64 LWMultipleChoiceStudyMethod::js_totalNumberOfQuestionsAvailable() const
{
    return LWMultipleChoiceTest::numberOfQuestionsAvailable(normalDirectionOriginalCards().size(), studyDirection());
}

// Converts the given direction for this count alone; the direction of the running session stays as
// it is.
qint64 LWMultipleChoiceStudyMethod::js_totalNumberOfQuestionsAvailableBasedOnStudyDirection(const QString& direction) const
{
    return LWMultipleChoiceTest::numberOfQuestionsAvailable(
        normalDirectionOriginalCards().size(), studyDirectionFromString(direction));
}

void LWMultipleChoiceStudyMethod::js_markQuestionAsAnsweredAtIndex(
    std::optional<qint64> index, const QString& selectedAnswers, bool wasCorrect, qint64 studiedSeconds)
{
    // Outside the test there is no question and no card: nothing is rated and nobody is told.
    if (!index)
        return;
    // Marking the same index again replaces the verdict, adds the time and rates the card once
    // more. The shared pointer held here keeps the question, and with it the card reference, valid
    // even if the delegate replaces the test.
    const std::shared_ptr<LWCMultipleChoiceQuestion> question
        = m_test.markQuestionAsAnswered(*index, selectedAnswers, wasCorrect, studiedSeconds);
    // A question without a card keeps its recorded answer but has nothing to rate.
    if (!question || !question->underlyingCard)
        return;
    const std::shared_ptr<LWStudyCard>& card = question->underlyingCard;
    PMLOG_DEBUG((wasCorrect ? QStringLiteral("Rated as correct: %1") : QStringLiteral("Rated as incorrect: %1"))
            .arg(card->description()));
    // The rating comes before the delegate call, so the delegate is told about a card that is
    // already rated.
    card->rate(wasCorrect ? kRatingRight : kRatingWrong);
    if (delegate())
        delegate()->studyMethodDidRateCard(this, card);
}

void LWMultipleChoiceStudyMethod::js_makeNewTestWithNumberOfCards(qint64 numberOfCards, const QString& studyDirection)
{
    // Must come first, because the available count below depends on the direction. With 10 cards
    // and 15 wanted, direction 2 allows 15 questions, while any other direction caps the test at
    // 10.
    setStudyDirectionFromString(studyDirection);
    const qint64 size = LWMultipleChoiceTest::newTestSize(numberOfCards, js_totalNumberOfQuestionsAvailable());
    const LWStudyCardList& cards = normalDirectionOriginalCards();
    // The old questions go together with their recorded answers. m_startTime is not reset, so a
    // later summary still measures from the construction of the method.
    m_test.setQuestions(LWCStudyTools::generate(size, cards, cards, this->studyDirection(), environment().random));
    if (delegate())
        delegate()->studyMethodDidChangePreferredStudyDirection(this, this->studyDirection());
}

QString LWMultipleChoiceStudyMethod::js_studySessionSummaryEndingWithCardAtIndex(std::optional<qint64> index) const
{
    // The fraction is kept, so 90500 ms gives 90.5 seconds; rounding is left to the summary.
    const double seconds = double(m_startTime.msecsTo(environment().now())) / 1000.0;
    // A missing index becomes -1, which covers no question, so the counts and the score come out
    // as 0.
    return compact(m_test.studySessionSummary(index.value_or(-1), seconds, environment().localizedString));
}

QString LWMultipleChoiceStudyMethod::js_statisticsUntilCardAtIndex(std::optional<qint64> index) const
{
    return compact(m_test.statistics(index.value_or(-1), environment().localizedString));
}

void LWMultipleChoiceStudyMethod::js_startOverWithJustLearnedCards(bool, bool difficult, bool stillMemorized)
{
    // Nothing is "just learned" in a test: the first flag has no cards.
    const LWStudyCardList cards = m_test.cardsToStartOver(difficult, stillMemorized);
    // The delegate is called even when the list is empty, as it is with both flags off.
    if (delegate())
        delegate()->studyMethodStartOverWithCards(this, cards);
}

// --- Page object ------------------------------------------------------------------------------------------

#define LW_WITH_MULTIPLE_CHOICE_METHOD(fallback)                                                                       \
    const std::shared_ptr<LWMultipleChoiceStudyMethod> m = method<LWMultipleChoiceStudyMethod>();                      \
    if (!m)                                                                                                            \
    return fallback

using Page = LWAbstractStudyMethodController;

// The macro holds a shared_ptr for the whole call, so the method cannot be destroyed while it
// runs. When the method is gone the slot returns an invalid QVariant; slots without a result just
// return.
QVariant LWMultipleChoiceStudyMethodPageObject::questionAtIndex(const QJsonValue& index)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_questionAtIndex(Page::pageIndex(index));
}

QVariant LWMultipleChoiceStudyMethodPageObject::numberOfQuestions()
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_numberOfQuestions();
}

QVariant LWMultipleChoiceStudyMethodPageObject::totalNumberOfQuestionsAvailable()
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_totalNumberOfQuestionsAvailable();
}

QVariant LWMultipleChoiceStudyMethodPageObject::totalNumberOfQuestionsAvailableBasedOnStudyDirection(
    const QJsonValue& direction)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_totalNumberOfQuestionsAvailableBasedOnStudyDirection(Page::pageText(direction).value_or(QString()));
}

QVariant LWMultipleChoiceStudyMethodPageObject::numberOfQuestionsAnswered()
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_numberOfQuestionsAnswered();
}

void LWMultipleChoiceStudyMethodPageObject::markQuestionAsAnsweredAtIndexWithSelectedAnswersWasCorrectStudiedInSeconds(
    const QJsonValue& index, const QJsonValue& selectedAnswers, const QJsonValue& wasCorrect,
    const QJsonValue& studiedSeconds)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD();
    // The index stays optional, so an unusable one arrives as missing and is not taken for
    // question 0.
    m->js_markQuestionAsAnsweredAtIndex(Page::pageIndex(index), Page::pageText(selectedAnswers).value_or(QString()),
        Page::pageBool(wasCorrect), Page::pageSeconds(studiedSeconds));
}

void LWMultipleChoiceStudyMethodPageObject::makeNewTestWithNumberOfCardsAndStudyDirection(
    const QJsonValue& numberOfCards, const QJsonValue& direction)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD();
    // A count the page sent in unusable form becomes 0, which newTestSize() raises to 2, or to the
    // number available if that is smaller.
    m->js_makeNewTestWithNumberOfCards(
        Page::pageIndex(numberOfCards).value_or(0), Page::pageText(direction).value_or(QString()));
}

// The index is zero-based and inclusive: 4 sums up the first five questions.
QVariant LWMultipleChoiceStudyMethodPageObject::studySessionSummaryEndingWithCardAtIndex(const QJsonValue& index)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_studySessionSummaryEndingWithCardAtIndex(Page::pageIndex(index));
}

QVariant LWMultipleChoiceStudyMethodPageObject::statisticsUntilCardAtIndex(const QJsonValue& index)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD(QVariant());
    return m->js_statisticsUntilCardAtIndex(Page::pageIndex(index));
}

void LWMultipleChoiceStudyMethodPageObject::startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards(
    const QJsonValue& justLearned, const QJsonValue& difficult, const QJsonValue& stillMemorized)
{
    LW_WITH_MULTIPLE_CHOICE_METHOD();
    m->js_startOverWithJustLearnedCards(
        Page::pageBool(justLearned), Page::pageBool(difficult), Page::pageBool(stillMemorized));
}
