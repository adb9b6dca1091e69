/*
 * Keeps one unread count and mirrors it in the toolbars of all known windows. The message centre
 * writes the count through the Qt property once it is bound, and each change refreshes every
 * window still alive; a click on an item leads back to the centre to show a message.
 * createMessageCenter has to come before bindUnreadMessagesCount, which does nothing without a
 * centre.
 */
#include "LWInbox.h"

#include "LWButtons.h"
#include "LWDeckWindowServices.h"
#include "PMMessageCenter.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QToolBar>
#include <QWidgetAction>

namespace {

QIcon inboxIcon()
{
    return QIcon::fromTheme(
        QStringLiteral("mail-unread"), QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
}

} // namespace

void LWInbox::registerDefaults(UserDefaults& defaults)
{
    defaults.registerDefaults({ { kMessageListURLKey, kDefaultMessageListURL } });
}

LWInbox::LWInbox(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

LWInbox::~LWInbox() = default;

void LWInbox::createMessageCenter()
{
    // A repeated call keeps the existing centre, and with it any binding, and only loads the list
    // again.
    if (!m_center) {
        const QString url = m_defaults.stringForKey(kMessageListURLKey).value_or(kDefaultMessageListURL);
        m_center = std::make_unique<PMMessageCenter>(url, m_defaults);
    }
    m_center->asyncLoadMessages();
}

void LWInbox::bindUnreadMessagesCount()
{
    // The string must match the Q_PROPERTY name in the header; the compiler does not check it.
    if (m_center)
        m_center->bindDueMessageCountToObject(this, "unreadMessagesCount");
}

void LWInbox::setUnreadMessagesCount(int count)
{
    if (count == m_unreadMessagesCount)
        return;
    m_unreadMessagesCount = count;
    // The pointers turn null when their window is deleted. They are removed first because the loop
    // dereferences each one.
    m_windows.removeAll(nullptr);
    for (const QPointer<QMainWindow>& window : std::as_const(m_windows))
        updateWindow(*window);
}

void LWInbox::addToWindow(QMainWindow& window)
{
    // Adding a window twice stores it once but still refreshes its item.
    if (!m_windows.contains(&window))
        m_windows.append(&window);
    updateWindow(window);
}

// Looks the item up by object name each time, so no pointer to it is kept that could outlive it.
QAction* LWInbox::inboxItem(const QMainWindow& window)
{
    return window.findChild<QAction*>(kInboxToolbarItemName);
}

// Brings one window in line with the count: zero removes the item, otherwise the item is made if
// needed and its tip and badge are set. Calling it again with the same count changes nothing.
void LWInbox::updateWindow(QMainWindow& window)
{
    window.setProperty("unreadMessageCount", m_unreadMessagesCount);
    QAction* item = inboxItem(window);
    if (m_unreadMessagesCount == 0) {
        // May be nullptr when the window never had the item; delete then does nothing.
        delete item;
        return;
    }
    LWBadgedButton* button = nullptr;
    if (!item) {
        QToolBar* toolBar = window.findChild<QToolBar*>();
        if (!toolBar)
            toolBar = window.addToolBar(tr("Inbox"));
        // The item's view is a badged button; the item owns it and takes it along when removed.
        auto* widgetItem = new QWidgetAction(&window);
        widgetItem->setObjectName(kInboxToolbarItemName);
        widgetItem->setText(tr("Inbox"));
        button = new LWBadgedButton;
        button->setIcon(inboxIcon());
        button->setIconSize(toolBar->iconSize());
        button->setAutoRaise(true);
        widgetItem->setDefaultWidget(button);
        // A click on the embedded button does not trigger its action by itself, so it is passed
        // on; both ways of using the item then end in the same slot.
        connect(button, &QToolButton::clicked, widgetItem, &QAction::trigger);
        QPointer<QMainWindow> target(&window);
        connect(widgetItem, &QAction::triggered, this, [this, target] { showNextUnreadMessage(target); });
        toolBar->addAction(widgetItem);
        item = widgetItem;
    } else if (auto* widgetItem = qobject_cast<QWidgetAction*>(item)) {
        // An existing item keeps its button, and only the tip and the number below change.
        button = qobject_cast<LWBadgedButton*>(widgetItem->defaultWidget());
    }
    const QString tip = tr("%n unread message(s)", nullptr, m_unreadMessagesCount);
    item->setToolTip(tip);
    if (button) {
        button->setToolTip(tip);
        button->setBadgeValue(m_unreadMessagesCount);
    }
}

void LWInbox::showNextUnreadMessage(QWidget* window)
{
    if (!m_center)
        return;
    // A deck window shows the message within an activity of its document, after saves and sheets.
    if (auto* deckWindow = dynamic_cast<LWDeckWindowFrame*>(window);
        deckWindow && deckWindow->deckWindowServices())
        deckWindow->deckWindowServices()->showNextUnreadMessage(m_center.get());
    else
        m_center->showNextDueMessageAsAlertInWindow(window);
}
