#pragma once
// PMMessageCenter: short news items from the web service. The message list (an XML property list,
// PMMessageListSerializer) is fetched at most once per calendar day, checked, kept in the user
// defaults exactly as downloaded, and turned into the messages due now: those not yet read (or
// sticky) whose conditions hold for the condition input (the information keys of the bundle, then
// every user default over them, then kPMMessageCenterCurrentDateKey = now), never the secret keys of
// UserDefaults::secretKeys(): a condition on a client identifier sees no value.
//
// Fetching: the day's request is stamped under PMMLastChecked before it starts, whatever its outcome,
// so a failing server is asked once a day. A 200 answer whose ETag equals the stored one is cancelled
// before its body; another status keeps nothing. A list is accepted only when it came over HTTPS (or
// from a loopback address, for local stand-ins) and carries the publisher's check value: "moddate"'s
// time of day in UTC, in seconds, equals checkValueForList (the CRC-32 of the list's canonical XML
// without "moddate", modulo 86400). That value is no more than a guard against damaged lists; the
// transport is what makes the list trustworthy, so plain http lists from elsewhere are never fetched.
//
// Reading a message (didShowMessage) marks it read, stores the user's choice under the message's
// user-defaults key (only a key the centre owns, pmMessageCenterOwnsChoiceKey; others are ignored)
// and sends a tracking request (unless in debug mode) to
// <scheme>://<host>[:<port>]<list folder>/message/?id=<escaped id>&a=<action>.
//
// Every operation runs on the thread that owns the centre (the main thread in the application).
// The centre keeps a reference to `defaults`, which must outlive it.

#include "PMMessage.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimeZone>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

class PMMessageAlert;
class QNetworkAccessManager;
class QNetworkReply;
class UserDefaults;

inline const QString kPMMessageCenterMessagesKey = QStringLiteral("PMMessageCenterMessages");
inline const QString kPMMessageCenterLastCheckedKey = QStringLiteral("PMMLastChecked");
inline const QString kPMMessageCenterETagKey = QStringLiteral("PMMMessagesETag");
inline const QString kPMMessageCenterNumDaysOfUseKey = QStringLiteral("PMMNumDaysOfUse");
inline const QString kPMMessageCenterCurrentDateKey = QStringLiteral("PMMCenterCurrentDate");
inline const QString kPMMessageCenterReadMessageIdsKey = QStringLiteral("PMMReadMessageIds");

// What the centre reads from its surroundings; tests pin the clock and the time zone.
struct PMMessageCenterEnvironment {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    QTimeZone timeZone = QTimeZone::systemTimeZone();
    // The language the list is asked for (the query "?al="); empty: the bundle's first
    // preferred localization, else "en".
    QString languageCode;
    std::chrono::milliseconds transferTimeout { 60000 };
};

class PMMessageCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(int dueMessageCount READ dueMessageCount NOTIFY dueMessagesChanged)
public:
    using Environment = PMMessageCenterEnvironment;

    // `messagesUrl`: the address of the list (a setting of the application).
    PMMessageCenter(
        const QString& messagesUrl, UserDefaults& defaults, Environment environment = {}, QObject* parent = nullptr);
    ~PMMessageCenter() override;

    // The list address with "?al=<language>" appended as plain text.
    QString messagesUrl() const { return m_messagesUrl; }

    // Loads the stored list, then asks the server once a day (see above).
    void asyncLoadMessages();
    // Whether a list request is running.
    bool isLoading() const { return !m_connection.isNull(); }
    // Evaluates the stored list into dueMessages.
    void loadLocalMessages();

    const QList<PMMessage>& dueMessages() const { return m_dueMessages; }
    int dueMessageCount() const { return int(m_dueMessages.size()); }
    QSet<QString> readMessageIds() const { return m_readMessageIds; }

    // Records that the user closed the alert of `message` with `action` (0 for the first button,
    // 1 otherwise). Nothing for no message.
    void didShowMessage(const PMMessage* message, qint64 action);

    // The alert for `message` (not shown); null for no message.
    PMMessageAlert* alertForMessage(const PMMessage* message, QWidget* parent = nullptr);
    // Shows the first due message as a window-modal alert on `window`; nothing when none is due.
    void showNextDueMessageAsAlertInWindow(QWidget* window);
    // Keeps `object`'s property `propertyName` equal to the number of due messages from now on.
    void bindDueMessageCountToObject(QObject* object, const char* propertyName);

    // Forgets the stored list, its tag, the day's check, the days of use and the read messages.
    void debugReset();

    bool debugMode() const { return m_debugMode; }
    void setDebugMode(bool on) { m_debugMode = on; }
    bool showPreviewMessages() const { return m_showPreviewMessages; }
    void setShowPreviewMessages(bool on) { m_showPreviewMessages = on; }

    // Whether `message` is due for `input` (read state aside).
    bool messageMatches(const PMMessage& message, const QVariantMap& input) const;
    // The condition input: bundle information, then the user defaults, then the current date; no secrets.
    QVariantMap conditionInput() const;

    // The check value of a list: CRC-32 of its canonical XML without "moddate", modulo 86400; nothing
    // when the list cannot be written as a property list.
    static std::optional<qint64> checkValueForList(const QVariantMap& list);
    // `list` stamped by its publisher: "moddate" = midnight UTC of `day` plus the check value.
    static std::optional<QVariantMap> stampedList(QVariantMap list, const QDate& day);
    // Whether `list` carries a "moddate" whose UTC time of day equals its check value.
    static bool passesCheck(const QVariantMap& list);
    // The tracking address for a message read with `action`.
    static QUrl trackingUrl(const QString& messagesUrl, const QString& identifier, qint64 action);
    // Whether lists from `url` may be trusted: https, or http from a loopback address.
    static bool isTrustedListUrl(const QUrl& url);

signals:
    void dueMessagesChanged(int count);
    // A list request has ended, however (tests wait for it).
    void loadingFinished();

private:
    void debugLog(const QString& line) const;
    bool wasCheckedToday() const;
    void replyMetaDataChanged(QNetworkReply* reply);
    void replyFinished(QNetworkReply* reply);
    void acceptList(const QByteArray& data);

    QString m_messagesUrl;
    UserDefaults& m_defaults;
    Environment m_environment;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_connection;
    bool m_cancelledByUs = false;
    std::optional<QString> m_tempMessagesETag;
    QList<PMMessage> m_dueMessages;
    QSet<QString> m_readMessageIds;
    bool m_debugMode = false;
    bool m_showPreviewMessages = false;
};
