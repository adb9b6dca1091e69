// The message centre against a stand-in web service on 127.0.0.1: fetching once a day, ETags, the
// list's check value, due messages and the badge they drive, and read tracking.
#include "BundleInfo.h"
#include "PMMessageAlert.h"
#include "PMMessageCenter.h"
#include "PMMessageListSerializer.h"
#include "PMPropertyList.h"
#include "UserDefaults.h"

#include <QEventLoop>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Serves one answer for the list path and records every request line.
class StandInService : public QObject {
public:
    // answer() reads these three when a request arrives, so a test sets them before it starts the
    // load.
    QByteArray status = "200 OK";
    QByteArray etag; // empty: no ETag header
    QByteArray body;
    // Appended in order of arrival, so a test can check both how many requests came and what they
    // asked for.
    QStringList requests; // "GET /path?query"

    StandInService()
    {
        // Port 0 lets the system pick a free port; listUrl() reads the chosen number back, so the
        // address can be built only after this call.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // The socket is also the context object, so the connection to the lambda goes away
                // with the socket.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString listUrl() const
    {
        return QStringLiteral("http://127.0.0.1:%1/msg/lernwick.plist").arg(m_server.serverPort());
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> words = request.split(' ');
        // The first two words of the request line are kept and the protocol version is dropped:
        // "GET /msg/lernwick.plist?al=de HTTP/1.1" is recorded as "GET /msg/lernwick.plist?al=de".
        requests << QString::fromLatin1(words.value(0) + ' ' + words.value(1));
        QByteArray head = "HTTP/1.1 " + status + "\r\nContent-Type: application/xml\r\nConnection: close\r\n";
        // Leaving the header out is a case of its own: the centre then takes the list but keeps
        // its former tag.
        if (!etag.isEmpty())
            head += "ETag: " + etag + "\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        socket->write(head + body);
        // Qt sends what is still in the write buffer before it closes; the disconnected signal
        // then deletes the socket.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
};

// The message has no conditions and is live, so it is due until it is read. Tests start from it
// and change just the attribute they are about.
PMMessage liveMessage(const QString& id)
{
    PMMessage message;
    message.identifier = id;
    message.subject = QStringLiteral("Subject ") + id;
    message.message = QStringLiteral("Text");
    message.isLive = true;
    return message;
}

// Goes the way of a real list: serialise, stamp with the check value, write as a property list. A
// tamper other than 0 moves moddate by that many seconds after stamping, so the bytes still parse
// but the check fails; 1 second is enough.
QByteArray publishedList(const QList<PMMessage>& messages, qint64 tamper = 0)
{
    QVariantMap list
        = *PMMessageCenter::stampedList(PMMessageListSerializer().serializedMessageList(messages), QDate(2020, 3, 2));
    if (tamper)
        list.insert(QStringLiteral("moddate"), list.value(QStringLiteral("moddate")).toDateTime().addSecs(tamper));
    return *PMPropertyList::write(list);
}

// Gives a test its own settings file, clock and web service. Centres made in a test body use all
// three by reference, so they must be gone before the fixture is.
class PMMessageCenterTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Its path comes from folder, which therefore has to stay declared before it.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    // Tests move the day by assigning to this. 10:00 UTC on this date is 11:00 in Berlin, so the
    // day is the same in both zones.
    QDateTime now { QDate(2020, 3, 2), QTime(10, 0), QTimeZone::utc() };
    StandInService service;

    std::unique_ptr<PMMessageCenter> makeCenter(const QString& url = QString())
    {
        PMMessageCenterEnvironment environment;
        // Reads the fixture's clock at call time, so a later change of now also reaches centres
        // that already exist.
        environment.now = [this] { return now; };
        environment.timeZone = QTimeZone("Europe/Berlin");
        // Comes back as the al=de query that the centre adds to the list address.
        environment.languageCode = QStringLiteral("de");
        environment.transferTimeout = std::chrono::milliseconds(20000);
        return std::make_unique<PMMessageCenter>(url.isEmpty() ? service.listUrl() : url, defaults, environment);
    }

    // Loads and waits until the request has ended (a request that never starts returns at once).
    void load(PMMessageCenter& center)
    {
        QEventLoop loop;
        // Connected before the load starts, so the end signal cannot be missed. The loop is
        // entered only while a request is running; otherwise nothing would be left to quit it.
        QObject::connect(&center, &PMMessageCenter::loadingFinished, &loop, &QEventLoop::quit);
        center.asyncLoadMessages();
        if (center.isLoading())
            loop.exec();
    }
};

} // namespace

