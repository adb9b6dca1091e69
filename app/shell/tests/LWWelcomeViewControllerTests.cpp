/*
 * Drives the welcome page by calls, keys and clicks and compares the ordered list of what it asked
 * for. One log object serves as both the page's document actions and its delegate, so completions
 * and document calls land in a single list and their order can be checked. The page gets its
 * paths, timers and cover maker before a test loads its view. Loading ends while the event loop
 * runs, so tests wait for it, whereas the delay of the loading view is fired by hand.
 */
#include "LWButtons.h"
#include "LWSampleCards.h"
#include "LWShellTestSupport.h"
#include "LWWelcomeDocumentActions.h"
#include "LWWelcomeViewController.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An upper bound for a failing run, not a pause: the waits return as soon as their condition
// holds.
constexpr int kLoadTimeoutMs = 10000;

// Writes down, in order, the completions of the page and the calls it makes for documents.
class EventLog : public LWWelcomeDocumentActions, public LWCanvasEmbeddedViewControllerDelegate {
public:
    QStringList events;
    void openDeckAtPath(const QString& path) override { events << QStringLiteral("open ") + path; }
    void showOpenPanel() override { events << QStringLiteral("open panel"); }
    void makeNewDeck() override { events << QStringLiteral("new deck"); }
    void openUntitledCopyOf(const QString& path, const QString& displayName) override
    {
        events << QStringLiteral("untitled copy ") + displayName;
        // Kept apart from the event text, which names only the display name; the sample deck test
        // opens the file at this path.
        copiedPath = path;
    }
    void embeddedViewControllerDidComplete(LWCanvasEmbeddedViewController*) override
    {
        events << QStringLiteral("complete");
    }
    QString copiedPath;
};

class LWWelcomeViewControllerTest : public testing::Test {
protected:
    LWWelcomeViewControllerTest()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
    {
    }

    // A page over these recent paths whose covers come from `maker` (none when empty).
    std::unique_ptr<LWWelcomeViewController> makePage(
        const QStringList& paths, _LWRecentItem::ThumbnailMaker maker = {})
    {
        // The page gets a plain pointer to the log, so it must be destroyed before the fixture.
        // Tests ensure this by holding the page in a local variable.
        auto page = std::make_unique<LWWelcomeViewController>(&log, defaults);
        page->setDelegate(&log);
        page->setRecentDocumentPaths(paths);
        page->setTimerFactory(timers.factory());
        page->setSampleCopyFolder(folder.path());
        // An empty maker is replaced by one that answers "no cover" at once, so tests that are not
        // about covers do not depend on drawing any.
        page->setThumbnailMaker(maker ? maker : [](const QString&, const QSize&) { return std::optional<QImage>(); });
        page->resize(780, 480);
        return page;
    }
    // Creates an empty file, which is enough for a path to count as existing. The file is closed
    // when the local QFile goes out of scope.
    QString existingDeck(const QString& name)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
    static bool waitUntilLoaded(LWWelcomeViewController& page, qsizetype count)
    {
        // Both conditions are needed: the decks may have arrived while the loading view is still
        // up. isVisibleTo tells whether a view would show if the page did, so this also works for
        // pages that are never put on screen.
        return QTest::qWaitFor(
            [&] { return page.recentDecks().size() == count && !page.loadingView()->isVisibleTo(&page); },
            kLoadTimeoutMs);
    }

    // Must stay the first member: the constructor asks it for the path of the defaults file. Being
    // destroyed last, it also keeps its files until the other members are gone.
    QTemporaryDir folder;
    UserDefaults defaults;
    EventLog log;
    LWFakeTimers timers;
};

