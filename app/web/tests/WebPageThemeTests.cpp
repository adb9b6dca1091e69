// Pages on screen follow the application's palette: with a dark palette the real card and study
// pages are dark (computed colours and the pixels drawn), printed pages stay white, and a light
// palette brings the light look back to the pages already shown.

#include "LWWebPageTheme.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace {

QPalette darkPalette()
{
    QPalette palette;
    const std::pair<QPalette::ColorRole, QColor> colors[] = {
        { QPalette::Window, QColor(0x2a, 0x2c, 0x30) }, { QPalette::WindowText, QColor(0xee, 0xee, 0xee) },
        { QPalette::Base, QColor(0x1e, 0x1f, 0x22) }, { QPalette::AlternateBase, QColor(0x33, 0x35, 0x3a) },
        { QPalette::Text, QColor(0xf0, 0xf0, 0xf0) }, { QPalette::Button, QColor(0x35, 0x37, 0x3c) },
        { QPalette::ButtonText, QColor(0xee, 0xee, 0xee) }, { QPalette::Highlight, QColor(0x3d, 0xae, 0xe9) },
        { QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc) }, { QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90) },
    };
    for (const auto& [role, color] : colors)
        palette.setColor(role, color);
    return palette;
}

// The application's palette for the life of a test.
class PaletteScope {
public:
    explicit PaletteScope(const QPalette& palette)
        : m_original(QGuiApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteScope() { QApplication::setPalette(m_original); }

private:
    QPalette m_original;
};

QColor cssColor(const QString& text)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("^rgba?\\((\\d+), (\\d+), (\\d+)(, ([\\d.]+))?\\)$")).match(text);
    if (!match.hasMatch())
        return {};
    const double alpha = match.captured(5).isEmpty() ? 1.0 : match.captured(5).toDouble();
    return QColor(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(), int(alpha * 255));
}

// A real page of the application (its template, style sheets and policy) in a page of a kind, shown.
class ShownTemplate {
public:
    ShownTemplate(LWWebPage::Kind kind, const QString& path)
        : profile(std::make_unique<QWebEngineProfile>())
    {
        LWInstallWebSchemeHandlers(profile.get(), nullptr);
        page = std::make_unique<LWWebPage>(kind, profile.get());
        view.setPage(page.get());
        view.resize(400, 300);
        view.show();
        QSignalSpy loaded(page.get(), &QWebEnginePage::loadFinished);
        page->load(LWWebPageURL(path));
        ok = loaded.wait(15000) && loaded.first().first().toBool();
    }
    ~ShownTemplate()
    {
        view.setPage(nullptr);
        page.reset();
        profile.reset();
    }

    QString evaluate(const QString& script)
    {
        std::optional<QVariant> result;
        page->runJavaScript(
            script, QWebEngineScript::ApplicationWorld, [&result](const QVariant& value) { result = value; });
        return waitFor([&result] { return result.has_value(); }) ? result->toString() : QStringLiteral("<timeout>");
    }
    // The colour the page is drawn on: the first of body and root that has a background of its own,
    // else the canvas's white.
    QColor background()
    {
        const QColor color = cssColor(evaluate(QStringLiteral(
            "(function(){ var all = [document.body, document.documentElement];"
            " for (var i = 0; i < all.length; i++) { var c = getComputedStyle(all[i]).backgroundColor;"
            " if (c !== 'rgba(0, 0, 0, 0)') return c; } return 'rgb(255, 255, 255)'; })()")));
        return color;
    }
    QColor text() { return cssColor(evaluate(QStringLiteral("getComputedStyle(document.body).color"))); }
    // The page's pixel near the bottom right corner, where no text is drawn.
    QColor drawnCorner()
    {
        QColor pixel;
        waitFor([&] {
            const QImage shot = view.grab().toImage();
            if (shot.isNull())
                return false;
            pixel = shot.pixelColor(shot.width() - 30, shot.height() - 30);
            return pixel.isValid() && pixel != QColor(Qt::black);
        }, 3000);
        return pixel;
    }

    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<LWWebPage> page;
    QWebEngineView view;
    bool ok = false;
};

} // namespace

TEST(WebPageTheme, PagesOnScreenFollowADarkPaletteAndPrintedPagesStayWhite)
{
    const struct {
        LWWebPage::Kind kind;
        const char* path;
        bool followsPalette;
    } pages[] = {
        { LWWebPage::Kind::CardEditor, "cards/cards.html", true },
        { LWWebPage::Kind::Study, "study/study-mode-base.html", true },
        { LWWebPage::Kind::Study, "study/centered-message.html", true },
        { LWWebPage::Kind::Print, "print/print-cards.html", false },
    };
    PaletteScope dark(darkPalette());
    for (const auto& entry : pages) {
        SCOPED_TRACE(entry.path);
        ShownTemplate shown(entry.kind, QLatin1String(entry.path));
        ASSERT_TRUE(shown.ok);
        const QColor background = shown.background();
        const QColor text = shown.text();
        ASSERT_TRUE(background.isValid() && text.isValid());
        if (entry.followsPalette) {
            EXPECT_LT(background.lightness(), 80) << background.name().toStdString();
            // Light text on it (secondary text, such as the centred message's, a little less light).
            EXPECT_GT(text.lightness() - background.lightness(), 90) << text.name().toStdString();
            EXPECT_EQ(shown.evaluate(QStringLiteral("getComputedStyle(document.documentElement).colorScheme")),
                QStringLiteral("dark"));
            EXPECT_LT(shown.drawnCorner().lightness(), 80) << shown.drawnCorner().name().toStdString();
        } else {
            EXPECT_GT(background.lightness(), 240) << background.name().toStdString();
            EXPECT_LT(text.lightness(), 120) << text.name().toStdString();
        }
    }
}

TEST(WebPageTheme, PagesShownFollowWhenThePaletteChanges)
{
    ShownTemplate shown(LWWebPage::Kind::CardEditor, QStringLiteral("cards/cards.html"));
    ASSERT_TRUE(shown.ok);
    const QColor light = shown.background();
    ASSERT_GT(light.lightness(), 200) << light.name().toStdString();
    {
        PaletteScope dark(darkPalette());
        EXPECT_TRUE(waitFor([&] { return shown.background().lightness() < 80; }, 5000))
            << shown.background().name().toStdString();
        EXPECT_TRUE(waitFor([&] { return shown.drawnCorner().lightness() < 80; }, 5000));
    }
    // Back to the light palette: the page's own light look, as before.
    EXPECT_TRUE(waitFor([&] { return shown.background() == light; }, 5000)) << shown.background().name().toStdString();
    EXPECT_EQ(shown.evaluate(QStringLiteral("getComputedStyle(document.documentElement).colorScheme")),
        QStringLiteral("light"));
    EXPECT_TRUE(waitFor([&] { return shown.drawnCorner().lightness() > 200; }, 5000))
        << shown.drawnCorner().name().toStdString();
}