TEST_F(PMMessageCenterTest, ANewListReachesTheDueMessagesAndTheBadge)
{
    // The quotation marks belong to the tag and are stored with it, as the check on the stored tag
    // shows.
    service.etag = "\"a1\"";
    service.body = publishedList({ liveMessage(QStringLiteral("one")), liveMessage(QStringLiteral("two")) });
    std::unique_ptr<PMMessageCenter> center = makeCenter();
    EXPECT_EQ(center->messagesUrl(), service.listUrl() + QStringLiteral("?al=de"));
    QObject badgeHolder;
    // The object declares no such property, so Qt keeps it as a dynamic one. It reads 0 before the
    // load, 2 after it and 1 once a message is read.
    center->bindDueMessageCountToObject(&badgeHolder, "unreadMessagesCount");
    EXPECT_EQ(badgeHolder.property("unreadMessagesCount").toInt(), 0);

    load(*center);
    ASSERT_EQ(service.requests, QStringList { QStringLiteral("GET /msg/lernwick.plist?al=de") });
    EXPECT_EQ(center->dueMessageCount(), 2);
    EXPECT_EQ(badgeHolder.property("unreadMessagesCount").toInt(), 2);
    EXPECT_EQ(defaults.stringForKey(kPMMessageCenterETagKey), QStringLiteral("\"a1\""));
    // The stored list is byte for byte what the server sent.
    EXPECT_EQ(defaults.dataForKey(kPMMessageCenterMessagesKey), service.body);
    EXPECT_EQ(defaults.integerForKey(kPMMessageCenterNumDaysOfUseKey), 1);

    // Reading a message clears it from the badge and sends the tracking request, escaped.
    PMMessage read = center->dueMessages().first();
    // The second argument is the number of the chosen button; it turns up as a=0 in the tracking
    // request.
    center->didShowMessage(&read, 0);
    EXPECT_EQ(badgeHolder.property("unreadMessagesCount").toInt(), 1);
    EXPECT_EQ(defaults.arrayForKey(kPMMessageCenterReadMessageIdsKey), QVariantList { QStringLiteral("one") });
    // Nothing is signalled here when the tracking request arrives, so a timer looks every 10 ms
    // until the service has recorded a second request, the first having been the list.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (service.requests.size() == 2)
            loop.quit();
    });
    poll.start(10);
    loop.exec();
    EXPECT_EQ(service.requests.value(1), QStringLiteral("GET /msg/message/?id=one&a=0"));

    // The same day the server is not asked again; a new centre still sees the read state.
    load(*center);
    // Built on the same settings, so what it knows comes from storage: two messages less the one
    // read leaves a count of 1. The request count stays at 2, one for the list and one for
    // tracking.
    std::unique_ptr<PMMessageCenter> again = makeCenter();
    again->loadLocalMessages();
    EXPECT_EQ(again->dueMessageCount(), 1);
    EXPECT_EQ(service.requests.size(), 2);
    // A second centre on the same day does not raise the number of days of use.
    EXPECT_EQ(defaults.integerForKey(kPMMessageCenterNumDaysOfUseKey), 1);
}