TEST(_LWRecentItem, TitleIsTheFileNameAndSubtitleThePathWithoutTheHomeFolder)
{
    const QString home = QStringLiteral("/home/ann/");
    struct Case {
        const char* path;
        const char* subTitle;
    };
    // Below the home folder the prefix is dropped and the text starts with the first folder.
    // Elsewhere the root counts as an empty first part, hence the leading separator. "/home/anna"
    // shares the letters of "/home/ann" but not its closing slash, so it is treated as outside.
    for (const Case& c : {
             Case { "/home/ann/Documents/x.flashcards", "Documents \u25B8 x.flashcards" },
             Case { "/media/usb/x.flashcards", " \u25B8 media \u25B8 usb \u25B8 x.flashcards" },
             Case { "/home/anna/x.flashcards", " \u25B8 home \u25B8 anna \u25B8 x.flashcards" },
         })
        EXPECT_EQ(_LWRecentItem::subTitleForPath(QString::fromUtf8(c.path), home), QString::fromUtf8(c.subTitle));

    QTemporaryDir folder;
    const QString present = folder.filePath(QStringLiteral("Present.flashcards"));
    // Opening for writing is what creates the file; the temporary object closes it at the end of
    // the statement.
    QFile(present).open(QIODevice::WriteOnly);
    const QString gone = folder.filePath(QStringLiteral("Gone.flashcards"));
    int thumbnailsAsked = 0;
    // The missing file comes first in the list, which shows that such an entry keeps its place and
    // its title and goes without a cover.
    const QList<_LWRecentItem> items
        = _LWRecentItem::itemsForPaths({ gone, present }, home, QSize(80, 56), [&](const QString&, const QSize& size) {
              ++thumbnailsAsked;
              return std::optional<QImage>(QImage(size, QImage::Format_ARGB32));
          });
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].title, QStringLiteral("Gone.flashcards"));
    EXPECT_FALSE(items[0].fileExists);
    EXPECT_FALSE(items[0].icon.has_value());
    EXPECT_EQ(items[1].fileURL, QUrl::fromLocalFile(present));
    EXPECT_TRUE(items[1].fileExists);
    ASSERT_TRUE(items[1].icon.has_value());
    EXPECT_EQ(items[1].icon->size(), QSize(80, 56));
    // One call for two paths: the maker is not asked for a file that does not exist.
    EXPECT_EQ(thumbnailsAsked, 1);
}

TEST_F(LWWelcomeViewControllerTest, WithoutRecentDecksThePlaceholderShows)
{
    auto page = makePage({});
    page->loadViewIfNeeded();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return page->noRecentDecksPlaceholderView()->isVisibleTo(page.get()); }, kLoadTimeoutMs));
    EXPECT_FALSE(page->tableView()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->loadingView()->isVisibleTo(page.get()));
    // The timer was made but is not running, so it cannot bring up the loading view over the
    // placeholder later.
    EXPECT_FALSE(timers.timer(0).active);
}

TEST_F(LWWelcomeViewControllerTest, TheLoadingViewShowsOnlyWhenLoadingTakesLongerThanHalfASecond)
{
    const QString deck = existingDeck(QStringLiteral("Slow.flashcards"));
    // Starts with no permits, so the maker blocks until the test releases it and the load stays
    // unfinished for as long as needed. Were the maker called on the test's own thread before
    // that, the test would hang. Declared before the page so that it outlives it.
    QSemaphore release;
    auto page = makePage({ deck }, [&](const QString&, const QSize&) {
        release.acquire();
        return std::optional<QImage>();
    });
    page->loadViewIfNeeded();
    ASSERT_EQ(timers.count(), 1);
    EXPECT_EQ(timers.timer(0).delay, std::chrono::milliseconds(500));
    // The load has begun but the timer has not fired, so nothing shows yet.
    EXPECT_FALSE(page->loadingView()->isVisibleTo(page.get()));

    // Takes the place of half a second passing; it returns false if the page had not started the
    // timer.
    ASSERT_TRUE(timers.fire(0));
    EXPECT_TRUE(page->loadingView()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->tableView()->isVisibleTo(page.get()));

    // One permit is enough, as there is one deck and so one cover to make.
    release.release();
    ASSERT_TRUE(waitUntilLoaded(*page, 1));
    EXPECT_TRUE(page->tableView()->isVisibleTo(page.get()));
}

TEST_F(LWWelcomeViewControllerTest, AQuickLoadCancelsTheLoadingView)
{
    auto page = makePage({ existingDeck(QStringLiteral("Quick.flashcards")) });
    page->loadViewIfNeeded();
    ASSERT_TRUE(waitUntilLoaded(*page, 1));
    // The timer was never fired here, so being inactive means that the page stopped it when the
    // load ended.
    EXPECT_FALSE(timers.timer(0).active);
    EXPECT_TRUE(page->tableView()->isVisibleTo(page.get()));
    EXPECT_FALSE(page->noRecentDecksPlaceholderView()->isVisibleTo(page.get()));
}

