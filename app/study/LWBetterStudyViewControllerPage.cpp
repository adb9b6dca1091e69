// The study screen as the page and the study methods see it: its page methods, its side of the study
// method delegate, and the filling of the page template.
#include "LWAbstractStudyMethodController.h"
#include "LWBetterStudyViewController.h"
#include "LWReversedStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

// --- Template -------------------------------------------------------------------------------------------

QString LWBetterStudyViewController::studyPageText(const QString& templateText,
    const LWAbstractStudyMethodController& method, bool remoteControlPaired,
    const std::function<QString(const QString&)>& localizedString)
{
    const QString type = method.studyMethodType();
    const auto currentIf = [](bool current) { return current ? QStringLiteral("current") : QString(); };
    QString text = templateText;
    text.replace(QStringLiteral("@@BODYCLASS@@"), method.bodyCSSClassName());
    // A missing resource gives an empty content, never a failed page.
    text.replace(QStringLiteral("@@CONTENT@@"), method.contentHTML().value_or(QString()));
    text.replace(QStringLiteral("@@MEMORIZE@@"), currentIf(type == QLatin1String("memorize")));
    text.replace(QStringLiteral("@@TEST@@"), currentIf(type == QLatin1String("multiplechoice")));
    text.replace(QStringLiteral("@@TYPE@@"), currentIf(type == QLatin1String("blurred")));
    // The page's script reads the ready script from an attribute (inline script is refused), so it
    // goes in as attribute text.
    text.replace(QStringLiteral("@@DOCUMENT_READY@@"), method.documentReadyJavaScript().toHtmlEscaped());
    text.replace(QStringLiteral("@@RC_CLASS@@"), remoteControlPaired ? QStringLiteral("connected") : QString());
    const QString title = localizedString ? localizedString(remoteControlPaired
                                                    ? QStringLiteral("RemoteControlPairedButtonTitle")
                                                    : QStringLiteral("RemoteControlDefaultButtonTitle"))
                                          : QString();
    text.replace(QStringLiteral("@@RC_TITLE@@"), title.toHtmlEscaped());
    return text;
}

// --- LWStudyMethodDelegate ------------------------------------------------------------------------------

void LWBetterStudyViewController::studyMethodDidRateCard(
    LWAbstractStudyMethodController*, const std::shared_ptr<LWStudyCard>& card)
{
    if (!card)
        return;
    PMLOG_DEBUG(QStringLiteral("Did rate card: %1/%2").arg(card->primaryKey()).arg(card->top().value_or(QString())));
    if (!flashcardsDocument())
        return;
    // The rating is on the card: the document is marked changed at once, so that autosave and a
    // closing window keep it. Recounting the deck's progress walks every card, which a big deck
    // feels on every key; it runs shortly after, once for the ratings that came meanwhile.
    flashcardsDocument()->updateChangeCount(DocumentChangeType::ChangeDone);
    m_ratedCardsToReport.append(card);
    if (!m_ratingReportTimer.isActive())
        m_ratingReportTimer.start();
}

void LWBetterStudyViewController::reportRatedCards()
{
    m_ratingReportTimer.stop();
    const LWCardList cards = std::exchange(m_ratedCardsToReport, {});
    if (!cards.isEmpty() && flashcardsDocument())
        flashcardsDocument()->didUpdateStudyStatsForMultipleCards_recordChange(cards);
}

namespace {

// Depth first, with the titles of the topics around the current card on `path`.
bool findPath(const LWCardList& cards, const LWCard* target, QStringList& path)
{
    for (const std::shared_ptr<LWCard>& card : cards) {
        if (!card)
            continue;
        if (card.get() == target)
            return true;
        if (const auto* topic = dynamic_cast<const LWTopicCard*>(card.get())) {
            path.append(topic->title().value_or(QString()));
            if (findPath(*topic->cards(), target, path))
                return true;
            path.removeLast();
        }
    }
    return false;
}

} // namespace

std::optional<QStringList> LWBetterStudyViewController::titlesOfParentTopicCardsForCard(
    const std::shared_ptr<LWStudyCard>& card)
{
    if (!card || !deck())
        return std::nullopt;
    const LWCard* target = card.get();
    if (const auto* proxy = dynamic_cast<const LWReversedStudyCard*>(target))
        target = proxy->originalCard().get();
    QStringList path;
    if (!findPath(deck()->cards(), target, path))
        return std::nullopt;
    return path;
}

void LWBetterStudyViewController::studyMethodStartOverWithCards(
    LWAbstractStudyMethodController* method, const LWStudyCardList& cards)
{
    const QString type = typeForStudyMethod(method);
    LWCardList list;
    for (const std::shared_ptr<LWStudyCard>& card : cards)
        list.append(card);
    setSessionCards(list, type);
}

void LWBetterStudyViewController::studyMethodDidChangePreferredStudyDirection(
    LWAbstractStudyMethodController*, qint64 direction)
{
    if (deck() && flashcardsDocument() && deck()->preferredStudyDirection() != direction)
        flashcardsDocument()->updatePreferredStudyDirection(direction);
}

// --- Page methods ---------------------------------------------------------------------------------------

void LWBetterStudyViewController::js_log(const QString& text)
{
    PMLOG_INFO(QStringLiteral("JS: %1").arg(text));
}

