/*
 * Carries calls from the study page to the study screen. A slot takes the page's raw JSON, turns
 * it into typed values with the argument helpers of LWAbstractStudyMethodController and calls the
 * screen's js_ member, provided the screen pointer is still set. Where an answer is due and there
 * is no screen, the page gets a neutral default instead. The bridge keeps no state besides that
 * pointer, so it asks for no order of calls; rules about sessions are applied by the screen.
 */
#include "LWBetterStudyPageBridge.h"

#include "LWAbstractStudyMethodController.h"
#include "LWBetterStudyViewController.h"

namespace {

// Page texts: JSON strings only; anything else is no text.
std::optional<QString> text(const QJsonValue& value)
{
    return LWAbstractStudyMethodController::pageText(value);
}

} // namespace

// Add or remove a slot and its selector together, since the header promises the same members in
// the same order.
const QStringList LWBetterStudyPageBridge::kSelectors = {
    QStringLiteral("js_log:"),
    QStringLiteral("js_debug:"),
    QStringLiteral("js_zoomLevel"),
    QStringLiteral("js_setProgress:"),
    QStringLiteral("js_setProgressTitle:"),
    QStringLiteral("js_startSpeakingTopText:"),
    QStringLiteral("js_startSpeakingBottomText:"),
    QStringLiteral("js_stopSpeaking"),
    QStringLiteral("js_availableLanguagesForSpeech"),
    QStringLiteral("js_setTextLocale:ForCardSide:"),
    QStringLiteral("js_localizedLanguageForTop"),
    QStringLiteral("js_localizedLanguageForBottom"),
    QStringLiteral("js_didGuessLanguageForTop"),
    QStringLiteral("js_didGuessLanguageForBottom"),
    QStringLiteral("js_selectStudyMethod:"),
    QStringLiteral("js_remoteControlButtonAction"),
    QStringLiteral("js_boolForUserDefaultsKey:"),
    QStringLiteral("js_setBool:ForUserDefaultsKey:"),
    QStringLiteral("js_stringForUserDefaultsKey:"),
    QStringLiteral("js_setString:ForUserDefaultsKey:"),
    QStringLiteral("js_shouldHideDistractions"),
    QStringLiteral("js_setShouldHideDistractions:"),
    QStringLiteral("js_didShowSessionSummary"),
    QStringLiteral("js_didBeginStudySession:"),
};

LWBetterStudyPageBridge::LWBetterStudyPageBridge(LWBetterStudyViewController* screen)
    : m_screen(screen)
{
}

void LWBetterStudyPageBridge::log(const QJsonValue& value)
{
    // A string passes as it is and other kinds go through QVariant, so the number 3 is logged as
    // "3", while an object has no text form and gives an empty line.
    if (m_screen)
        m_screen->js_log(value.isString() ? value.toString() : value.toVariant().toString());
}

void LWBetterStudyPageBridge::debug(const QJsonValue& value)
{
    if (m_screen)
        m_screen->js_debug(value.isString() ? value.toString() : value.toVariant().toString());
}

QVariant LWBetterStudyPageBridge::zoomLevel()
{
    return m_screen ? QVariant(m_screen->js_zoomLevel()) : QVariant(1.0);
}

void LWBetterStudyPageBridge::setProgress(const QJsonValue& progress)
{
    if (m_screen && progress.isDouble())
        m_screen->js_setProgress(progress.toDouble());
}

void LWBetterStudyPageBridge::setProgressTitle(const QJsonValue&) { }

void LWBetterStudyPageBridge::startSpeakingTopText(const QJsonValue& value)
{
    // An argument that is no text still reaches the screen, as a null string; the request is not
    // dropped here.
    if (m_screen)
        m_screen->js_startSpeakingTopText(text(value).value_or(QString()));
}

void LWBetterStudyPageBridge::startSpeakingBottomText(const QJsonValue& value)
{
    if (m_screen)
        m_screen->js_startSpeakingBottomText(text(value).value_or(QString()));
}

void LWBetterStudyPageBridge::stopSpeaking()
{
    if (m_screen)
        m_screen->js_stopSpeaking();
}

