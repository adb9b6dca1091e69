/*
 * Decides whether a news item's display condition holds and which settings keys a message may
 * write. appliesToLeftOperand picks a comparison by the kinds of both operands: texts first, then
 * dates, then numbers, with the missing value last. An operation that the chosen kind does not
 * support gives false rather than trying the next kind.
 */
#include "PMMessage.h"

#include "SystemLog.h"
#include "UserDefaults.h"

#include <QRegularExpression>

bool pmMessageValueIsText(const QVariant& value)
{
    return value.typeId() == QMetaType::QString;
}

bool pmMessageValueIsDate(const QVariant& value)
{
    return value.typeId() == QMetaType::QDateTime;
}

std::optional<PMMessageCondition> PMMessageCondition::conditionWithKey(
    const std::optional<QString>& key, qint64 operation, const QVariant& rightOperand)
{
    // Only an absent key is refused; an empty string still makes a condition.
    if (!key) {
        systemLogLine(QStringLiteral("WARN: Key must not be nil"));
        return std::nullopt;
    }
    PMMessageCondition condition;
    condition.key = *key;
    condition.operation = operation;
    condition.rightOperand = rightOperand;
    return condition;
}

bool PMMessageCondition::appliesToLeftOperand(const QVariant& left, const QTimeZone& timeZone) const
{
    const QVariant& right = rightOperand;
    if (left.isValid() && pmMessageValueIsText(right) && pmMessageValueIsText(left)) {
        const QString l = left.toString();
        const QString r = right.toString();
        if (operation == PMMessageConditionEqual)
            return l == r;
        if (operation == PMMessageConditionMatchesPattern) {
            // The pattern is not anchored, so "win" matches "Windows"; a pattern for the whole
            // text needs its own ^ and $.
            const QRegularExpression pattern(r, QRegularExpression::CaseInsensitiveOption);
            if (!pattern.isValid()) {
                systemLogLine(QStringLiteral("WARNING: PMMessageCondition: Error parsing regular expression: %1")
                                  .arg(pattern.errorString()));
                return false;
            }
            return pattern.match(l).hasMatch();
        }
        return false;
    }
    if (left.isValid() && pmMessageValueIsDate(right) && pmMessageValueIsDate(left)) {
        // The left date counts as its calendar day where the user is, taken at midnight UTC.
        const QDate day = left.toDateTime().toTimeZone(timeZone).date();
        // With a zone two hours ahead of UTC, a left value of 23:30 UTC on the 5th becomes 00:00
        // UTC on the 6th. Against a right operand of exactly that instant, neither Less nor
        // Greater holds.
        const QDateTime dayStart(day, QTime(0, 0), QTimeZone::utc());
        const QDateTime r = right.toDateTime();
        if (operation == PMMessageConditionLess)
            return dayStart < r;
        if (operation == PMMessageConditionGreater)
            return dayStart > r;
        // Dates support only Less and Greater; Equal is false even for the same instant.
        return false;
    }
    // A text on the left is accepted here and converted to an integer. The reverse does not hold:
    // the text branch above needs texts on both sides, so a number on the left never reaches its
    // comparison.
    if (left.isValid() && UserDefaults::isNumber(right)
        && (UserDefaults::isNumber(left) || pmMessageValueIsText(left))) {
        const qint64 l = UserDefaults::integerFromVariant(left);
        const qint64 r = UserDefaults::integerFromVariant(right);
        if (operation == PMMessageConditionEqual)
            return l == r;
        if (operation == PMMessageConditionLess)
            return l < r;
        if (operation == PMMessageConditionGreater)
            return l > r;
        return false;
    }
    // Also reached by a present left value whose kind does not pair with the right operand; that
    // gives false for every operation, KeyAbsent included.
    return operation == PMMessageConditionKeyAbsent && !left.isValid();
}

QString PMMessageCondition::description() const
{
    QString right = QStringLiteral("(null)");
    // Dates are written in UTC, so the description does not depend on the machine's time zone.
    if (pmMessageValueIsDate(rightOperand))
        right = rightOperand.toDateTime().toUTC().toString(Qt::ISODate);
    else if (rightOperand.isValid())
        right = rightOperand.toString();
    return QStringLiteral("%1 %2 %3").arg(key).arg(operation).arg(right);
}

bool pmMessageCenterOwnsChoiceKey(const QString& key)
{
    if (!key.startsWith(kPMMessageChoiceKeyPrefix))
        return false;
    // The prefix test above guarantees that the key is long enough to slice. The bare prefix
    // leaves an empty suffix and is refused.
    const QStringView suffix = QStringView(key).sliced(kPMMessageChoiceKeyPrefix.size());
    if (suffix.isEmpty() || suffix.size() > kPMMessageChoiceKeyMaxSuffixLength)
        return false;
    for (const QChar c : suffix) {
        const char16_t u = c.unicode();
        // Explicit ASCII ranges are used because QChar::isLetter would also let accented and
        // non-Latin letters through.
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}
