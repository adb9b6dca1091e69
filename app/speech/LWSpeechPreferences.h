#pragma once
// LWSpeechPreferences: the user's speech choices, application-wide: a preferred voice per locale
// identifier ("LWPreferredVoices", a map from the voice's locale identifier to its voice identifier;
// no registered default, a missing key means no preferences) and the speaking rate in percent of each
// voice's normal rate ("LWPreferredSpeakingRate", 100 when not set).
//
// They reach speech code as a value (fromUserDefaults); the preferred-voices sheet stores them with
// save and then tells every speech user through LWSpeechNotifications::preferredVoicesDidChange
// ("LWPreferredVoicesDidChange"), on which owners replace their LWSpeechSupport. Main thread.

#include <QMap>
#include <QObject>
#include <QString>

class UserDefaults;

struct LWSpeechPreferences {
    static inline const QString kPreferredVoicesKey = QStringLiteral("LWPreferredVoices");
    static inline const QString kPreferredSpeakingRateKey = QStringLiteral("LWPreferredSpeakingRate");
    static constexpr double kDefaultSpeakingRate = 100.0;

    QMap<QString, QString> preferredVoices;
    double speakingRate = kDefaultSpeakingRate;

    // Entries of the stored map that are not texts are skipped; a rate that is not a finite number is 100.
    static LWSpeechPreferences fromUserDefaults(const UserDefaults& defaults);
    // Replaces both stored values.
    void save(UserDefaults& defaults) const;
};

class LWSpeechNotifications : public QObject {
    Q_OBJECT
public:
    static LWSpeechNotifications& sharedInstance();

signals:
    // "LWPreferredVoicesDidChange": the stored preferences changed.
    void preferredVoicesDidChange();
};
