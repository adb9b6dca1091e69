#include "PMMessageCenter.h"

#include "BundleInfo.h"
#include "PMMessageAlert.h"
#include "PMMessageListSerializer.h"
#include "PMPropertyList.h"
#include "PMSecureURL.h"
#include "SystemLog.h"
#include "UserDefaults.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>
#include <zlib.h>

namespace {

QString languageCodeOrDefault(const QString& code)
{
    if (!code.isEmpty())
        return code;
    const QStringList preferred = BundleInfo::preferredLocalizations();
    return preferred.isEmpty() ? QStringLiteral("en") : preferred.first();
}

} // namespace

PMMessageCenter::PMMessageCenter(
    const QString& messagesUrl, UserDefaults& defaults, Environment environment, QObject* parent)
    : QObject(parent)
    , m_messagesUrl(messagesUrl + QStringLiteral("?al=") + languageCodeOrDefault(environment.languageCode))
    , m_defaults(defaults)
    , m_environment(std::move(environment))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_network->setTransferTimeout(int(m_environment.transferTimeout.count()));
    if (const std::optional<QVariantList> ids = m_defaults.arrayForKey(kPMMessageCenterReadMessageIdsKey)) {
        for (const QVariant& id : *ids)
            m_readMessageIds.insert(id.toString());
    }
    if (!wasCheckedToday())
        m_defaults.setInteger(
            kPMMessageCenterNumDaysOfUseKey, m_defaults.integerForKey(kPMMessageCenterNumDaysOfUseKey) + 1);
}

PMMessageCenter::~PMMessageCenter()
{
    if (m_connection) {
        m_cancelledByUs = true;
        m_connection->abort();
    }
}

void PMMessageCenter::debugLog(const QString& line) const
{
    if (m_debugMode)
        systemLogLine(line);
}

bool PMMessageCenter::wasCheckedToday() const
{
    const std::optional<QDateTime> lastChecked = m_defaults.dateForKey(kPMMessageCenterLastCheckedKey);
    if (!lastChecked)
        return false;
    return lastChecked->toTimeZone(m_environment.timeZone).date()
        == m_environment.now().toTimeZone(m_environment.timeZone).date();
}

bool PMMessageCenter::isTrustedListUrl(const QUrl& url)
{
    return pmIsSecureOrLoopbackURL(url);
}

void PMMessageCenter::asyncLoadMessages()
{
    loadLocalMessages();
    if (wasCheckedToday()) {
        debugLog(QStringLiteral("PMM: Checked already today"));
        return;
    }
    if (m_connection)
        return;
    const QUrl url(m_messagesUrl);
    if (!isTrustedListUrl(url)) {
        systemLogLine(QStringLiteral("WARNING: PMMessageCenter: messages are fetched only over https, not from %1")
                          .arg(url.toString(QUrl::RemoveQuery)));
        return;
    }
    m_defaults.setObject(kPMMessageCenterLastCheckedKey, m_environment.now());

    m_tempMessagesETag.reset();
    m_cancelledByUs = false;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = m_network->get(request);
    m_connection = reply;
    // A list larger than the reader takes is not downloaded further.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { replyMetaDataChanged(reply); });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received > PMPropertyList::kMaximumInputSize && !m_cancelledByUs) {
            m_cancelledByUs = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void PMMessageCenter::replyMetaDataChanged(QNetworkReply* reply)
{
    if (m_cancelledByUs)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A redirection is followed by the network layer; only the final answer counts.
    if (status >= 300 && status < 400)
        return;
    if (status != 200) {
        debugLog(QStringLiteral("unexpected status: %1").arg(status));
        m_cancelledByUs = true;
        reply->abort();
        return;
    }
    debugLog(QStringLiteral("status ok"));
    if (!reply->hasRawHeader("ETag")) {
        debugLog(QStringLiteral("Server response did not include ETag. Fetching list again."));
        return;
    }
    const QString tag = QString::fromLatin1(reply->rawHeader("ETag"));
    const std::optional<QString> stored = m_defaults.stringForKey(kPMMessageCenterETagKey);
    if (stored && *stored == tag) {
        debugLog(QStringLiteral("Messages not modified. Canceling request."));
        m_cancelledByUs = true;
        reply->abort();
        return;
    }
    debugLog(QStringLiteral("Messages changed (%1/%2. Downloading again.")
                 .arg(tag, stored.value_or(QStringLiteral("(null)"))));
    m_tempMessagesETag = tag;
}

void PMMessageCenter::replyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    m_connection = nullptr;
    const bool cancelled = m_cancelledByUs;
    m_cancelledByUs = false;
    if (cancelled) {
        emit loadingFinished();
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        debugLog(QStringLiteral("Failed with error: %1").arg(reply->errorString()));
        emit loadingFinished();
        return;
    }
    const QByteArray data = reply->readAll();
    debugLog(QStringLiteral("Did finish loading"));
    if (!data.isEmpty())
        acceptList(data);
    emit loadingFinished();
}

