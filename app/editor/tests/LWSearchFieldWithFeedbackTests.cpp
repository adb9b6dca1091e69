// The search field's red flash over whatever background the theme gives it, before and after a theme
// change.
#include "LWSearchFieldWithFeedback.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A light or dark theme: every colour changes, the base among them.
QPalette withBase(const QColor& base)
{
    QPalette palette = QApplication::palette();
    const bool dark = base.lightness() < 128;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, dark ? Qt::white : Qt::black);
    palette.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(230, 230, 230));
    palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
    return palette;
}

// Red at 40 % over `base`.
QColor flashOver(const QColor& base)
{
    return QColor::fromRgbF(0.4f + base.redF() * 0.6f, base.greenF() * 0.6f, base.blueF() * 0.6f);
}

::testing::AssertionResult sameColour(const QColor& a, const QColor& b)
{
    const auto near = [](float x, float y) { return std::abs(x - y) < 1.5f / 255; };
    if (near(a.redF(), b.redF()) && near(a.greenF(), b.greenF()) && near(a.blueF(), b.blueF()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.name().toStdString() << " is not " << b.name().toStdString();
}

} // namespace

TEST(LWSearchFieldWithFeedback, TheFlashFollowsTheThemeAndEndsOnTheCurrentBackground)
{
    const QPalette original = QApplication::palette();
    QApplication::setPalette(withBase(Qt::white));
    {
        QWidget window;
        auto* field = new LWSearchFieldWithFeedback(&window);
        window.show();
        field->blink();
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), flashOver(Qt::white)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->blinkColor(); }, 2000));
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), QColor(Qt::white)));

        // A dark theme arrives: the field takes it, and a flash lies over it and ends on it.
        QApplication::setPalette(withBase(Qt::black));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), QColor(Qt::black)));
        field->blink();
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), flashOver(Qt::black)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !field->blinkColor(); }, 2000));
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), QColor(Qt::black)));

        // The theme changes during a flash.
        field->setBlinkColor(QColor(255, 0, 0, 102));
        QApplication::setPalette(withBase(Qt::white));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), flashOver(Qt::white)));
        field->setBlinkColor(std::nullopt);
        EXPECT_TRUE(sameColour(field->palette().color(QPalette::Base), QColor(Qt::white)));
    }
    QApplication::setPalette(original);
}
