/*
 * Lays out one button per character in a grid, fits the tool window to that grid and keeps it
 * under the study window. A new character list rebuilds the grid, then fixes the window's size and
 * then places it, because the placement is computed from that size. Attaching to a window installs
 * an event filter, whose move and resize events end in the same placement. A click travels from
 * the button through didSelectSpecialCharacter to the delegate.
 */
#include "LWSpecialCharactersPanelController.h"

#include "LWMainBundleStrings.h"
#include "LWSpecialCharacters.h"

#include <QEvent>
#include <QGridLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

LWSpecialCharactersPanelController::LWSpecialCharactersPanelController(
    LWSpecialCharactersPanelDelegate* delegate, QWidget* studyWindow)
    : QWidget(studyWindow, Qt::Tool | Qt::WindowDoesNotAcceptFocus)
    , m_delegate(delegate)
    , m_scrollArea(new QScrollArea(this))
    , m_grid(nullptr)
{
    setWindowTitle(LWMainBundleLocalizedString(QStringLiteral("SpecialCharactersPanelTitle")));
    // Clicking a character must leave the keyboard in the page it types into.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Past ten rows the grid scrolls: every button keeps its full cell.
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setWidgetResizable(false);
    layout->addWidget(m_scrollArea);
}

void LWSpecialCharactersPanelController::setSpecialCharacters(const QStringList& characters)
{
    m_specialCharacters = characters;
    const QSize size = LWSpecialCharactersPanelContentSize(characters.size());
    // The column count is read back from the size rule's width, so grid and window agree. By that
    // rule 130 characters give a width of 504, so 12 columns and (130 + 11) / 12 = 11 rows.
    const int columns = size.width() / kLWSpecialCharacterCellSize;
    const int rows = columns > 0 ? int((characters.size() + columns - 1) / columns) : 0;
    auto* grid = new QWidget;
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(0);
    for (qsizetype i = 0; i < characters.size(); ++i) {
        auto* button = new QToolButton(grid);
        button->setText(characters[i]);
        button->setFixedSize(kLWSpecialCharacterCellSize, kLWSpecialCharacterCellSize);
        button->setFocusPolicy(Qt::NoFocus);
        // The lambda holds its own copy of the character, so it does not depend on the list that
        // was passed in.
        connect(button, &QToolButton::clicked, this, [this, character = characters[i]] { didSelectSpecialCharacter(character); });
        m_grid->addWidget(button, int(i / columns), int(i % columns));
    }
    grid->setFixedSize(columns * kLWSpecialCharacterCellSize, rows * kLWSpecialCharacterCellSize);
    // takeWidget gives ownership of the old grid back, so it must be deleted here, along with its
    // buttons and layout. On the first call it returns null, which delete accepts.
    delete m_scrollArea->takeWidget();
    m_scrollArea->setWidget(grid);
    // The window keeps the size rule's height; when the grid is taller it scrolls, and the window is
    // widened by the scroll bar so that every column keeps its full width.
    QSize windowSize = size;
    // With 130 characters the grid is 462 high against 420, so the bar's width is added. With 120
    // it is exactly 420 and the window stays 504 wide.
    if (grid->height() > size.height())
        windowSize.rwidth() += m_scrollArea->verticalScrollBar()->sizeHint().width();
    setFixedSize(windowSize);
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
    // Without this the former window's moves would still reach the filter. The guarded pointer is
    // null if that window has been destroyed. Attaching null detaches the panel and leaves it
    // where it is.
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
    // The filter only observes: the base class returns false, so the window still handles its own
    // event.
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
    // Without a screen a square of 1048576 pixels stands in, so the rule for the screen's bottom
    // has practically no effect.
    const QRect screenArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    move(LWSpecialCharactersPanelOrigin(size(), window->frameGeometry(), screenArea));
}