// Each row starts from the stored list "old" with the tag "old" and makes one load. The table
// shows that the stored tag moves only along with an accepted list: a 404, a failed check or an
// unreadable body leaves both as they were.
TEST_F(PMMessageCenterTest, TheServersAnswerDecidesWhatIsKept)
{
    // Both lists hold one message and differ in its identifier, so the identifier tells which list
    // is in use.
    const QByteArray stored = publishedList({ liveMessage(QStringLiteral("old")) });
    const QByteArray offered = publishedList({ liveMessage(QStringLiteral("new")) });
    const struct {
        const char* name;
        QByteArray status;
        QByteArray etag;
        QByteArray body;
        // Whether the offered bytes take the place of the stored ones.
        bool replaced;
        QString tagAfter;
    } cases[] = {
        { "same ETag: the body is not taken", "200 OK", "\"old\"", offered, false, QStringLiteral("\"old\"") },
        { "new ETag", "200 OK", "\"new\"", offered, true, QStringLiteral("\"new\"") },
        { "no ETag: the old tag stays", "200 OK", "", offered, true, QStringLiteral("\"old\"") },
        { "not found", "404 Not Found", "\"new\"", offered, false, QStringLiteral("\"old\"") },
        { "wrong check value", "200 OK", "\"new\"", publishedList({ liveMessage(QStringLiteral("new")) }, 1), false,
            QStringLiteral("\"old\"") },
        { "broken list", "200 OK", "\"new\"", offered.left(offered.size() / 2), false, QStringLiteral("\"old\"") },
        { "not a property list", "200 OK", "\"new\"", "<html>hello</html>", false, QStringLiteral("\"old\"") },
    };
    for (const auto& c : cases) {
        defaults.setObject(kPMMessageCenterMessagesKey, stored);
        defaults.setString(kPMMessageCenterETagKey, QStringLiteral("\"old\""));
        // The previous row has recorded today's check; without this removal the next load would
        // send no request.
        defaults.removeObjectForKey(kPMMessageCenterLastCheckedKey);
        service.status = c.status;
        service.etag = c.etag;
        service.body = c.body;
        // A new centre for each row keeps messages held in memory by the last one out of the
        // result.
        std::unique_ptr<PMMessageCenter> center = makeCenter();
        load(*center);
        // The check is recorded whatever the answer was, so a 404 or a broken list also uses up
        // the day's request.
        EXPECT_EQ(defaults.dateForKey(kPMMessageCenterLastCheckedKey), now) << c.name;
        EXPECT_EQ(defaults.dataForKey(kPMMessageCenterMessagesKey), c.replaced ? offered : stored) << c.name;
        EXPECT_EQ(defaults.stringForKey(kPMMessageCenterETagKey), c.tagAfter) << c.name;
        // Stops here if the list is empty, because first() below needs an element.
        ASSERT_EQ(center->dueMessageCount(), 1) << c.name;
        EXPECT_EQ(center->dueMessages().first().identifier, c.replaced ? QStringLiteral("new") : QStringLiteral("old"))
            << c.name;
    }
}

TEST_F(PMMessageCenterTest, AFailedRequestIsNotRepeatedThatDayAndUntrustedAddressesAreNotAsked)
{
    // Listening and closing again yields a port that was free a moment ago, so the connection is
    // refused at once instead of waiting for a timeout.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/msg/lernwick.plist").arg(closed.serverPort());
    closed.close();
    std::unique_ptr<PMMessageCenter> center = makeCenter(refused);
    load(*center);
    // A refused connection is recorded like an answered one; that is what keeps it from being
    // repeated the same day.
    EXPECT_EQ(defaults.dateForKey(kPMMessageCenterLastCheckedKey), now);
    EXPECT_FALSE(defaults.dataForKey(kPMMessageCenterMessagesKey));

    // The next day counts as another day of use and asks again.
    now = now.addDays(1);
    std::unique_ptr<PMMessageCenter> nextDay = makeCenter();
    // nextDay has loaded nothing yet, so creating a centre is what counts the day: 1 for the
    // first, 2 after the clock moved on.
    EXPECT_EQ(defaults.integerForKey(kPMMessageCenterNumDaysOfUseKey), 2);

    // https is accepted for the public host, plain http for the three loopback spellings. The ftp
    // row shows that a loopback host does not make up for another scheme.
    const struct {
        const char* url;
        bool trusted;
    } addresses[] = {
        { "https://www.lernwick.com/msg/lernwick.plist", true },
        { "http://www.lernwick.com/msg/lernwick.plist", false },
        { "http://127.0.0.1:8080/msg/lernwick.plist", true },
        { "http://[::1]/msg/lernwick.plist", true },
        { "http://localhost/msg/lernwick.plist", true },
        { "ftp://127.0.0.1/msg/lernwick.plist", false },
        { "file:///msg/lernwick.plist", false },
    };
    for (const auto& a : addresses)
        EXPECT_EQ(PMMessageCenter::isTrustedListUrl(QUrl(QString::fromLatin1(a.url))), a.trusted) << a.url;

    // The refused load above left a date behind. With it removed, a date found after the next call
    // could come only from that call.
    defaults.removeObjectForKey(kPMMessageCenterLastCheckedKey);
    std::unique_ptr<PMMessageCenter> plain = makeCenter(QStringLiteral("http://www.lernwick.com/msg/lernwick.plist"));
    plain->asyncLoadMessages();
    // A rejected address is turned away before the check is recorded, so it does not use up the
    // day's request.
    EXPECT_FALSE(defaults.dateForKey(kPMMessageCenterLastCheckedKey));
}