TEST_F(LWWelcomeViewControllerTest, EachActionCompletesThePageOnceInItsOrderWithTheDocumentCall)
{
    const QString deck = existingDeck(QStringLiteral("Mine.flashcards"));
    struct Case {
        const char* name;
        std::function<void(LWWelcomeViewController&)> action;
        QStringList events;
    };
    // The order differs by action: the selected deck is opened before the page completes, while
    // the other document calls come after completion. Closing makes no document call.
    const QList<Case> cases {
        { "open selected",
            [](LWWelcomeViewController& page) {
                // select() leaves the current index alone, unlike setCurrentIndex() in the test of
                // the Return key.
                page.tableView()->selectionModel()->select(
                    page.tableView()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
                page.openSelectedDeck();
            },
            { QStringLiteral("open ") + deck, QStringLiteral("complete") } },
        { "open another", [](LWWelcomeViewController& page) { page.openAnotherDeck(); },
            { QStringLiteral("complete"), QStringLiteral("open panel") } },
        { "new deck", [](LWWelcomeViewController& page) { page.makeNewDeck(); },
            { QStringLiteral("complete"), QStringLiteral("new deck") } },
        { "sample", [](LWWelcomeViewController& page) { page.openSampleCards(); },
            { QStringLiteral("complete"), QStringLiteral("untitled copy Sample Cards") } },
        { "close", [](LWWelcomeViewController& page) { page.closeWelcomeWindow(); }, { QStringLiteral("complete") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.events.clear();
        // A page completes only once, so every case needs a new one.
        auto page = makePage({ deck });
        page->loadViewIfNeeded();
        ASSERT_TRUE(waitUntilLoaded(*page, 1));
        c.action(*page);
        EXPECT_EQ(log.events, c.events);
        // Whatever the user does next, the page has completed.
        c.action(*page);
        page->closeWelcomeWindow();
        EXPECT_EQ(log.events, c.events);
    }
}

TEST_F(LWWelcomeViewControllerTest, ReturnActivatesTheDefaultButtonAndInTheListOpensTheSelectedDeck)
{
    const QString deck = existingDeck(QStringLiteral("Mine.flashcards"));
    {
        // The block destroys this window before the second page is shown and made active.
        auto page = makePage({ deck });
        page->show();
        page->loadViewIfNeeded();
        ASSERT_TRUE(waitUntilLoaded(*page, 1));
        EXPECT_TRUE(page->defaultButton()->isDefault());
        page->activateWindow();
        // Keyboard focus takes effect only in an active window, so the wait comes before
        // setFocus().
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        page->showAgainCheckbox()->setFocus();
        // The checkbox has the focus, yet Return makes a new deck: the key goes on to the default
        // button.
        QTest::keyClick(page->showAgainCheckbox(), Qt::Key_Return);
        EXPECT_EQ(log.events, QStringList({ QStringLiteral("complete"), QStringLiteral("new deck") }));
    }
    log.events.clear();
    {
        auto page = makePage({ deck });
        page->show();
        page->loadViewIfNeeded();
        ASSERT_TRUE(waitUntilLoaded(*page, 1));
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        const QModelIndex first = page->tableView()->model()->index(0, 0);
        page->tableView()->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
        page->tableView()->setFocus();
        QTest::keyClick(page->tableView(), Qt::Key_Return);
        // The same key now opens the selected deck, and the absence of "new deck" shows that the
        // default button was not pressed as well.
        EXPECT_EQ(log.events, QStringList({ QStringLiteral("open ") + deck, QStringLiteral("complete") }));
    }
}

TEST_F(LWWelcomeViewControllerTest, TheFileMenusKeysForNewAndOpenWorkWithoutAMenuBar)
{
    const QString deck = existingDeck(QStringLiteral("Mine.flashcards"));
    const QList<QPair<Qt::Key, QString>> cases {
        { Qt::Key_N, QStringLiteral("new deck") },
        { Qt::Key_O, QStringLiteral("open panel") },
    };
    for (const auto& [key, event] : cases) {
        SCOPED_TRACE(event.toStdString());
        log.events.clear();
        auto page = makePage({ deck });
        page->show();
        page->loadViewIfNeeded();
        ASSERT_TRUE(waitUntilLoaded(*page, 1));
        page->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
        // With the focus in the list, the shortcuts have to work from inside a child view that
        // handles keys itself.
        page->tableView()->setFocus();
        QTest::keyClick(page->tableView(), key, Qt::ControlModifier);
        EXPECT_EQ(log.events, QStringList({ QStringLiteral("complete"), event }));
    }
}

TEST_F(LWWelcomeViewControllerTest, OpeningWithoutASelectionDoesNothing)
{
    auto page = makePage({ existingDeck(QStringLiteral("Mine.flashcards")) });
    page->loadViewIfNeeded();
    ASSERT_TRUE(waitUntilLoaded(*page, 1));
    page->openSelectedDeck();
    // Not even a completion is logged, so the page stays open for another choice.
    EXPECT_TRUE(log.events.isEmpty());
}

TEST_F(LWWelcomeViewControllerTest, TheSampleDeckOpensAsACopyAndTheResourceStaysAsItWas)
{
    QFile resource(LWSampleCards::resourcePath());
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QByteArray original = resource.readAll();
    auto page = makePage({});
    // The view is never loaded here: opening the sample does not depend on it.
    page->openSampleCards();
    ASSERT_FALSE(log.copiedPath.isEmpty());
    // The added slash makes sure that the file lies inside the folder and not in a sibling whose
    // name begins the same way.
    EXPECT_TRUE(log.copiedPath.startsWith(folder.path() + QLatin1Char('/')));
    QFile copy(log.copiedPath);
    // Asking for write access is part of the check: a copy left read-only would fail here.
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    EXPECT_EQ(copy.readAll(), original);
    copy.write("changed");
    copy.close();
    // A new QFile reads the resource afresh, after the copy has been changed and closed.
    QFile again(LWSampleCards::resourcePath());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), original);
}

TEST_F(LWWelcomeViewControllerTest, TheShowAgainCheckboxFollowsTheUserDefaultBothWays)
{
    // Set before the page exists, so the first state of the checkbox can only come from the stored
    // value.
    defaults.setBool(LWWelcomeViewController::kShowWelcomeRecentDecksKey, true);
    auto page = makePage({});
    EXPECT_TRUE(page->showAgainCheckbox()->isChecked());
    page->showAgainCheckbox()->click();
    EXPECT_FALSE(defaults.boolForKey(LWWelcomeViewController::kShowWelcomeRecentDecksKey));
    defaults.setBool(LWWelcomeViewController::kShowWelcomeRecentDecksKey, true);
    // No event loop runs between the write and this check, so the page has to follow the default
    // at once.
    EXPECT_TRUE(page->showAgainCheckbox()->isChecked());
}

} // namespace

