#include "LWSpecialCharactersPanelController.h"

#include "LWMainBundleStrings.h"
#include "LWSpecialCharacters.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QToolButton>

LWSpecialCharactersPanelController::LWSpecialCharactersPanelController(
    LWSpecialCharactersPanelDelegate* delegate, QWidget* studyWindow)
    : QWidget(studyWindow, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
    , m_delegate(delegate)
    , m_grid(new QGridLayout(this))
{
    setWindowTitle(LWMainBundleLocalizedString(QStringLiteral("SpecialCharactersPanelTitle")));
    // Clicking a character must leave the keyboard in the page it types into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
}

void LWSpecialCharactersPanelController::setSpecialCharacters(const QStringList& characters)
{
    m_specialCharacters = characters;
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QSize size = LWSpecialCharactersPanelContentSize(characters.size());
    const int columns = size.width() / kLWSpecialCharacterCellSize;
    for (qsizetype i = 0; i < characters.size(); ++i) {
        auto* button = new QToolButton(this);
        button->setText(characters[i]);
        button->setFixedSize(kLWSpecialCharacterCellSize, kLWSpecialCharacterCellSize);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, [this, character = characters[i]] { didSelectSpecialCharacter(character); });
        m_grid->addWidget(button, int(i / columns), int(i % columns));
    }
    // Past ten rows the grid is cut off at the fixed height, as the size rule has it.
    setFixedSize(size);
    placeBelowAttachedWindow();
}

void LWSpecialCharactersPanelController::showWindow()
{
    if (m_specialCharacters.isEmpty())
        return;
    placeBelowAttachedWindow();
    show();
    raise();
}

void LWSpecialCharactersPanelController::attachBelow(QWidget* window)
{
    if (m_attachedWindow)
        m_attachedWindow->removeEventFilter(this);
    m_attachedWindow = window;
    if (window)
        window->installEventFilter(this);
    placeBelowAttachedWindow();
}

void LWSpecialCharactersPanelController::didSelectSpecialCharacter(const QString& character)
{
    if (m_delegate)
        m_delegate->specialCharactersPanelDidSelectSpecialCharacter(character);
}

bool LWSpecialCharactersPanelController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_attachedWindow && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeBelowAttachedWindow();
    return QWidget::eventFilter(watched, event);
}

void LWSpecialCharactersPanelController::placeBelowAttachedWindow()
{
    if (!m_attachedWindow)
        return;
    QWidget* window = m_attachedWindow->window();
    QScreen* screen = window->screen();
    const QRect screenArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    move(LWSpecialCharactersPanelOrigin(size(), window->frameGeometry(), screenArea));
}
