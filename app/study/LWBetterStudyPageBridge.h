#pragma once
// LWBetterStudyPageBridge: the study screen as the study page sees it, published as
// "CardsDataSourceDelegate". Its public slots are exactly the screen's page methods under their page
// names (WebViewWebExtensions: "js_setBool:ForUserDefaultsKey:" is setBoolForUserDefaultsKey); each
// converts the page's untrusted JSON arguments and calls the screen's js_ member. The page's script
// routes its console.log and console.debug to log and debug.
//
// Ownership: the screen owns the bridge and outlives it. Main thread only.

#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QStringList>

class LWBetterStudyViewController;

class LWBetterStudyPageBridge : public QObject {
    Q_OBJECT
public:
    // The native selectors the page may call; the slots carry their page names, in this order.
    static const QStringList kSelectors;

    explicit LWBetterStudyPageBridge(LWBetterStudyViewController* screen);

public slots:
    void log(const QJsonValue& text);
    void debug(const QJsonValue& text);
    QVariant zoomLevel();
    void setProgress(const QJsonValue& progress);
    void setProgressTitle(const QJsonValue& title);
    void startSpeakingTopText(const QJsonValue& text);
    void startSpeakingBottomText(const QJsonValue& text);
    void stopSpeaking();
    QVariant availableLanguagesForSpeech();
    void setTextLocaleForCardSide(const QJsonValue& localeIdentifier, const QJsonValue& side);
    QVariant localizedLanguageForTop();
    QVariant localizedLanguageForBottom();
    QVariant didGuessLanguageForTop();
    QVariant didGuessLanguageForBottom();
    void selectStudyMethod(const QJsonValue& typeWord);
    void remoteControlButtonAction();
    QVariant boolForUserDefaultsKey(const QJsonValue& key);
    void setBoolForUserDefaultsKey(const QJsonValue& value, const QJsonValue& key);
    QVariant stringForUserDefaultsKey(const QJsonValue& key);
    void setStringForUserDefaultsKey(const QJsonValue& value, const QJsonValue& key);
    QVariant shouldHideDistractions();
    void setShouldHideDistractions(const QJsonValue& hide);
    void didShowSessionSummary();
    void didBeginStudySession(const QJsonValue& number);

private:
    QPointer<LWBetterStudyViewController> m_screen;
};
