#pragma once
// PMMessage and PMMessageCondition: one news item of the message centre and one of its display
// conditions, as the web service's message list describes them (PMMessageListSerializer reads and
// writes the list form).
//
// A condition compares the value that the condition input holds under `key` (the left operand) with
// its right operand. The kinds of both sides decide what can apply: texts compare exactly or by a
// case-insensitive pattern, dates by the day of the left date, numbers as integers, and a missing left
// value satisfies only KeyAbsent. So the type of a stored setting matters: the number 2 and the text
// "2" on the left do not match the same conditions.
//
// Plain values; any thread.

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <QVariant>
#include <optional>

enum PMMessageConditionOperation : qint64 {
    PMMessageConditionEqual = 0,
    PMMessageConditionLess = 1,
    PMMessageConditionGreater = 2,
    PMMessageConditionMatchesPattern = 3,
    PMMessageConditionKeyAbsent = 4,
};

class PMMessageCondition {
public:
    // A condition, or nothing (logged: "WARN: Key must not be nil") without a key.
    static std::optional<PMMessageCondition> conditionWithKey(
        const std::optional<QString>& key, qint64 operation, const QVariant& rightOperand);

    QString key;
    qint64 operation = PMMessageConditionEqual;
    // A text, a number (integer, real or Boolean), a date, or invalid when absent.
    QVariant rightOperand;

    // Whether the condition holds for `leftOperand` (invalid when the input has no value for the key).
    // Dates are taken as days in `timeZone` (the user's, unless a test pins one).
    bool appliesToLeftOperand(
        const QVariant& leftOperand, const QTimeZone& timeZone = QTimeZone::systemTimeZone()) const;

    QString description() const;
};

class PMMessage {
public:
    qint64 version = 0;
    QString identifier;
    QString subject;
    QString message;
    bool wantsInput = false;
    bool isSticky = false;
    bool isLive = false;
    std::optional<QString> iconUrl;
    std::optional<QString> defaultActionLabel;
    std::optional<QString> defaultActionUrl;
    std::optional<QString> alternateActionLabel;
    std::optional<QString> alternateActionUrl;
    QVariantList displayRules; // kept with the record; the list form neither fills nor writes it
    // Where the user's choice is stored: only a key the message centre owns (pmMessageCenterOwnsChoiceKey);
    // the list reader leaves any other key out.
    std::optional<QString> userDefaultsKey;
    QList<PMMessageCondition> conditions;
};

// The user-defaults keys a message may store the user's choice under: the message centre owns exactly
// the keys made of kPMMessageChoiceKeyPrefix and 1 to kPMMessageChoiceKeyMaxSuffixLength ASCII
// letters, digits, '.', '_' or '-' (for example "PMMChoiceSurvey2024"). Every other setting (the
// list's address, the centre's own records, the application's settings) belongs to others.
inline const QString kPMMessageChoiceKeyPrefix = QStringLiteral("PMMChoice");
inline constexpr qsizetype kPMMessageChoiceKeyMaxSuffixLength = 64;
bool pmMessageCenterOwnsChoiceKey(const QString& key);

// Kinds of values as the conditions see them.
bool pmMessageValueIsText(const QVariant& value);
bool pmMessageValueIsDate(const QVariant& value);