QVariant LWBetterStudyPageBridge::availableLanguagesForSpeech()
{
    return m_screen ? m_screen->js_availableLanguagesForSpeech() : QStringLiteral("[]");
}

void LWBetterStudyPageBridge::setTextLocaleForCardSide(const QJsonValue& localeIdentifier, const QJsonValue& side)
{
    const std::optional<QString> identifier = text(localeIdentifier);
    // Without an identifier the call is dropped, but a missing side is passed on as empty text for
    // the screen to judge.
    if (m_screen && identifier)
        m_screen->js_setTextLocale(*identifier, text(side).value_or(QString()));
}

QVariant LWBetterStudyPageBridge::localizedLanguageForTop()
{
    return m_screen ? m_screen->js_localizedLanguageForTop() : QString();
}

QVariant LWBetterStudyPageBridge::localizedLanguageForBottom()
{
    return m_screen ? m_screen->js_localizedLanguageForBottom() : QString();
}

QVariant LWBetterStudyPageBridge::didGuessLanguageForTop()
{
    return m_screen && m_screen->js_didGuessLanguageForTop();
}

QVariant LWBetterStudyPageBridge::didGuessLanguageForBottom()
{
    return m_screen && m_screen->js_didGuessLanguageForBottom();
}

void LWBetterStudyPageBridge::selectStudyMethod(const QJsonValue& typeWord)
{
    const std::optional<QString> word = text(typeWord);
    if (m_screen && word)
        m_screen->js_selectStudyMethod(*word);
}

void LWBetterStudyPageBridge::remoteControlButtonAction()
{
    if (m_screen)
        m_screen->js_remoteControlButtonAction();
}

QVariant LWBetterStudyPageBridge::boolForUserDefaultsKey(const QJsonValue& key)
{
    const std::optional<QString> name = text(key);
    // A missing screen, a key that is no text and a stored false all give the same answer, so the
    // page cannot tell them apart.
    return m_screen && name && m_screen->js_boolForUserDefaultsKey(*name);
}

void LWBetterStudyPageBridge::setBoolForUserDefaultsKey(const QJsonValue& value, const QJsonValue& key)
{
    const std::optional<QString> name = text(key);
    // The key must be text, while the value may be of any kind: the number 1 stores true, the text
    // "true" stores false.
    if (m_screen && name)
        m_screen->js_setBool(LWAbstractStudyMethodController::pageBool(value), *name);
}

QVariant LWBetterStudyPageBridge::stringForUserDefaultsKey(const QJsonValue& key)
{
    const std::optional<QString> name = text(key);
    const std::optional<QString> value = m_screen && name ? m_screen->js_stringForUserDefaultsKey(*name) : std::nullopt;
    // An unset value goes back as an invalid QVariant, which keeps it distinct from a stored empty
    // text.
    return value ? QVariant(*value) : QVariant();
}

void LWBetterStudyPageBridge::setStringForUserDefaultsKey(const QJsonValue& value, const QJsonValue& key)
{
    // Value and key go on as optionals, so unlike the Boolean setter this one leaves a missing key
    // to the screen.
    if (m_screen)
        m_screen->js_setString(text(value), text(key));
}

QVariant LWBetterStudyPageBridge::shouldHideDistractions()
{
    return m_screen && m_screen->js_shouldHideDistractions();
}

void LWBetterStudyPageBridge::setShouldHideDistractions(const QJsonValue& hide)
{
    if (m_screen)
        m_screen->js_setShouldHideDistractions(LWAbstractStudyMethodController::pageBool(hide));
}

void LWBetterStudyPageBridge::didShowSessionSummary()
{
    if (m_screen)
        m_screen->js_didShowSessionSummary();
}

// The screen compares the number with its current session before it connects the page to the
// method, so a late report from an earlier session changes nothing.
void LWBetterStudyPageBridge::didBeginStudySession(const QJsonValue& number)
{
    // Session numbers are small whole numbers; anything else matches no session.
    const std::optional<qint64> session = LWAbstractStudyMethodController::pageIndex(number);
    if (m_screen && session)
        m_screen->js_didBeginStudySession(*session);
}