// Each message departs from a plain live one in a single respect, so a wrong result points at the
// rule concerned. The lists are compared in published order.
TEST_F(PMMessageCenterTest, DueMessagesFollowReadStateStickinessLivenessAndConditions)
{
    PMMessage read = liveMessage(QStringLiteral("read"));
    PMMessage sticky = liveMessage(QStringLiteral("sticky"));
    // Listed as read further down, yet it stays due: stickiness outweighs the read state.
    sticky.isSticky = true;
    PMMessage preview = liveMessage(QStringLiteral("preview"));
    preview.isLive = false;
    PMMessage veteran = liveMessage(QStringLiteral("veteran"));
    // Needs more than 2 days of use: fails with the 1 that the new centre counts, and holds once
    // the counter is set to 3.
    veteran.conditions << *PMMessageCondition::conditionWithKey(
        kPMMessageCenterNumDaysOfUseKey, PMMessageConditionGreater, QVariant::fromValue(qint64(2)));
    PMMessage thisVersion = liveMessage(QStringLiteral("version"));
    // The test stores nothing under this key; the condition is met from the application's bundle
    // information.
    thisVersion.conditions << *PMMessageCondition::conditionWithKey(
        QStringLiteral("CFBundleIdentifier"), PMMessageConditionEqual, BundleInfo::identifier());
    PMMessage beforeToday = liveMessage(QStringLiteral("until"));
    // Asks for a moment before 00:00 UTC today. The clock stands at 10:00, so the message is not
    // due in either round.
    beforeToday.conditions << *PMMessageCondition::conditionWithKey(kPMMessageCenterCurrentDateKey,
        PMMessageConditionLess, QDateTime(QDate(2020, 3, 2), QTime(0, 0), QTimeZone::utc()));
    // Written straight into the settings, so that loadLocalMessages() finds it without a request.
    defaults.setObject(
        kPMMessageCenterMessagesKey, publishedList({ read, sticky, preview, veteran, thisVersion, beforeToday }));
    defaults.setObject(
        kPMMessageCenterReadMessageIdsKey, QVariantList { QStringLiteral("read"), QStringLiteral("sticky") });

    const auto dueIds = [](const PMMessageCenter& center) {
        QStringList ids;
        for (const PMMessage& m : center.dueMessages())
            ids << m.identifier;
        return ids;
    };
    std::unique_ptr<PMMessageCenter> center = makeCenter();
    center->loadLocalMessages();
    EXPECT_EQ(dueIds(*center), (QStringList { QStringLiteral("sticky"), QStringLiteral("version") }));

    // Raising the counter lets "veteran" in and the preview switch lets "preview" in; the local
    // list is then loaded again to apply both.
    defaults.setInteger(kPMMessageCenterNumDaysOfUseKey, 3);
    center->setShowPreviewMessages(true);
    center->loadLocalMessages();
    EXPECT_EQ(dueIds(*center),
        (QStringList { QStringLiteral("sticky"), QStringLiteral("preview"), QStringLiteral("veteran"),
            QStringLiteral("version") }));

    center->debugReset();
    EXPECT_TRUE(center->readMessageIds().isEmpty());
    EXPECT_FALSE(defaults.dataForKey(kPMMessageCenterMessagesKey));
    // Asks for the object and not the number, which tells a removed counter from one stored as 0.
    EXPECT_FALSE(defaults.objectForKey(kPMMessageCenterNumDaysOfUseKey));
}

TEST(PMMessageCenter, TrackingAddressKeepsThePortAndEscapesTheIdentifier)
{
    const struct {
        const char* list;
        // The third row uses characters with a meaning in a query. Unescaped, the & in "a&b=c #d?"
        // would end the id early and the # would cut off the action.
        const char* id;
        qint64 action;
        const char* expected;
    } cases[] = {
        { "https://www.lernwick.com/msg/lernwick.plist?al=en", "m1", 0,
            "https://www.lernwick.com/msg/message/?id=m1&a=0" },
        { "http://127.0.0.1:8080/msg/lernwick.plist?al=en", "m1", 1, "http://127.0.0.1:8080/msg/message/?id=m1&a=1" },
        { "https://lernwick.com/lernwick.plist?al=en", "a&b=c #d?", 1,
            "https://lernwick.com/message/?id=a%26b%3Dc%20%23d%3F&a=1" },
    };
    // The fully encoded form is compared, because other forms may show escapes such as %20
    // decoded.
    for (const auto& c : cases)
        EXPECT_EQ(PMMessageCenter::trackingUrl(QString::fromLatin1(c.list), QString::fromUtf8(c.id), c.action)
                      .toString(QUrl::FullyEncoded),
            QString::fromLatin1(c.expected))
            << c.list;
}

