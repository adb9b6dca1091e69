#include "LWInbox.h"

#include "PMLogger.h"
#include "PMMessageBadge.h"
#include "PMMessageCenter.h"
#include "UserDefaults.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QToolBar>

namespace {

// The inbox symbol with the count's badge at its top right (a 14-pixel badge, as on the item).
QIcon inboxIcon(int count)
{
    const QIcon base = QIcon::fromTheme(
        QStringLiteral("mail-unread"), QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView));
    QIcon icon;
    for (int scale : { 1, 2 }) {
        QImage image(QSize(32, 32) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        base.paint(&painter, QRect(2, 6, 24, 24));
        const PMMessageBadge badge = PMMessageBadge::makeBadgeInRect(QRectF(0, 0, 14, 14), count);
        badge.drawAtTopRightOf(painter, QRectF(0, 0, 32, 32));
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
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
    if (!m_center) {
        const QString url = m_defaults.stringForKey(kMessageListURLKey).value_or(kDefaultMessageListURL);
        m_center = std::make_unique<PMMessageCenter>(url, m_defaults);
    }
    m_center->asyncLoadMessages();
}

void LWInbox::bindUnreadMessagesCount()
{
    if (m_center)
        m_center->bindDueMessageCountToObject(this, "unreadMessagesCount");
}

void LWInbox::setUnreadMessagesCount(int count)
{
    if (count == m_unreadMessagesCount)
        return;
    m_unreadMessagesCount = count;
    m_windows.removeAll(nullptr);
    for (const QPointer<QMainWindow>& window : std::as_const(m_windows))
        updateWindow(*window);
}

void LWInbox::addToWindow(QMainWindow& window)
{
    if (!m_windows.contains(&window))
        m_windows.append(&window);
    updateWindow(window);
}

QAction* LWInbox::inboxItem(const QMainWindow& window)
{
    return window.findChild<QAction*>(kInboxToolbarItemName);
}

void LWInbox::updateWindow(QMainWindow& window)
{
    window.setProperty("unreadMessageCount", m_unreadMessagesCount);
    QAction* item = inboxItem(window);
    if (m_unreadMessagesCount == 0) {
        delete item;
        return;
    }
    if (!item) {
        QToolBar* toolBar = window.findChild<QToolBar*>();
        if (!toolBar)
            toolBar = window.addToolBar(tr("Inbox"));
        item = new QAction(tr("Inbox"), &window);
        item->setObjectName(kInboxToolbarItemName);
        QPointer<QMainWindow> target(&window);
        connect(item, &QAction::triggered, this, [this, target] { showNextUnreadMessage(target); });
        toolBar->addAction(item);
    }
    item->setIcon(inboxIcon(m_unreadMessagesCount));
    item->setToolTip(tr("%n unread message(s)", nullptr, m_unreadMessagesCount));
    item->setProperty("badgeValue", m_unreadMessagesCount);
}

void LWInbox::showNextUnreadMessage(QWidget* window)
{
    if (m_center)
        m_center->showNextDueMessageAsAlertInWindow(window);
}
