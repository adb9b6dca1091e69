#include "LWCStudyTools.h"

#include "LWHtmlToPlainTextValueTransformer.h"
#include "LWReversedStudyCard.h"
#include "LWStudyMethodEnvironment.h"
#include "PMArrayAdditions.h"

#include <QHash>
#include <random>

namespace {

constexpr qint64 kPoolOffset = 100;
const QString kNotAvailable = QStringLiteral("n/a");

// What a side looks like to the learner, for telling choices apart: its plain text, or its HTML when it
// shows no text (a picture); nothing for a missing side, which equals nothing.
std::optional<QString> shownLook(const std::optional<QString>& side)
{
    if (!side)
        return std::nullopt;
    const std::optional<QString> text
        = LWHtmlToPlainTextValueTransformer::valueTransformerForCurrentThread().transformedValue(*side);
    if (text && !text->isEmpty())
        return QStringLiteral("t") + *text;
    return QStringLiteral("h") + *side;
}

// The shown side of forward cards for one generation, each computed once.
class ShownSides {
public:
    explicit ShownSides(bool questionSides) : m_questionSides(questionSides) { }

    const std::optional<QString>& of(const std::shared_ptr<LWStudyCard>& card)
    {
        auto found = m_looks.find(card.get());
        if (found == m_looks.end())
            found = m_looks.insert(card.get(), shownLook(m_questionSides ? card->top() : card->bottom()));
        return *found;
    }

    bool same(const std::shared_ptr<LWStudyCard>& a, const std::shared_ptr<LWStudyCard>& b)
    {
        const std::optional<QString>& lookA = of(a);
        const std::optional<QString>& lookB = of(b);
        return lookA && lookB && *lookA == *lookB;
    }

private:
    bool m_questionSides;
    QHash<const LWStudyCard*, std::optional<QString>> m_looks;
};

std::shared_ptr<LWCMultipleChoiceQuestion> questionFromMultipleChoiceCard(
    const std::shared_ptr<LWStudyCard>& card, const std::function<quint32()>& random)
{
    auto question = std::make_shared<LWCMultipleChoiceQuestion>();
    question->underlyingCard = card;
    question->question = card->top().value_or(kNotAvailable);
    question->answersHTML = card->bottom();
    LWStudyRandomBits bits(random);
    std::uniform_int_distribution<qint64> seed(1, LWCStudyTools::kMaximumRandomSeed);
    question->randomSeed = seed(bits);
    return question;
}

bool containsQuestionForCard(const LWCMultipleChoiceQuestionList& questions, const std::shared_ptr<LWStudyCard>& card)
{
    for (const auto& question : questions)
        if (question->underlyingCard == card)
            return true;
    return false;
}

} // namespace

bool LWCStudyTools::_studyCardContainsMultipleChoiceAnswers(const LWStudyCard& card)
{
    const std::optional<QString> bottom = card.bottom();
    return bottom && bottom->contains(kLWMultipleChoiceCardMarker);
}

LWStudyCardList LWCStudyTools::pick(
    qint64 n, const LWStudyCardList& cards, qint64 studyDirection, const std::function<quint32()>& random)
{
    if (n < 1 || studyDirection < 0 || studyDirection > 2)
        return {};
    QList<qint64> pool;
    pool.reserve(cards.size() * (studyDirection == 2 ? 2 : 1));
    for (qsizetype i = 0; i < cards.size(); ++i) {
        if (!cards.at(i))
            continue;
        if (studyDirection != 1)
            pool.append(i + kPoolOffset);
        if (studyDirection != 0)
            pool.append(-(i + kPoolOffset));
    }
    LWStudyRandomBits bits(random);
    const QList<qint64> drawn = pmSubarrayWith(pool, n, PMRejectBlock<qint64> {}, bits);
    LWStudyCardList picked;
    picked.reserve(drawn.size());
    for (qint64 number : drawn) {
        const std::shared_ptr<LWStudyCard>& card = cards.at(qAbs(number) - kPoolOffset);
        if (number < 0)
            picked.append(std::make_shared<LWReversedStudyCard>(card));
        else
            picked.append(card);
    }
    return picked;
}

LWCMultipleChoiceQuestionList LWCStudyTools::generate(qint64 n, const LWStudyCardList& cards,
    const LWStudyCardList& cardsForWrongAnswers, qint64 studyDirection, const std::function<quint32()>& random)
{
    ShownSides answerSides(false);
    ShownSides questionSides(true);
    LWCMultipleChoiceQuestionList questions;
    for (const std::shared_ptr<LWStudyCard>& asked : pick(n, cards, studyDirection, random)) {
        const auto proxy = std::dynamic_pointer_cast<LWReversedStudyCard>(asked);
        const std::shared_ptr<LWStudyCard> card = proxy ? proxy->originalCard() : asked;

        if (_studyCardContainsMultipleChoiceAnswers(*card)) {
            if (!containsQuestionForCard(questions, card))
                questions.append(questionFromMultipleChoiceCard(card, random));
            continue;
        }

        ShownSides& shown = proxy ? questionSides : answerSides;
        const PMRejectBlock<std::shared_ptr<LWStudyCard>> refuse
            = [&](const std::shared_ptr<LWStudyCard>& candidate, const LWStudyCardList& chosen) {
                  if (candidate == card)
                      return true;
                  for (const auto& other : chosen)
                      if (shown.same(candidate, other))
                          return true;
                  return shown.same(candidate, card) || _studyCardContainsMultipleChoiceAnswers(*candidate);
              };
        LWStudyRandomBits bits(random);
        LWStudyCardList choices = pmSubarrayWith(cardsForWrongAnswers, kMaximumNumberOfWrongAnswers, refuse, bits);
        if (proxy)
            for (auto& wrong : choices)
                wrong = std::make_shared<LWReversedStudyCard>(wrong);
        choices.append(asked);
        pmShuffle(choices, bits);

        auto question = std::make_shared<LWCMultipleChoiceQuestion>();
        question->underlyingCard = asked;
        question->question = asked->top().value_or(kNotAvailable);
        QStringList answers;
        for (const auto& choice : choices)
            answers.append(choice->bottom().value_or(kNotAvailable));
        question->answers = answers;
        question->indexesOfCorrectAnswers = QList<qint64> { qint64(choices.indexOf(asked)) };
        questions.append(question);
    }
    return questions;
}