TEST(PMMessageCenter, TheCheckValueFollowsEveryByteOfTheList)
{
    const QVariantMap list = PMMessageListSerializer().serializedMessageList({ liveMessage(QStringLiteral("x")) });
    // An empty result would mean that no stamp could be made, so the test stops before it is
    // dereferenced.
    const std::optional<QVariantMap> stamped = PMMessageCenter::stampedList(list, QDate(2020, 1, 1));
    ASSERT_TRUE(stamped);
    EXPECT_TRUE(PMMessageCenter::passesCheck(*stamped));
    // A list without moddate fails instead of passing as unchecked.
    QVariantMap unstamped = *stamped;
    unstamped.remove(QStringLiteral("moddate"));
    EXPECT_FALSE(PMMessageCenter::passesCheck(unstamped));
    QVariantMap changed = *stamped;
    // Changed after stamping while moddate stays as it was, so the two no longer agree.
    changed.insert(QStringLiteral("v"), QVariant::fromValue(qint64(2)));
    EXPECT_FALSE(PMMessageCenter::passesCheck(changed));
}

// Response 1000 stands for the first button and 1001 for the second; another code, such as 0,
// yields no address. A button without an address is valid and simply closes the alert.
TEST(PMMessageAlert, ButtonsAddressesAndActions)
{
    PMMessage plain = liveMessage(QStringLiteral("p"));
    PMMessage asking = liveMessage(QStringLiteral("a"));
    asking.wantsInput = true;
    asking.defaultActionLabel = QStringLiteral("Send");
    asking.defaultActionUrl = QStringLiteral("https://lernwick.com/answer?x=1");
    asking.alternateActionLabel = QStringLiteral("Later");
    // A copy that differs in having no query, so the input must be joined with ? here and with &
    // in the original.
    PMMessage noQuery = asking;
    noQuery.defaultActionUrl = QStringLiteral("https://lernwick.com/answer");
    // One message for each button's refused scheme: file on the first, the application's own on
    // the second.
    PMMessage hostile = liveMessage(QStringLiteral("h"));
    hostile.defaultActionUrl = QStringLiteral("file:///etc/passwd");
    hostile.alternateActionUrl = QStringLiteral("lernwick://settings?LWDebug=1");
    PMMessage mail = liveMessage(QStringLiteral("m"));
    mail.defaultActionUrl = QStringLiteral("mailto:someone@example.org");
    mail.alternateActionUrl = QStringLiteral("not a url at all");

    // Holds a blank and an &. Unescaped, the & would split the answer in two and "c" would become
    // a parameter of its own.
    const QString input = QStringLiteral("a b&c");
    const struct {
        const char* name;
        const PMMessage& message;
        int response;
        std::optional<QString> url;
    } cases[] = {
        { "no URLs: first button opens nothing", plain, 1000, std::nullopt },
        { "input appended, escaped", asking, 1000, QStringLiteral("https://lernwick.com/answer?x=1&input=a%20b%26c") },
        { "input starts a query", noQuery, 1000, QStringLiteral("https://lernwick.com/answer?input=a%20b%26c") },
        { "second button without URL", asking, 1001, std::nullopt },
        { "other codes open nothing", asking, 0, std::nullopt },
        { "file: is never opened", hostile, 1000, std::nullopt },
        { "the application's own commands are never opened", hostile, 1001, std::nullopt },
        { "mailto is opened", mail, 1000, QStringLiteral("mailto:someone@example.org") },
        { "an invalid URL opens nothing", mail, 1001, std::nullopt },
    };
    for (const auto& c : cases) {
        // The same input goes to every row, yet the mail address comes out unchanged, as that
        // message does not ask for input.
        const std::optional<QUrl> url = PMMessageAlert::actionUrlForResponse(c.message, c.response, input);
        EXPECT_EQ(url ? std::optional<QString>(url->toString(QUrl::FullyEncoded)) : std::nullopt, c.url) << c.name;
    }

    PMMessageAlert plainAlert(plain);
    // A message without labels still gets one button, so the alert can be closed.
    EXPECT_EQ(plainAlert.buttonTitles(), QStringList { QStringLiteral("OK") });
    EXPECT_FALSE(plainAlert.inputField());
    PMMessageAlert askingAlert(asking);
    // The default action comes first, in line with response codes 1000 and 1001.
    EXPECT_EQ(askingAlert.buttonTitles(), (QStringList { QStringLiteral("Send"), QStringLiteral("Later") }));
    ASSERT_TRUE(askingAlert.inputField());
}

