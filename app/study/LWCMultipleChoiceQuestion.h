#pragma once
// LWCMultipleChoiceQuestion: one question of a multiple-choice test. An ordinary card is asked with the
// answer sides of other cards as wrong choices (answers, one right position); a multiple-choice card,
// whose answer side carries its own choices, is handed to the page whole (answersHTML) with a seed that
// the page orders those choices by.
//
// A plain value held by std::shared_ptr in a test's list; the test changes it when the page marks it.
// Cards are compared by identity: underlyingCard is the very card or reversed proxy that was asked.

#include "LWStudyCard.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class LWCMultipleChoiceQuestion {
public:
    // The card asked about: the picked card or reversed proxy; a multiple-choice card always forward.
    std::shared_ptr<LWStudyCard> underlyingCard;
    // The card's question side, or "n/a" when it has none.
    QString question;
    // The answer sides of the choices in display order; nothing for a multiple-choice card.
    std::optional<QStringList> answers;
    // The whole answer side of a multiple-choice card; nothing otherwise.
    std::optional<QString> answersHTML;
    qint64 totalSecondsStudied = 0;
    // Positions of the right choice in `answers` (one); nothing for a multiple-choice card.
    std::optional<QList<qint64>> indexesOfCorrectAnswers;
    // The positions the page reported as chosen; nothing until answered (or when the report was unreadable).
    std::optional<QList<qint64>> indexesOfSelectedAnswers;
    bool isAnsweredCorrectly = false;
    // 1 ... 9999 for a multiple-choice card, 0 otherwise.
    qint64 randomSeed = 0;

    bool isAnswered() const { return indexesOfSelectedAnswers.has_value(); }

    // The page's form: "question", "answers" (list or null), "answersHTML" (text or null),
    // "indexesOfCorrectAnswers" (list, empty when there is none), "indexesOfSelectedAnswers" (list or
    // null), "randomSeed".
    QJsonObject jsonObject() const;
};

using LWCMultipleChoiceQuestionList = QList<std::shared_ptr<LWCMultipleChoiceQuestion>>;
