#include "LWCMultipleChoiceQuestion.h"

#include <QJsonArray>

namespace {

QJsonArray numbers(const QList<qint64>& list)
{
    QJsonArray array;
    for (qint64 n : list)
        array.append(n);
    return array;
}

} // namespace

QJsonObject LWCMultipleChoiceQuestion::jsonObject() const
{
    QJsonObject object;
    object.insert(QStringLiteral("question"), question);
    object.insert(QStringLiteral("answers"), answers ? QJsonValue(QJsonArray::fromStringList(*answers)) : QJsonValue());
    object.insert(QStringLiteral("answersHTML"), answersHTML ? QJsonValue(*answersHTML) : QJsonValue());
    object.insert(QStringLiteral("indexesOfCorrectAnswers"),
        indexesOfCorrectAnswers ? numbers(*indexesOfCorrectAnswers) : QJsonArray());
    object.insert(QStringLiteral("indexesOfSelectedAnswers"),
        indexesOfSelectedAnswers ? QJsonValue(numbers(*indexesOfSelectedAnswers)) : QJsonValue());
    object.insert(QStringLiteral("randomSeed"), randomSeed);
    return object;
}
