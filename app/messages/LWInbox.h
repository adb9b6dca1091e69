#pragma once
// LWInbox: the application's message centre and the inbox item of the deck windows.
//
// It owns the one PMMessageCenter of the process, made on the message list address that the
// user default LWMessageListURL holds (registered in registerDefaults; packagers and tests point it
// elsewhere). Once the unread count is bound (a few seconds after launching, so the day's list has had
// time to arrive), every deck window shows the inbox item "InboxToolbarItem" at the end of its toolbar
// while messages are due, a button with the count in a red badge (LWBadgedButton), and loses it when
// none are; a deck window made later gets the item when it is set up (addToWindow). The item shows the
// first due message as an alert on its window, through the deck window's controller, so that it waits
// for the document's running activity (a save, another sheet).
//
// Main thread only. The defaults must outlive the inbox.

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <memory>

class PMMessageCenter;
class UserDefaults;

class LWInbox : public QObject {
    Q_OBJECT
    Q_PROPERTY(int unreadMessagesCount READ unreadMessagesCount WRITE setUnreadMessagesCount)
public:
    static inline const QString kMessageListURLKey = QStringLiteral("LWMessageListURL");
    static inline const QString kDefaultMessageListURL = QStringLiteral("https://www.lernwick.com/msg/lernwick.plist");
    static inline const QString kInboxToolbarItemName = QStringLiteral("InboxToolbarItem");

    static void registerDefaults(UserDefaults& defaults);

    explicit LWInbox(UserDefaults& defaults, QObject* parent = nullptr);
    ~LWInbox() override;

    // Makes the centre (if not yet made) and starts loading the day's list.
    void createMessageCenter();
    PMMessageCenter* messageCenter() const { return m_center.get(); }
    // From now on the unread count follows the centre's due messages.
    void bindUnreadMessagesCount();

    int unreadMessagesCount() const { return m_unreadMessagesCount; }
    // Stores the count and shows or removes the inbox item of every deck window.
    void setUnreadMessagesCount(int count);

    // Gives a deck window the inbox item when messages are due (called when the window is set up).
    void addToWindow(QMainWindow& window);
    // The inbox item of `window`, or nullptr when it has none.
    static QAction* inboxItem(const QMainWindow& window);
    // Shows the first due message as an alert on `window`; nothing when none is due.
    void showNextUnreadMessage(QWidget* window);

private:
    void updateWindow(QMainWindow& window);

    UserDefaults& m_defaults;
    std::unique_ptr<PMMessageCenter> m_center;
    QList<QPointer<QMainWindow>> m_windows;
    int m_unreadMessagesCount = 0;
};