// The close button fades in with the pointer over the page and hides itself once faded out: on
// screen it sits in the side column above the title, clear of it, and keeps its place while hidden;
// a real click closes the page only while it shows.
TEST_F(LWWelcomeViewControllerTest, TheCloseButtonShowsOnlyWhileThePointerIsOverThePage)
{
    auto page = makePage({});
    page->show();
    page->loadViewIfNeeded();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    auto* close = qobject_cast<LWAutoHideButton*>(page->closeButton());
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->isHidden()) << "faded out from the start";
    // Taken in page coordinates while the button is hidden, to compare with the same measurement
    // once it shows.
    const QRect title(page->titleTextField()->mapTo(page.get(), QPoint()), page->titleTextField()->size());

    // Called directly in place of a real pointer, so the result does not depend on where the mouse
    // happens to be.
    page->mouseDidEnter();
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->alphaValue() == 1.0; }, 5000));
    EXPECT_TRUE(close->isVisible());
    const QRect button(close->mapTo(page.get(), QPoint()), close->size());
    EXPECT_TRUE(page->rect().contains(button));
    EXPECT_FALSE(button.intersects(title));
    EXPECT_EQ(QRect(page->titleTextField()->mapTo(page.get(), QPoint()), page->titleTextField()->size()), title)
        << "the title does not move when the button shows";
    const QImage image = page->grab().toImage();
    // On a high-density screen the grabbed image has more pixels than the page has units: at a
    // ratio of 2, a button at (10, 12) begins at pixel (20, 24).
    const QRect pixels(button.topLeft() * image.devicePixelRatio(), button.size() * image.devicePixelRatio());
    // Each pixel darker than middle grey adds one. The low threshold only tells a drawn cross from
    // an empty background, whatever the exact strokes.
    int dark = 0;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 3) << "the cross is drawn";

    page->mouseDidExit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->isHidden(); }, 5000));
    // The click goes to the page at the place where the button was last seen.
    QTest::mouseClick(page.get(), Qt::LeftButton, {}, button.center());
    EXPECT_TRUE(log.events.isEmpty()) << "no click reaches a button that cannot be seen";

    page->mouseDidEnter();
    // Being visible is enough for a click; the fade need not have finished.
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->isVisible(); }, 5000));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_EQ(log.events, QStringList({ QStringLiteral("complete") }));
}
