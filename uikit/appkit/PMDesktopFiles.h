#pragma once
// Showing files to the user in the desktop's file manager, and taking pictures of the screens.
//
// pmRevealInFileManager selects the item in a file-manager window through the freedesktop
// FileManager1 interface on the session bus; without one it opens the folder that holds the item.
//
// pmCaptureScreens takes one image per screen. On X11 the screens are grabbed directly; on Wayland a
// client may not read the screen, so the desktop portal's screenshot service is asked (it may ask the
// user first) and answers with one image of the whole desktop. `done` gets the images (an empty one
// for a screen that gave none) on the main thread, also when nothing could be taken.
//
// Main thread.

#include <QImage>
#include <QList>
#include <QString>
#include <functional>

void pmRevealInFileManager(const QString& path);
void pmCaptureScreens(std::function<void(const QList<QImage>& images)> done);