void LWBetterStudyViewController::js_debug(const QString& text)
{
    PMLOG_DEBUG(QStringLiteral("JS: %1").arg(text));
}

void LWBetterStudyViewController::js_startSpeakingTopText(const QString& text)
{
    // A new try: an earlier failure's line goes (a new failure puts it back).
    m_speechStatusLine->hide();
    if (m_speech)
        m_speech->startSpeakingTopText(text);
}

void LWBetterStudyViewController::js_startSpeakingBottomText(const QString& text)
{
    m_speechStatusLine->hide();
    if (m_speech)
        m_speech->startSpeakingBottomText(text);
}

void LWBetterStudyViewController::js_stopSpeaking()
{
    if (m_speech)
        m_speech->stopSpeaking();
}

QString LWBetterStudyViewController::js_availableLanguagesForSpeech() const
{
    return m_speech ? m_speech->availableLanguagesForSpeech() : QStringLiteral("[]");
}

void LWBetterStudyViewController::js_setTextLocale(const QString& localeIdentifier, const QString& side)
{
    if (!deck())
        return;
    if (localeIdentifier == QLatin1String("more-languages")) {
        const QUrl url = m_speech ? m_speech->moreVoicesURL() : QUrl();
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            QDesktopServices::openUrl(url);
        return;
    }
    // Only languages a voice speaks are stored in the deck.
    if (!m_speech || !m_speech->isAvailableLocale(localeIdentifier)) {
        PMLOG_WARN(QStringLiteral("Unsupported speech language: %1").arg(localeIdentifier));
        return;
    }
    if (side == QLatin1String("top"))
        deck()->setTopPreferredLocaleIdentifier(localeIdentifier);
    else
        deck()->setBottomPreferredLocaleIdentifier(localeIdentifier);
    makeSpeechSupport();
    if (flashcardsDocument())
        flashcardsDocument()->didUpdatePreferredLanguages_recordChange();
}

QString LWBetterStudyViewController::js_localizedLanguageForTop() const
{
    return m_speech ? m_speech->localizedLanguageForTopVoice() : QString();
}

QString LWBetterStudyViewController::js_localizedLanguageForBottom() const
{
    return m_speech ? m_speech->localizedLanguageForBottomVoice() : QString();
}

bool LWBetterStudyViewController::js_didGuessLanguageForTop() const
{
    if (!deck() || !deck()->topPreferredLocaleIdentifier())
        return true;
    return !(m_speech && m_speech->topVoiceIsOfLocale(*deck()->topPreferredLocaleIdentifier()));
}

bool LWBetterStudyViewController::js_didGuessLanguageForBottom() const
{
    if (!deck() || !deck()->bottomPreferredLocaleIdentifier())
        return true;
    return !(m_speech && m_speech->bottomVoiceIsOfLocale(*deck()->bottomPreferredLocaleIdentifier()));
}


// The four "ForUserDefaultsKey" methods read and write the deck's per-document settings. Card HTML
// shares the page, so writes are limited to the study settings the page owns.

bool LWBetterStudyViewController::js_boolForUserDefaultsKey(const QString& key) const
{
    return flashcardsDocument() && flashcardsDocument()->userDocumentSettings()
        && flashcardsDocument()->userDocumentSettings()->boolSettingForKey(key);
}

void LWBetterStudyViewController::js_setBool(bool value, const QString& key)
{
    if (!flashcardsDocument() || !flashcardsDocument()->userDocumentSettings())
        return;
    if (!pageWritableSettingKeys().contains(key)) {
        PMLOG_WARN(QStringLiteral("The study page may not change the setting %1.").arg(key));
        return;
    }
    flashcardsDocument()->userDocumentSettings()->setBoolSetting(value, key);
    flashcardsDocument()->didUpdateUserDocumentSettings_recordChange();
}

std::optional<QString> LWBetterStudyViewController::js_stringForUserDefaultsKey(const QString& key) const
{
    if (!flashcardsDocument() || !flashcardsDocument()->userDocumentSettings())
        return std::nullopt;
    return flashcardsDocument()->userDocumentSettings()->stringSettingForKey(key);
}

void LWBetterStudyViewController::js_setString(const std::optional<QString>& value, const std::optional<QString>& key)
{
    if (!value || !key || !flashcardsDocument() || !flashcardsDocument()->userDocumentSettings())
        return;
    if (!pageWritableSettingKeys().contains(*key)) {
        PMLOG_WARN(QStringLiteral("The study page may not change the setting %1.").arg(*key));
        return;
    }
    flashcardsDocument()->userDocumentSettings()->setStringSetting(*value, *key);
    flashcardsDocument()->didUpdateUserDocumentSettings_recordChange();
}

bool LWBetterStudyViewController::js_shouldHideDistractions() const
{
    return js_boolForUserDefaultsKey(QStringLiteral("LWStudyHideDistractions"));
}

void LWBetterStudyViewController::js_setShouldHideDistractions(bool hide)
{
    // Stored without marking the document changed: it is saved with the next change.
    if (flashcardsDocument() && flashcardsDocument()->userDocumentSettings())
        flashcardsDocument()->userDocumentSettings()->setBoolSetting(hide, QStringLiteral("LWStudyHideDistractions"));
}

void LWBetterStudyViewController::js_didShowSessionSummary()
{
    m_isShowingSessionSummary = true;
    setSecondaryIcon(false);
    refreshActionStates();
}