void PMMessageCenter::acceptList(const QByteArray& data)
{
    QString error;
    const std::optional<QVariant> list = PMPropertyList::read(data, &error);
    if (!list || list->typeId() != QMetaType::QVariantMap) {
        debugLog(
            QStringLiteral("Error parsing message list: %1").arg(list ? QStringLiteral("not a dictionary") : error));
        return;
    }
    debugLog(QStringLiteral("Loaded remote messages: %1 bytes").arg(data.size()));
    if (!passesCheck(list->toMap()))
        return;
    m_defaults.setObject(kPMMessageCenterMessagesKey, data);
    if (m_tempMessagesETag) {
        m_defaults.setString(kPMMessageCenterETagKey, *m_tempMessagesETag);
        debugLog(QStringLiteral("Saved new message ETag: %1").arg(*m_tempMessagesETag));
    }
    loadLocalMessages();
}

std::optional<qint64> PMMessageCenter::checkValueForList(const QVariantMap& list)
{
    QVariantMap unstamped = list;
    unstamped.remove(QStringLiteral("moddate"));
    const std::optional<QByteArray> xml = PMPropertyList::write(unstamped);
    if (!xml)
        return std::nullopt;
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(xml->constData()), uInt(xml->size()));
    return qint64(crc % 86400);
}

std::optional<QVariantMap> PMMessageCenter::stampedList(QVariantMap list, const QDate& day)
{
    const std::optional<qint64> check = checkValueForList(list);
    if (!check)
        return std::nullopt;
    list.insert(QStringLiteral("moddate"), QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(*check));
    return list;
}

bool PMMessageCenter::passesCheck(const QVariantMap& list)
{
    const QVariant stamp = list.value(QStringLiteral("moddate"));
    if (!pmMessageValueIsDate(stamp))
        return false;
    const QTime time = stamp.toDateTime().toUTC().time();
    const std::optional<qint64> check = checkValueForList(list);
    return check && qint64(time.msecsSinceStartOfDay() / 1000) == *check;
}

QVariantMap PMMessageCenter::conditionInput() const
{
    QVariantMap input = BundleInfo::dictionary();
    // Never the application's secrets: a list may test settings, not read the client identifiers.
    const QVariantMap defaults = m_defaults.dictionaryRepresentationWithoutSecrets();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        input.insert(it.key(), it.value());
    for (const QString& key : UserDefaults::secretKeys())
        input.remove(key);
    input.insert(kPMMessageCenterCurrentDateKey, m_environment.now());
    return input;
}

bool PMMessageCenter::messageMatches(const PMMessage& message, const QVariantMap& input) const
{
    if (!message.isLive && !m_showPreviewMessages)
        return false;
    for (const PMMessageCondition& condition : message.conditions) {
        if (!condition.appliesToLeftOperand(input.value(condition.key), m_environment.timeZone)) {
            debugLog(QStringLiteral("Condition failed: %1").arg(condition.description()));
            return false;
        }
    }
    return true;
}

