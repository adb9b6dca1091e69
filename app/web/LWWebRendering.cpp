/*
 * Decides whether Qt Quick draws in software by asking OpenGL for its renderer's name, and passes
 * the decision on through an environment variable. The variables already set are looked at first,
 * so no context is made when one of them settles the matter.
 */
#include "LWWebRendering.h"

#include "PMLogger.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

// The name of the OpenGL renderer behind the application's shared context; none without OpenGL.
std::optional<QString> openGLRenderer()
{
    QOpenGLContext* shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return std::nullopt;
    // A context must be current on a surface before it can be queried, and no window is needed for
    // an offscreen one. Surface and context take the shared context's format so that they fit
    // together.
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    QOpenGLContext context;
    context.setShareContext(shared);
    context.setFormat(shared->format());
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = QString::fromLatin1(name ? name : "");
    context.doneCurrent();
    return renderer;
}

} // namespace

bool LWWebRenderingShouldUseSoftware(const std::optional<QString>& openGLRenderer)
{
    if (!openGLRenderer)
        return true;
    // Mesa's software rasterizers.
    for (const char* software : { "llvmpipe", "softpipe", "swrast" }) {
        // A search within the name, since drivers add details around it, as in "llvmpipe (...)".
        if (openGLRenderer->contains(QLatin1String(software), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool LWChooseWebRendering()
{
    // With only QSG_RHI_BACKEND set, the other variable reads as empty and the answer is false.
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND"))
        return qgetenv("QT_QUICK_BACKEND") == "software";
    const std::optional<QString> renderer = openGLRenderer();
    if (!LWWebRenderingShouldUseSoftware(renderer))
        return false;
    PMLOG_INFO(QStringLiteral("Web views draw in software (OpenGL renderer: %1)")
                   .arg(renderer.value_or(QStringLiteral("none"))));
    // Read when the first Qt Quick scene is made, which is the first web view's.
    qputenv("QT_QUICK_BACKEND", "software");
    return true;
}
