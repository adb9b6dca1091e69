// Which web views draw in software: those over a software OpenGL rasterizer or none at all.

#include "LWWebRendering.h"

#include <gtest/gtest.h>

TEST(WebRendering, DrawsInSoftwareOnlyOverSoftwareOpenGL)
{
    // An empty optional stands for having no renderer name at all, and it counts as software. The
    // AMD row guards against matching too loosely: its name contains "LLVM 15.0.6" just as the
    // llvmpipe row does, yet it must give false.
    const struct {
        std::optional<QString> renderer;
        bool software;
    } cases[] = {
        { std::nullopt, true },
        { QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)"), true },
        { QStringLiteral("softpipe"), true },
        { QStringLiteral("Software Rasterizer (swrast)"), true },
        { QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"), false },
        { QStringLiteral("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)"), false },
        { QStringLiteral("NVIDIA GeForce GTX 1060/PCIe/SSE2"), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LWWebRenderingShouldUseSoftware(c.renderer), c.software) << c.renderer.value_or("none").toStdString();
}

TEST(WebRendering, KeepsTheRendererTheUserChose)
{
    // The environment belongs to the whole process, so both variables are put back at the end.
    // qgetenv gives an empty array for an unset variable as well as for an empty one, hence the
    // separate flags.
    const QByteArray savedQuick = qgetenv("QT_QUICK_BACKEND");
    const QByteArray savedRhi = qgetenv("QSG_RHI_BACKEND");
    const bool hadQuick = qEnvironmentVariableIsSet("QT_QUICK_BACKEND");
    const bool hadRhi = qEnvironmentVariableIsSet("QSG_RHI_BACKEND");

    qunsetenv("QT_QUICK_BACKEND");
    qputenv("QSG_RHI_BACKEND", "opengl");
    EXPECT_FALSE(LWChooseWebRendering());
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"));

    // QSG_RHI_BACKEND still holds "opengl" here, so the software choice must win over it.
    qputenv("QT_QUICK_BACKEND", "software");
    EXPECT_TRUE(LWChooseWebRendering());
    EXPECT_EQ(qgetenv("QT_QUICK_BACKEND"), "software");

    hadQuick ? void(qputenv("QT_QUICK_BACKEND", savedQuick)) : void(qunsetenv("QT_QUICK_BACKEND"));
    hadRhi ? void(qputenv("QSG_RHI_BACKEND", savedRhi)) : void(qunsetenv("QSG_RHI_BACKEND"));
}