void PMMessageCenter::loadLocalMessages()
{
    QList<PMMessage> due;
    qsizetype total = 0;
    const std::optional<QByteArray> stored = m_defaults.dataForKey(kPMMessageCenterMessagesKey);
    const std::optional<QVariant> list = stored ? PMPropertyList::read(*stored) : std::nullopt;
    if (list && list->typeId() == QMetaType::QVariantMap) {
        const QList<PMMessage> messages = PMMessageListSerializer().messagesFromDictionary(list->toMap());
        total = messages.size();
        const QVariantMap input = conditionInput();
        for (const PMMessage& message : messages) {
            if ((!m_readMessageIds.contains(message.identifier) || message.isSticky) && messageMatches(message, input))
                due.append(message);
        }
        debugLog(QStringLiteral("Due messages: %1 out of %2.").arg(due.size()).arg(total));
    }
    m_dueMessages = std::move(due);
    emit dueMessagesChanged(dueMessageCount());
}

QUrl PMMessageCenter::trackingUrl(const QString& messagesUrl, const QString& identifier, qint64 action)
{
    const QUrl list(messagesUrl);
    QString folder = list.path();
    folder.truncate(folder.lastIndexOf(QLatin1Char('/')) < 0 ? 0 : folder.lastIndexOf(QLatin1Char('/')));
    QUrl url;
    url.setScheme(list.scheme());
    url.setHost(list.host());
    url.setPort(list.port());
    url.setPath(folder + QStringLiteral("/message/"));
    url.setQuery(
        QStringLiteral("id=%1&a=%2").arg(QString::fromLatin1(identifier.toUtf8().toPercentEncoding())).arg(action),
        QUrl::StrictMode);
    return url;
}

void PMMessageCenter::didShowMessage(const PMMessage* message, qint64 action)
{
    if (!message)
        return;
    const PMMessage shown = *message; // `message` may point into dueMessages, which changes below
    m_readMessageIds.insert(shown.identifier);
    if (shown.userDefaultsKey && pmMessageCenterOwnsChoiceKey(*shown.userDefaultsKey))
        m_defaults.setInteger(*shown.userDefaultsKey, action);
    QVariantList ids;
    for (const QString& id : std::as_const(m_readMessageIds))
        ids.append(id);
    m_defaults.setObject(kPMMessageCenterReadMessageIdsKey, ids);
    const qsizetype before = m_dueMessages.size();
    m_dueMessages.removeIf([&](const PMMessage& due) { return due.identifier == shown.identifier; });
    if (m_dueMessages.size() != before)
        emit dueMessagesChanged(dueMessageCount());
    if (m_debugMode)
        return;
    QNetworkRequest request(trackingUrl(m_messagesUrl, shown.identifier, action));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

PMMessageAlert* PMMessageCenter::alertForMessage(const PMMessage* message, QWidget* parent)
{
    if (!message)
        return nullptr;
    return new PMMessageAlert(*message, parent);
}

void PMMessageCenter::showNextDueMessageAsAlertInWindow(QWidget* window)
{
    if (m_dueMessages.isEmpty())
        return;
    PMMessageAlert* alert = alertForMessage(&m_dueMessages.first(), window);
    alert->showMessageSheetModalForWindow(window, this, {});
}

void PMMessageCenter::bindDueMessageCountToObject(QObject* object, const char* propertyName)
{
    if (!object)
        return;
    const QByteArray name(propertyName);
    object->setProperty(name.constData(), dueMessageCount());
    connect(this, &PMMessageCenter::dueMessagesChanged, object,
        [object, name](int count) { object->setProperty(name.constData(), count); });
}

void PMMessageCenter::debugReset()
{
    for (const QString& key : { kPMMessageCenterETagKey, kPMMessageCenterLastCheckedKey, kPMMessageCenterMessagesKey,
             kPMMessageCenterNumDaysOfUseKey, kPMMessageCenterReadMessageIdsKey })
        m_defaults.removeObjectForKey(key);
    m_readMessageIds.clear();
}
