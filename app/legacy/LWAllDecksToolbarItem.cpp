#include "LWAllDecksToolbarItem.h"

#include "LWUserDefaultsKeys.h"
#include "PMLogger.h"
#include "UserDefaults.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

constexpr int kSpaceWidth = 12;

QToolBar* deckWindowToolBar(QMainWindow& window)
{
    // The view picker's toolbar, which every deck window has; any toolbar otherwise.
    if (auto* viewPicker = window.findChild<QToolBar*>(QStringLiteral("viewPicker")))
        return viewPicker;
    if (auto* toolBar = window.findChild<QToolBar*>())
        return toolBar;
    return window.addToolBar(QObject::tr("Toolbar"));
}

} // namespace

LWAllDecksToolbarItem::LWAllDecksToolbarItem(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
}

LWAllDecksToolbarItem::~LWAllDecksToolbarItem() = default;

QAction* LWAllDecksToolbarItem::item(const QMainWindow& window)
{
    return window.findChild<QAction*>(kItemIdentifier);
}

void LWAllDecksToolbarItem::addToWindow(QMainWindow& window, std::function<void()> showHint)
{
    if (!m_configurationHoldsItem)
        m_configurationHoldsItem = m_defaults.boolForKey(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem);
    if (!*m_configurationHoldsItem || item(window))
        return;
    m_windows.removeAll(nullptr);
    m_windows.append(&window);

    QToolBar* toolBar = deckWindowToolBar(window);
    auto* button = new QToolButton;
    button->setIcon(QIcon::fromTheme(QStringLiteral("folder"), window.style()->standardIcon(QStyle::SP_DirIcon)));
    button->setText(tr("All Decks"));
    button->setToolTip(tr("Where are my decks from the earlier version?"));
    button->setToolButtonStyle(toolBar->toolButtonStyle());
    button->setIconSize(toolBar->iconSize());
    button->setAutoRaise(true);
    // The stand-in for customising the toolbar: the item removes itself from its context menu.
    auto* remove = new QAction(tr("Remove from Toolbar"), button);
    remove->setObjectName(QStringLiteral("removeAllDecksToolbarItem"));
    button->addAction(remove);
    button->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(remove, &QAction::triggered, this, &LWAllDecksToolbarItem::toolbarDidRemoveItem, Qt::QueuedConnection);

    // The item owns its button, so removing the item takes the button along.
    auto* itemAction = new QWidgetAction(&window);
    itemAction->setObjectName(kItemIdentifier);
    itemAction->setText(button->text());
    itemAction->setDefaultWidget(button);
    connect(button, &QToolButton::clicked, itemAction, &QAction::trigger);
    connect(itemAction, &QAction::triggered, this, [showHint = std::move(showHint)] {
        if (showHint)
            showHint();
    });

    auto* space = new QWidget;
    space->setFixedWidth(kSpaceWidth);
    auto* spaceAction = new QWidgetAction(&window);
    spaceAction->setObjectName(kSpaceIdentifier);
    spaceAction->setDefaultWidget(space);

    // The space first and then the item, each at the front: the item, a space, then the rest.
    toolBar->insertAction(toolBar->actions().value(0), spaceAction);
    toolBar->insertAction(spaceAction, itemAction);
}

void LWAllDecksToolbarItem::toolbarDidRemoveItem()
{
    m_configurationHoldsItem = false;
    m_windows.removeAll(nullptr);
    for (const QPointer<QMainWindow>& window : std::as_const(m_windows)) {
        delete item(*window);
        delete window->findChild<QAction*>(kSpaceIdentifier);
    }
    m_windows.clear();
    // Each change of the defaults is written to disk as it is made.
    m_defaults.removeObjectForKey(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem);
    PMLOG_DEBUG(QStringLiteral("User removed All Decks toolbar item."));
}
