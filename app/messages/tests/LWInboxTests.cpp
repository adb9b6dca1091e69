// The inbox: a message from a stand-in web service reaches the deck window's inbox item with its
// badge, the item shows the message within an activity of the document, and reading it takes the item
// away again.
#include "../../shell/tests/DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWButtons.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWInbox.h"
#include "PMMessageAlert.h"
#include "PMMessageCenter.h"
#include "PMMessageListSerializer.h"
#include "PMPropertyList.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAction>
#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolBar>
#include <QWidgetAction>
#include <gtest/gtest.h>

namespace {

// Serves the message list at every path and counts the requests.
class StandInService : public QObject {
public:
    // Read when a request arrives, so a test can fill it after the server has begun to listen.
    QByteArray body;
    QStringList requests;

    StandInService()
    {
        // Port 0 lets the system pick a free port, which url() reads back, so the test never
        // depends on a fixed port being unused.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The request line reads "GET /path HTTP/1.1", so the part at index 1 after
                    // splitting at spaces is the path with its query.
                    requests << QString::fromLatin1(socket->readAll().split(' ').value(1));
                    socket->write("HTTP/1.1 200 OK\r\nETag: \"1\"\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Bytes still waiting are sent before the socket closes, so the answer is not
                    // cut short.
                    socket->disconnectFromHost();
                });
                // The signal comes from the socket itself, so its deletion has to wait for the
                // event loop.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/msg/lernwick.plist").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

// Finds an alert whether it is a window of its own or a child widget of another window. Null means
// that no alert is visible; a hidden one may still exist.
PMMessageAlert* visibleAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* alert = qobject_cast<PMMessageAlert*>(widget); alert && alert->isVisible())
            return alert;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* alert = qobject_cast<PMMessageAlert*>(widget); alert && alert->isVisible())
            return alert;
    return nullptr;
}

class LWInboxTest : public DeckFileTest {
protected:
    // Declaration order matters: the defaults take their path from the folder and the controller
    // takes the defaults, so each is built after what it needs and destroyed before it.
    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

} // namespace

TEST_F(LWInboxTest, AMessageFromTheServiceReachesTheInboxItemWithItsBadge)
{
    StandInService service;
    PMMessage message;
    message.identifier = QStringLiteral("welcome-1");
    message.subject = QStringLiteral("News");
    message.message = QStringLiteral("Something new.");
    message.isLive = true;
    // The message passes through the serializer, is stamped with today's date and is written as a
    // property list, the same steps that fill the stored list in the next test.
    service.body = *PMPropertyList::write(*PMMessageCenter::stampedList(
        PMMessageListSerializer().serializedMessageList({ message }), QDate::currentDate()));
    defaults.setString(LWInbox::kMessageListURLKey, service.url());

    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    auto* window
        = qobject_cast<LWFlashcardsDocumentWindow*>(ui.documentWindowing().allWindowControllers().value(0)->window());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LWInbox::inboxItem(*window), nullptr);

    ui.createMessageCenter();
    PMMessageCenter* center = ui.inbox().messageCenter();
    ASSERT_NE(center, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !center->isLoading(); }, 20000));
    EXPECT_EQ(service.requests.value(0), QStringLiteral("/msg/lernwick.plist?al=en"));
    EXPECT_EQ(center->dueMessageCount(), 1);
    // The item waits for the binding.
    EXPECT_EQ(LWInbox::inboxItem(*window), nullptr);

    ui.bindUnreadMessagesCount();
    auto* item = qobject_cast<QWidgetAction*>(LWInbox::inboxItem(*window));
    ASSERT_NE(item, nullptr);
    auto* button = qobject_cast<LWBadgedButton*>(item->defaultWidget());
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->badgeValue(), 1);
    // The window's property carries the same count as the badge, and both must follow the center.
    EXPECT_EQ(window->property("unreadMessageCount").toInt(), 1);
    EXPECT_TRUE(window->findChild<QToolBar*>()->actions().contains(item));

    // The message waits for the document's running activity (a save, a sheet) to end.
    std::function<void()> endActivity;
    // The activity lasts until the function passed to the block is called. Keeping that function
    // in endActivity holds the document busy for as long as the test wants.
    window->windowController()->flashcardsDocument()->performActivityWithSynchronousWaiting(
        true, [&](auto activityDone) { endActivity = activityDone; });
    // Holds only if the block has already run, so the click below surely falls within the
    // activity.
    ASSERT_TRUE(endActivity);
    button->click();
    EXPECT_EQ(visibleAlert(), nullptr);
    endActivity();
    ASSERT_TRUE(QTest::qWaitFor([] { return visibleAlert() != nullptr; }, 5000));
    PMMessageAlert* alert = visibleAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message().identifier, QStringLiteral("welcome-1"));
    // Answers as a press of the first button would. The only message is now read, so the count
    // drops from 1 to 0 and the item leaves the toolbar.
    alert->endWithResponse(kPMMessageAlertFirstButtonReturn);
    EXPECT_EQ(LWInbox::inboxItem(*window), nullptr);
    EXPECT_EQ(window->property("unreadMessageCount").toInt(), 0);

    window->close();
    // The document closes over several turns of the event loop; waiting here lets it finish before
    // the application objects are destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}

TEST_F(LWInboxTest, ClosingTheWindowWaitsForTheMessageSheet)
{
    PMMessage message;
    message.identifier = QStringLiteral("welcome-2");
    message.subject = QStringLiteral("News");
    message.isLive = true;
    // Here the list is stored in the settings beforehand and read with loadLocalMessages(), so the
    // test needs no service to answer.
    defaults.setObject(kPMMessageCenterMessagesKey,
        *PMPropertyList::write(*PMMessageCenter::stampedList(
            PMMessageListSerializer().serializedMessageList({ message }), QDate::currentDate())));
    PMMessageCenter center(QStringLiteral("https://127.0.0.1:9/msg/lernwick.plist"), defaults);
    center.loadLocalMessages();
    ASSERT_EQ(center.dueMessageCount(), 1);

    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    auto* window
        = qobject_cast<LWFlashcardsDocumentWindow*>(ui.documentWindowing().allWindowControllers().value(0)->window());
    ASSERT_NE(window, nullptr);
    // Shows the message straight from the center, without an inbox item or a click.
    window->windowController()->showNextUnreadMessage(&center);
    ASSERT_NE(visibleAlert(), nullptr);
    // Closing waits for the message's sheet, as for any activity of the document, then goes ahead.
    window->close();
    // Gives a close that did not wait the chance to go through, so that the next check would catch
    // it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller.documents().isEmpty());
    PMMessageAlert* alert = visibleAlert();
    ASSERT_NE(alert, nullptr);
    alert->endWithResponse(kPMMessageAlertFirstButtonReturn);
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
    // Answering the sheet during a pending close must still record the message as read.
    EXPECT_TRUE(center.readMessageIds().contains(QStringLiteral("welcome-2")));
}
