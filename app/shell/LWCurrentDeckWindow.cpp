/*
 * Remembers the last active deck document and finds its window on request. Focus changes arrive as
 * a QWindow, are matched to a top-level widget and then to a window controller, whose document is
 * stored if it is a deck. The guarded pointer clears itself when that document is destroyed.
 */
#include "LWCurrentDeckWindow.h"

#include "DocumentWindowing.h"
#include "LWDeckWindowHost.h"
#include "LWFlashcardsDocument.h"
#include "WindowController.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>

LWCurrentDeckWindow::LWCurrentDeckWindow(DocumentWindowing& windowing, QObject* parent)
    : QObject(parent)
    , m_windowing(windowing)
{
    // The application object must exist before this one is made.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &LWCurrentDeckWindow::focusWindowChanged);
}

LWCurrentDeckWindow::~LWCurrentDeckWindow() = default;

LWFlashcardsDocument* LWCurrentDeckWindow::currentDocument() const
{
    return qobject_cast<LWFlashcardsDocument*>(m_current.data());
}

LWFlashcardsDocumentWindowController* LWCurrentDeckWindow::currentDeckWindowController() const
{
    LWFlashcardsDocument* document = currentDocument();
    if (!document)
        return nullptr;
    const QList<WindowController*> windows = m_windowing.windowControllers(document);
    // A document without windows, or whose last window is not a deck host, gives nullptr.
    const auto* host = windows.isEmpty() ? nullptr : qobject_cast<LWDeckWindowHost*>(windows.last());
    return host ? host->deckWindowController() : nullptr;
}

void LWCurrentDeckWindow::windowDidBecomeActive(const QWidget* window)
{
    if (!window)
        return;
    for (WindowController* controller : m_windowing.allWindowControllers()) {
        if (controller->isWindowLoaded() && controller->window() == window) {
            // A match with another kind of document ends the search and leaves the current deck
            // unchanged.
            if (qobject_cast<LWFlashcardsDocument*>(controller->document()))
                m_current = controller->document();
            return;
        }
    }
}

void LWCurrentDeckWindow::focusWindowChanged(QWindow* window)
{
    // Null means that no window of the application has focus; the current deck stays.
    if (!window)
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto active = std::find_if(
        windows.cbegin(), windows.cend(), [window](const QWidget* widget) { return widget->windowHandle() == window; });
    if (active != windows.cend())
        windowDidBecomeActive(*active);
}