TEST_F(PMMessageCenterTest, EndingAnAlertOpensTheAddressAndRecordsTheChoice)
{
    PMMessage hostile = liveMessage(QStringLiteral("h"));
    hostile.defaultActionUrl = QStringLiteral("file:///etc/passwd");
    // Carries the prefix the centre owns, so the choice may be stored even though the address is
    // refused.
    hostile.userDefaultsKey = QStringLiteral("PMMChoiceHostile");
    PMMessage survey = liveMessage(QStringLiteral("s"));
    survey.wantsInput = true;
    survey.alternateActionLabel = QStringLiteral("No");
    survey.alternateActionUrl = QStringLiteral("https://lernwick.com/s?r=no");
    survey.userDefaultsKey = QStringLiteral("PMMChoiceSurvey");
    defaults.setObject(kPMMessageCenterMessagesKey, publishedList({ hostile, survey }));
    std::unique_ptr<PMMessageCenter> center = makeCenter();
    center->setDebugMode(true); // no tracking requests
    center->loadLocalMessages();
    ASSERT_EQ(center->dueMessageCount(), 2);

    QList<QUrl> opened;
    // The opener is shared by all alerts, and the lambda refers to the local list. The previous
    // one must be put back before the test returns.
    const PMMessageAlert::UrlOpener previous
        = PMMessageAlert::setUrlOpenerForTesting([&](const QUrl& url) { opened << url; });
    int completions = 0;
    PMMessageAlert* first = center->alertForMessage(&center->dueMessages().first());
    first->showMessageSheetModalForWindow(nullptr, center.get(), [&] { ++completions; });
    // Response 1000 is stored as choice 0 and 1001 as choice 1.
    first->endWithResponse(1000);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("PMMChoiceHostile")), 0);
    // A missing key could also read as 0, so this check proves that the 0 was really written.
    EXPECT_TRUE(defaults.hasPersistentValue(QStringLiteral("PMMChoiceHostile")));

    // Ending the first alert marked its message as read, so the survey is now at the front of the
    // due list.
    PMMessageAlert* second = center->alertForMessage(&center->dueMessages().first());
    second->showMessageSheetModalForWindow(nullptr, center.get(), [&] { ++completions; });
    // The text goes along with the second button too: "?r=no" already starts a query, so
    // "&input=too%20busy" is appended.
    second->inputField()->setText(QStringLiteral("too busy"));
    second->endWithResponse(1001);
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://lernwick.com/s?r=no&input=too%20busy")) });
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("PMMChoiceSurvey")), 1);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(center->dueMessageCount(), 0);
    PMMessageAlert::setUrlOpenerForTesting(previous);
    EXPECT_FALSE(center->alertForMessage(nullptr));
}

