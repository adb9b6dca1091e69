#pragma once
// How the web views draw their frames.
//
// QWebEngineView hands each frame of the engine to a Qt Quick scene that is drawn into the window.
// With a graphics driver, Qt Quick draws through OpenGL. Where OpenGL is only a software rasterizer
// (llvmpipe or softpipe: a virtual or remote X server, a machine without a driver), every frame went
// through that emulated GPU and the whole window was composed by it: on a 1600x1000 Xvfb a keystroke
// took 48 ms to reach the screen in a bare page and 73 ms in the card page, the first cards of a
// 20,000-card deck 6.8 s. Qt Quick's own software renderer draws the engine's frames as images instead:
// 18 ms, 25 ms and 3.6 s on the same machine, with about 40 MB less memory.
//
// LWChooseWebRendering() picks the software renderer where OpenGL is software or missing. A renderer
// the user chose (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands. Call it after the QApplication exists
// (with Qt::AA_ShareOpenGLContexts, whose shared context it asks) and before the first web view.

#include <QString>
#include <optional>

// Whether the web views should draw in software, given the OpenGL renderer's name (GL_RENDERER), or
// none when no OpenGL context could be made.
bool LWWebRenderingShouldUseSoftware(const std::optional<QString>& openGLRenderer);

// Chooses as above; true when the web views draw in software from now on.
bool LWChooseWebRendering();
