/*
 * Keeps the resizable switch as a dynamic property on the widget itself: the setter writes it and
 * the test reads it back, so a window the setter never touched counts as resizable.
 */
#include "PMWindowAdditions.h"

#include "PMAlertAdditions.h"

#include <QWidget>

namespace {
const char* const kFixedSizeProperty = "pmFixedSize";
} // namespace

bool pmIsFullScreen(const QWidget* window)
{
    return window && window->window()->isFullScreen();
}

bool pmIsResizable(const QWidget* window)
{
    return window && !window->property(kFixedSizeProperty).toBool();
}

void pmSetResizable(QWidget* window, bool resizable)
{
    // The null test is needed by itself: pmIsResizable answers false for null, so a request for
    // true would otherwise go on to use the pointer.
    if (!window || pmIsResizable(window) == resizable)
        return;
    window->setProperty(kFixedSizeProperty, !resizable);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, resizable);
    if (resizable) {
        // setFixedSize set both the minimum and the maximum, so both have to be lifted.
        window->setMinimumSize(0, 0);
        window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        window->setFixedSize(window->size());
    }
}

void pmShowModalSheetWithMessage(QWidget* window, const QString& message, const std::optional<QString>& informativeText)
{
    pmBeginSheetModalForWindow(
        pmAlertWithMessageTextFirstButton(message, QStringLiteral("OK"), informativeText.value_or(QString())), window);
}
