#pragma once
// Additions to windows: full-screen test, the resizable switch and the one-button sheet.
//
// A window here is a top-level QWidget. "Resizable" stands for the platform's resizable style bit
// and its zoom button: a window that is not resizable has its size fixed at the current size and no
// maximise button; making it resizable again lifts the fixed size. Main thread only.

#include <QString>
#include <optional>

class QWidget;

bool pmIsFullScreen(const QWidget* window);

// Whether the window can be resized by the user (see above).
bool pmIsResizable(const QWidget* window);
void pmSetResizable(QWidget* window, bool resizable);

// An alert with the message, one "OK" button and the informative text (empty when absent), shown as
// a sheet on the window with no end callback.
void pmShowModalSheetWithMessage(QWidget* window, const QString& message, const std::optional<QString>& informativeText);
