#include "LWBlurredStudyMethodController.h"

LWBlurredStudyMethodController::LWBlurredStudyMethodController(const LWStudyCardList& cards, qint64 studyDirection,
    std::shared_ptr<LWCUserDocumentSettings> userDocumentSettings, LWStudyMethodEnvironment environment)
    : LWMemorizeStudyMethod(cards, studyDirection, nullptr, std::move(userDocumentSettings), std::move(environment))
{
}

std::optional<QString> LWBlurredStudyMethodController::contentHTML() const
{
    return studyPageResource(QStringLiteral("blurred-study-method"));
}

std::unique_ptr<QObject> LWBlurredStudyMethodController::makePageObject()
{
    return std::make_unique<LWBlurredStudyMethodPageObject>(weakSelf());
}

bool LWBlurredStudyMethodController::js_matchLetterByLetter() const
{
    return userDocumentSettings()
        && userDocumentSettings()->stringSettingForKey(kMatchTypeSettingKey) == QLatin1String("letter");
}

std::optional<QString> LWBlurredStudyMethodController::js_escapedIgnoredCharacters() const
{
    return userDocumentSettings() ? userDocumentSettings()->stringSettingForKey(kIgnoredCharactersSettingKey)
                                  : std::nullopt;
}

void LWBlurredStudyMethodController::js_setEscapedIgnoredCharacters(const std::optional<QString>& text)
{
    if (!text || !userDocumentSettings())
        return;
    userDocumentSettings()->setStringSetting(*text, kIgnoredCharactersSettingKey);
    if (m_didChangeSettings)
        m_didChangeSettings();
}

QVariant LWBlurredStudyMethodPageObject::matchLetterByLetter()
{
    const std::shared_ptr<LWBlurredStudyMethodController> m = method<LWBlurredStudyMethodController>();
    return m ? QVariant(m->js_matchLetterByLetter()) : QVariant();
}

QVariant LWBlurredStudyMethodPageObject::escapedIgnoredCharacters()
{
    const std::shared_ptr<LWBlurredStudyMethodController> m = method<LWBlurredStudyMethodController>();
    const std::optional<QString> text = m ? m->js_escapedIgnoredCharacters() : std::nullopt;
    return text ? QVariant(*text) : QVariant();
}

void LWBlurredStudyMethodPageObject::setEscapedIgnoredCharacters(const QJsonValue& text)
{
    if (const std::shared_ptr<LWBlurredStudyMethodController> m = method<LWBlurredStudyMethodController>())
        m->js_setEscapedIgnoredCharacters(LWAbstractStudyMethodController::pageText(text));
}