TEST_F(PMMessageCenterTest, AMessageStoresItsChoiceOnlyUnderAKeyTheCentreOwns)
{
    // Keys of others: the list's own address (once set to 0, the centre went silent for good), the
    // centre's records, an application setting; and near misses of the owned form.
    const QString listUrlKey = QStringLiteral("LWMessageListURL");
    // Given real values so that an overwrite would show in the comparison further down.
    defaults.setString(listUrlKey, QStringLiteral("https://www.lernwick.com/msg/lernwick.plist"));
    defaults.setInteger(QStringLiteral("LWNumberOfLeitnerBoxes"), 5);
    // The last three are the bare prefix with nothing after it, a suffix containing slashes, and a
    // suffix of 65 letters; none of them counts as owned.
    const QStringList foreign { listUrlKey, kPMMessageCenterLastCheckedKey, kPMMessageCenterReadMessageIdsKey,
        QStringLiteral("LWNumberOfLeitnerBoxes"), kPMMessageChoiceKeyPrefix, QStringLiteral("PMMChoice/../x"),
        QStringLiteral("PMMChoice") + QString(65, QLatin1Char('a')) };
    QList<PMMessage> messages;
    for (const QString& key : foreign) {
        PMMessage message = liveMessage(QStringLiteral("m") + QString::number(messages.size()));
        message.userDefaultsKey = key;
        messages << message;
    }
    PMMessage owned = liveMessage(QStringLiteral("owned"));
    // Shows what a suffix may hold: letters, digits, hyphen, dot and underscore.
    owned.userDefaultsKey = QStringLiteral("PMMChoiceSurvey-2024.a_b");
    messages << owned;
    defaults.setObject(kPMMessageCenterMessagesKey, publishedList(messages));
    std::unique_ptr<PMMessageCenter> center = makeCenter();
    center->setDebugMode(true);
    center->loadLocalMessages();
    ASSERT_EQ(center->dueMessageCount(), messages.size());
    // Taken after loading, so that a later difference can stem only from showing messages.
    const QVariantMap before = defaults.persistentDomain();
    while (center->dueMessageCount() > 1) {
        // A copy, because didShowMessage() changes the due list. Each message shown becomes read,
        // so the loop ends with just the owned one, which was published last.
        const PMMessage shown = center->dueMessages().first();
        // The foreign key is already gone from the loaded message, before a choice is made.
        EXPECT_FALSE(shown.userDefaultsKey.has_value()) << shown.identifier.toStdString();
        center->didShowMessage(&shown, 1);
    }
    // A message made in code with a foreign key stores nothing either.
    PMMessage made = liveMessage(QStringLiteral("made"));
    // This message did not pass through loading, where foreign keys are dropped, so
    // didShowMessage() has to check the key itself.
    made.userDefaultsKey = listUrlKey;
    center->didShowMessage(&made, 0);
    QVariantMap after = defaults.persistentDomain();
    // Read identifiers are expected to change, so they are taken out of both sides before
    // comparing.
    after.remove(kPMMessageCenterReadMessageIdsKey);
    QVariantMap expected = before;
    expected.remove(kPMMessageCenterReadMessageIdsKey);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(defaults.stringForKey(listUrlKey), QStringLiteral("https://www.lernwick.com/msg/lernwick.plist"));

    const PMMessage last = center->dueMessages().first();
    ASSERT_EQ(last.identifier, QStringLiteral("owned"));
    center->didShowMessage(&last, 1);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("PMMChoiceSurvey-2024.a_b")), 1);
}

TEST_F(PMMessageCenterTest, ConditionsNeverSeeTheClientIdentifiers)
{
    // One identifier is a registered default and the other a stored value, so both sources are
    // covered.
    defaults.registerDefaults({ { UserDefaults::kQuizletClientIdKey, QStringLiteral("WtbKoxLmPz") } });
    defaults.setString(UserDefaults::kCramClientIdKey, QStringLiteral("a7c2b8e1"));
    defaults.setInteger(QStringLiteral("LWNumberOfLeitnerBoxes"), 5);
    const auto withCondition = [](const QString& id, const QString& key, qint64 operation, const QVariant& right) {
        PMMessage message = liveMessage(id);
        message.conditions << *PMMessageCondition::conditionWithKey(key, operation, right);
        return message;
    };
    // The first two conditions would hold if the values were visible: "a7.*" matches the stored
    // identifier and the second compares equal. Only the message on the ordinary setting, 5 equal
    // to 5, may become due.
    defaults.setObject(kPMMessageCenterMessagesKey,
        publishedList({
            withCondition(QStringLiteral("cram"), UserDefaults::kCramClientIdKey, PMMessageConditionMatchesPattern,
                QStringLiteral("a7.*")),
            withCondition(QStringLiteral("quizlet"), UserDefaults::kQuizletClientIdKey, PMMessageConditionEqual,
                QStringLiteral("WtbKoxLmPz")),
            withCondition(
                QStringLiteral("boxes"), QStringLiteral("LWNumberOfLeitnerBoxes"), PMMessageConditionEqual, 5),
        }));
    std::unique_ptr<PMMessageCenter> center = makeCenter();
    center->loadLocalMessages();
    ASSERT_EQ(center->dueMessageCount(), 1);
    EXPECT_EQ(center->dueMessages().first().identifier, QStringLiteral("boxes"));
    // Looks at the input itself as well, so that a secret key is noticed even where no message
    // asks for it.
    const QVariantMap input = center->conditionInput();
    for (const QString& key : UserDefaults::secretKeys())
        EXPECT_FALSE(input.contains(key)) << key.toStdString();
}
