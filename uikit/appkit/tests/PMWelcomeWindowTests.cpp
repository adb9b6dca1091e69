// The web welcome window: the shown-once rule, the sidebar address, the page's texts, the start
// button and the show-again check box.
#include "BundleInfo.h"
#include "PMWelcomeWindow.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers the window's questions with values a test sets beforehand. An empty optional means the
// delegate has no opinion, which differs from an explicit false. The start counter tells whether a
// click really reached the delegate.
struct Delegate : PMWelcomeWindowDelegate {
    std::optional<bool> force;
    std::optional<bool> veryFirst;
    bool handlesStart = false;
    int starts = 0;
    std::optional<QString> name;
    std::optional<bool> forceShowWindow() override { return force; }
    std::optional<bool> isVeryFirstLaunch() override { return veryFirst; }
    std::optional<QString> customAppName() override { return name; }
    bool answersStartButtonClicked() override { return handlesStart; }
    void startButtonClickedInWelcomeWindow(QWidget*) override { ++starts; }
};

// Replaces the whole content. The file is closed when the function returns, so the bytes are on
// disk before the caller reads them back.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class PMWelcomeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The switch is static and not tied to one window, so it is set before a test opens any.
        PMWelcomeWindow::setLoadSidebarContent(false);
        // The spaces and line ends around the subtitle and the address are deliberate: the
        // expected values further down are the trimmed ones.
        writeFile(folder.filePath(QStringLiteral("subtitle.html")), "  Learn with cards \n");
        writeFile(folder.filePath(QStringLiteral("description.html")), "Some <b>words</b>");
        writeFile(folder.filePath(QStringLiteral("sidebar.url")), " https://www.lernwick.com/sidebar\n");
        pages.resourceFolder = folder.path();
    }
    void TearDown() override
    {
        // The controller is shared by the whole process and would carry over into the next test.
        // No event loop runs here, so its deferred deletion is delivered by hand, while the
        // defaults and the folder still exist.
        PMWelcomeWindow::resetSharedController();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir folder;
    // Initialised from the folder's path, so it must stay declared after the folder.
    UserDefaults defaults { folder.filePath(QStringLiteral("defaults.json")) };
    PMWelcomeWindowPages pages;
};

} // namespace

TEST_F(PMWelcomeWindowTest, ShownOnceUnlessForced)
{
    // Forcing beats an earlier showing, and a delegate that denies the very first launch keeps the
    // window away even when the key is unset.
    const struct {
        const char* name;
        bool shownBefore;
        std::optional<bool> force;
        std::optional<bool> veryFirst;
        bool shows;
    } cases[] = {
        { "first time", false, std::nullopt, std::nullopt, true },
        { "shown before", true, std::nullopt, std::nullopt, false },
        { "forced", true, true, std::nullopt, true },
        { "not the very first launch", false, std::nullopt, false, false },
        { "very first launch", false, std::nullopt, true, true },
    };
    for (const auto& c : cases) {
        defaults.setBool(PMWelcomeWindow::kDidShowWelcomeWindowKey, c.shownBefore);
        Delegate delegate;
        delegate.force = c.force;
        delegate.veryFirst = c.veryFirst;
        _PMWelcomeWindowController* window
            = PMWelcomeWindow::showWelcomeWindowIfNeeded(&delegate, false, defaults, pages);
        EXPECT_EQ(window != nullptr, c.shows) << c.name;
        // The key becomes true once the window shows and is never cleared by a refusal. For "not
        // the very first launch" it stays false, so a window that was held back is not recorded as
        // shown.
        EXPECT_EQ(defaults.boolForKey(PMWelcomeWindow::kDidShowWelcomeWindowKey), c.shows || c.shownBefore) << c.name;
        // Drops the window before the delegate of this pass goes out of scope, and lets the next
        // case start without one.
        PMWelcomeWindow::resetSharedController();
    }
    // The last case left the key true, so the false below proves that debug mode clears it.
    PMWelcomeWindow::enableDebugMode(defaults);
    EXPECT_FALSE(defaults.boolForKey(PMWelcomeWindow::kDidShowWelcomeWindowKey));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("IncludeDebugMenu")));
}

TEST_F(PMWelcomeWindowTest, TextsSidebarAddressStartButtonAndShowAgain)
{
    Delegate delegate;
    delegate.name = QStringLiteral("Cards");
    _PMWelcomeWindowController* window = PMWelcomeWindow::showWelcomeWindowIfNeeded(&delegate, false, defaults, pages);
    ASSERT_NE(window, nullptr);
    _PMWelcomeWindowConfig* config = window->config();
    EXPECT_EQ(config->title(), QStringLiteral("Welcome to Cards"));
    EXPECT_EQ(config->startButtonLabel(), QStringLiteral("Start Cards"));
    EXPECT_EQ(config->subtitle(), QStringLiteral("Learn with cards"));
    EXPECT_EQ(config->description(), QStringLiteral("Some <b>words</b>"));
    // The icon is written after the window was created and is still found, so it is looked up when
    // asked for.
    writeFile(folder.filePath(QStringLiteral("app-icon.png")), "png");
    EXPECT_EQ(QUrl(config->appIcon()), QUrl::fromLocalFile(folder.filePath(QStringLiteral("app-icon.png"))));

    // The trimmed address is extended by the bundle identifier and by the version with a "v" in
    // front.
    EXPECT_EQ(PMWelcomeWindow::sidebarURL(folder.path()),
        QUrl(QStringLiteral("https://www.lernwick.com/sidebar/%1/v%2")
                 .arg(BundleInfo::identifier(), *BundleInfo::string(QStringLiteral("CFBundleShortVersionString")))));
    // The file is read again on each call; this http address yields no URL.
    writeFile(folder.filePath(QStringLiteral("sidebar.url")), "http://www.lernwick.com/sidebar/");
    EXPECT_FALSE(PMWelcomeWindow::sidebarURL(folder.path()));

    // A delegate without its own handling ignores the start button; one with it hears it.
    config->startButtonAction();
    EXPECT_TRUE(window->isVisible());
    // The delegate is asked anew at each click. The first click came while it declined, so the
    // count ends at 1, not 2.
    delegate.handlesStart = true;
    config->startButtonAction();
    EXPECT_EQ(delegate.starts, 1);

    // Ticking "show again" lets the window come again.
    window->showAgainCheckbox()->setChecked(true);
    // The box takes effect on closing: ticked, it turns the key back to false, which is what
    // allows the second window below to open.
    window->closeWelcomeWindow();
    EXPECT_FALSE(defaults.boolForKey(PMWelcomeWindow::kDidShowWelcomeWindowKey));
    QCoreApplication::processEvents(); // the closed window is let go on the next pass
    // Processing events does not deliver deferred deletions at this loop level, so they are sent
    // explicitly before the shared pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(PMWelcomeWindow::sharedController(), nullptr);

    // Without a delegate the start button closes the window, and an unticked box keeps it away.
    _PMWelcomeWindowController* again = PMWelcomeWindow::showWelcomeWindowIfNeeded(nullptr, false, defaults, pages);
    ASSERT_NE(again, nullptr);
    again->config()->startButtonAction();
    EXPECT_FALSE(again->isVisible());
    EXPECT_TRUE(defaults.boolForKey(PMWelcomeWindow::kDidShowWelcomeWindowKey));
}
