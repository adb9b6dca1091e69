/*
 * Holds what study methods share: the direction (0 question, 1 answer, 2 both), the cards in
 * normal direction, the settings and the environment. Directions are exchanged as text, and one
 * mapping serves both the static conversion and the setter. The page helpers take JSON values of
 * any type and turn an unsuitable one into an absent or neutral value instead of failing. The page
 * object refers to its method weakly and answers with an invalid QVariant once the method is gone.
 */
#include "LWAbstractStudyMethodController.h"

#include "PMLogger.h"

#include <QFile>
#include <cmath>

LWAbstractStudyMethodController::LWAbstractStudyMethodController(const LWStudyCardList& cards,
    qint64 studyDirection, std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings,
    LWStudyMethodEnvironment environment)
    : m_studyDirection(studyDirection)
    , m_userDocumentSettings(std::move(userDocumentSettings))
    // Direction 0 turns reversed proxies back into their cards and drops repeated keys.
    , m_normalDirectionOriginalCards(LWStudyCard::buildStudyCardListFrom(cards, 0))
    , m_environment(std::move(environment))
{
    Q_ASSERT_X(!cards.isEmpty(), "LWAbstractStudyMethodController", "a study method needs cards");
    // Q_ASSERT_X is compiled out of release builds; there an empty list is logged and construction
    // goes on.
    if (cards.isEmpty())
        PMLOG_ERROR(QStringLiteral("A study method was made without cards."));
}

LWAbstractStudyMethodController::~LWAbstractStudyMethodController() = default;

// Gives null for every index, so a caller must be ready to get no card.
std::shared_ptr<LWStudyCard> LWAbstractStudyMethodController::studyCardAtIndex(qint64) const
{
    return nullptr;
}

namespace {

// Unknown text gives none rather than 0, so each caller can choose: studyDirectionFromString falls
// back to 0, while the setter keeps the direction it had.
std::optional<qint64> directionForText(const QString& text)
{
    if (text == QLatin1String("question"))
        return 0;
    if (text == QLatin1String("answer"))
        return 1;
    if (text == QLatin1String("both"))
        return 2;
    PMLOG_WARN(QStringLiteral("Unsupported study direction: %1").arg(text));
    return std::nullopt;
}

} // namespace

qint64 LWAbstractStudyMethodController::studyDirectionFromString(const QString& text)
{
    return directionForText(text).value_or(0);
}

void LWAbstractStudyMethodController::setStudyDirectionFromString(const QString& text)
{
    if (const std::optional<qint64> direction = directionForText(text))
        m_studyDirection = *direction;
}

bool LWAbstractStudyMethodController::userWantsShuffledCards(const LWCUserDocumentSettings* settings)
{
    // Absent settings count as not wanting a shuffle.
    return settings && settings->boolSettingForKey(kLWCUserWantsShuffledCardsUserSettingKey);
}

QString LWAbstractStudyMethodController::js_studyDirection() const
{
    if (m_studyDirection == 2)
        return QStringLiteral("both");
    if (m_studyDirection == 1)
        return QStringLiteral("answer");
    // Any direction other than 1 and 2 also ends up here.
    return QStringLiteral("question");
}

std::optional<QString> LWAbstractStudyMethodController::studyPageResource(const QString& name)
{
    QFile file(QStringLiteral(":/web/study/%1.html").arg(name));
    if (!file.open(QIODevice::ReadOnly)) {
        PMLOG_WARN(QStringLiteral("Study page resource not found: %1").arg(file.fileName()));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

std::optional<qint64> LWAbstractStudyMethodController::pageIndex(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // Fractions are cut toward zero: 2.9 gives 2 and -0.5 gives 0.
    const double number = std::trunc(value.toDouble());
    // 2^63 itself does not fit; every double below it does.
    if (!std::isfinite(number) || number >= 9223372036854775808.0 || number < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(number);
}

qint64 LWAbstractStudyMethodController::pageSeconds(const QJsonValue& value)
{
    constexpr double kLimit = 1e9;
    if (!value.isDouble())
        return 0;
    const double number = std::trunc(value.toDouble());
    if (!std::isfinite(number))
        return 0;
    // Clamped before the cast, since casting a double beyond qint64's range is undefined. 1e12
    // becomes 1e9, whereas infinity has already become 0.
    return static_cast<qint64>(std::clamp(number, -kLimit, kLimit));
}

bool LWAbstractStudyMethodController::pageBool(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // As in JavaScript, 0 and NaN are false and other numbers true; a string, however, is
        // false here whatever it says.
        return number != 0 && !std::isnan(number);
    }
    return false;
}

std::optional<QString> LWAbstractStudyMethodController::pageText(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QVariant LWAbstractStudyMethodPageObject::studyDirection()
{
    // The locked pointer keeps the method alive until the call returns.
    const std::shared_ptr<LWAbstractStudyMethodController> method = m_method.lock();
    return method ? QVariant(method->js_studyDirection()) : QVariant();
}
