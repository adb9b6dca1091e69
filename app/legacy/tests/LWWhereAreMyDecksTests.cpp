// The where-are-my-decks sheet and the deck windows' all-decks toolbar item: the counts and labels of
// folders on disk, the fallbacks, the cloud pair without a container, and the item's way from the
// toolbar to the sheet and out of the toolbar again.

#include "../../shell/tests/DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWAllDecksToolbarItem.h"
#include "LWButtons.h"
#include "LWApplicationUI.h"
#include "LWDataStoreUpgrade_v2_to_g3_ViewController.h"
#include "LWFlashcardsDocumentWindow.h"
#include "LWMainBundleStrings.h"
#include "LWUserDefaultsKeys.h"
#include "LWWhereAreMyDecksWindowController.h"
#include "PMCustomerSupportController.h"
#include "PMFileSystem.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <gtest/gtest.h>
#include <optional>
#include <span>

namespace {

// Builds real folders and settings files in temporary directories, shows the sheet or deck windows
// over them, and checks what the widgets say and which paths reach a recording opener. In the
// sheet tests, settings go in first, then showSheet waits for the background counts, and only then
// are labels read and buttons clicked. The toolbar tests run the item over bare windows sharing
// one settings object, then over a real deck document whose activity queue shows how long the
// sheet holds it. Waits in both groups share this upper limit, so a slow machine delays a test
// while a lost signal still fails it.
constexpr int kSheetTimeoutMs = 20000;

// Makes each item under `folder`; a name ending in '/' is a folder.
void makeItems(const QString& folder, const QStringList& items)
{
    for (const QString& item : items) {
        const QString path = folder + QLatin1Char('/') + item;
        if (item.endsWith(QLatin1Char('/'))) {
            ASSERT_TRUE(QDir().mkpath(path));
            continue;
        }
        // Parent folders are made first because opening a file does not create them:
        // "Sub/C.flashcards" needs "Sub" to exist. The file stays empty, so these tests count by
        // name and kind of entry, not by content.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
}

class WhereAreMyDecksTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The opener given to the sheet captures this fixture, so the sheet has to go before the
        // fixture's members do. A test may have deleted it already; the QPointer is then null and
        // nothing is deleted twice.
        if (sheet)
            delete sheet.data();
    }

    // The sheet over `defaults` and `container`, shown, once both counts have set their labels.
    LWWhereAreMyDecksWindowController& showSheet(std::optional<QUrl> container = std::nullopt)
    {
        // Overwrites the pointer without deleting an earlier sheet, so a test that calls this
        // again must delete the previous one first.
        sheet = new LWWhereAreMyDecksWindowController(defaults, std::move(container));
        // Replaces the real opening of folders with a record in `opened`, so clicks can be checked
        // without starting a file manager.
        sheet->setFolderOpener([this](const QString& path) { opened << path; });
        bool counted = false;
        // Connected before show(), so the signal is caught even if counting finishes while the
        // sheet is being shown.
        QObject::connect(sheet, &LWWhereAreMyDecksWindowController::countsFinished, [&counted] { counted = true; });
        sheet->show();
        // EXPECT rather than ASSERT, because an ASSERT needs a function returning void. After a
        // timeout the sheet is still returned and the label checks run on whatever it shows.
        EXPECT_TRUE(QTest::qWaitFor([&] { return counted; }, kSheetTimeoutMs));
        return *sheet;
    }

    // Declared before `defaults`, whose file path is built from it, and destroyed after it.
    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
    // Becomes null by itself when the sheet is deleted, whether by a test or by TearDown.
    QPointer<LWWhereAreMyDecksWindowController> sheet;
    QStringList opened;
};

} // namespace

TEST_F(WhereAreMyDecksTest, CountsTheDeckDocumentsDirectlyInsideTheWizardsFolder)
{
    // In "Decks", A and B count, notes.txt has another ending and C lies one level down, which
    // gives 2. In "Mixed", the hidden file and the folder E count, while the upper-case ending,
    // the bare "flashcards" and the ".txt" name do not, so again 2.
    const struct {
        const char* folder;
        QStringList items;
        const char* label;
        bool exists = true;
    } cases[] = {
        { "Decks", { "A.flashcards", "B.flashcards", "notes.txt", "Sub/C.flashcards" }, "Decks (2)" },
        // Case matters; hidden items and folders named as decks count.
        { "Mixed", { "D.FLASHCARDS", ".hidden.flashcards", "E.flashcards/", "flashcards", "F.flashcards.txt" },
            "Mixed (2)" },
        // The name is put in as it stands, placeholders and all.
        { "Decks %1 %2", { "A.flashcards" }, "Decks %1 %2 (1)" },
        { "Empty", {}, "Empty (0)" },
        // A folder that cannot be listed counts nothing.
        { "Missing", {}, "Missing (0)", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        // "Missing" is stored in the settings but not created, so its count runs on a path that
        // does not exist. The click below still expects that path to reach the opener.
        if (c.exists) {
            ASSERT_TRUE(QDir().mkpath(folder));
            makeItems(folder, c.items);
        }
        defaults.setObject(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey, folder);
        LWWhereAreMyDecksWindowController& shown = showSheet();
        EXPECT_EQ(shown.localFolderNameButton()->text(), QString::fromUtf8(c.label));
        EXPECT_FALSE(shown.localOutputFolderURL()) << "no bookmarks on Linux";
        QTest::mouseClick(shown.localFolderIconButton(), Qt::LeftButton);
        // value(0) gives an empty string when nothing was recorded, so a dead button fails the
        // comparison instead of reading past the end of the list.
        EXPECT_EQ(opened.value(0), folder) << "the icon opens the folder";
        opened.clear();
        // Each case needs a fresh sheet, since the next showSheet call overwrites this pointer.
        delete sheet.data();
    }
    // With no folder at all the count is zero, not an error.
    EXPECT_EQ(LWWhereAreMyDecksWindowController::countDecksInFolder(std::nullopt), 0);
}

TEST_F(WhereAreMyDecksTest, WithoutTheWizardsFolderTheDocumentsFolderIsShownAndOpened)
{
    const std::optional<QString> documents = PMFileSystem::documentsFolder();
    // Worked out from the same system lookup plus a home-folder fallback, so the test holds on
    // machines with or without a configured documents folder.
    const QString expected = documents && !documents->isEmpty() ? *documents : QDir::homePath() + "/Documents";
    // Never set, and set to an empty text: both name no folder.
    for (const bool emptyText : { false, true }) {
        SCOPED_TRACE(emptyText);
        // The unset case has to run first, because the empty text stays in the settings once
        // written.
        if (emptyText)
            defaults.setObject(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey, QString());
        LWWhereAreMyDecksWindowController& shown = showSheet();
        EXPECT_EQ(shown.localOutputPath(), expected);
        // Only the part before the count is compared, because this is the machine's real documents
        // folder and its number of decks is unknown.
        EXPECT_TRUE(shown.localFolderNameButton()->text().startsWith(QDir(expected).dirName() + " ("))
            << shown.localFolderNameButton()->text().toStdString();
        QTest::mouseClick(shown.localFolderNameButton(), Qt::LeftButton);
        EXPECT_EQ(opened, QStringList { expected });
        opened.clear();
        delete sheet.data();
    }
}

TEST_F(WhereAreMyDecksTest, TheHelpButtonShowsARoundQuestionMarkBadge)
{
    LWWhereAreMyDecksWindowController& shown = showSheet();
    QPushButton* help = shown.helpButton();
    const QSize iconSize = help->iconSize();
    const QImage icon = help->icon().pixmap(iconSize).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    // Sizes are taken from the rendered image rather than from iconSize, so the limits below scale
    // with the pixels actually produced.
    const int w = icon.width();
    const int h = icon.height();
    // A round badge: its corners are clear, its centre row is filled across most of its width.
    for (const QPoint corner : { QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1) })
        EXPECT_LT(qAlpha(icon.pixel(corner)), 40) << corner.x() << "," << corner.y();
    int filled = 0;
    for (int x = 0; x < w; ++x)
        filled += qAlpha(icon.pixel(x, h / 2)) > 200 ? 1 : 0;
    // At least seven tenths of the centre row must be nearly opaque: for a width of 30 that is 21
    // pixels.
    EXPECT_GE(filled, w * 7 / 10);
    // The mark inside differs from the badge: two colours, each on a good share of the badge.
    const QRgb badge = icon.pixel(w / 2 - w / 3, h / 2);
    // The badge colour was sampled on the centre row a third of the width left of the middle (x =
    // 5 for a width of 30), near the rim and away from a centred mark. Only nearly opaque pixels
    // whose grey level differs from it by more than 80 count as mark, which leaves out the soft
    // outer edge.
    int mark = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qAlpha(icon.pixel(x, y)) > 200 && qAbs(qGray(icon.pixel(x, y)) - qGray(badge)) > 80)
                ++mark;
    // The mark must cover a twentieth of the image, so 45 pixels of a 30 by 30 icon; a few stray
    // pixels are not enough.
    EXPECT_GE(mark, w * h / 20) << "no question mark drawn on the badge";

    // On screen: the badge's colour is in the button as drawn.
    const QImage drawn = help->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int badgePixels = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb pixel = drawn.pixel(x, y);
            // Compared channel by channel with a small tolerance, so slight blending or scaling by
            // the style does not hide the badge.
            if (qAbs(qRed(pixel) - qRed(badge)) < 24 && qAbs(qGreen(pixel) - qGreen(badge)) < 24
                && qAbs(qBlue(pixel) - qBlue(badge)) < 24)
                ++badgePixels;
        }
    // A third of the icon's area is enough, since the corners and the mark do not have the badge's
    // colour.
    EXPECT_GE(badgePixels, w * h / 3) << "the icon is not drawn in the button";
}

TEST_F(WhereAreMyDecksTest, WithoutACloudContainerTheCloudPairIsOffAndTheRestWorks)
{
    defaults.setObject(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey, dir.path());
    LWWhereAreMyDecksWindowController& shown = showSheet();
    const QString notSignedIn = LWMainBundleLocalizedString(QStringLiteral("WhereAreMyFilesiCloudNotSignedIn"));
    // Without this check, a lookup that handed back the key itself would let the next comparison
    // pass with the raw key on the button.
    EXPECT_NE(notSignedIn, QStringLiteral("WhereAreMyFilesiCloudNotSignedIn")) << "the table has a text for it";
    EXPECT_EQ(shown.iCloudFolderNameButton()->text(), notSignedIn);
    EXPECT_FALSE(shown.iCloudFolderIconButton()->isEnabled());
    EXPECT_FALSE(shown.iCloudFolderNameButton()->isEnabled());
    // Called directly because the disabled buttons cannot be clicked: the method itself must also
    // open nothing without a container.
    shown.showiCloudDocumentsFolderInFinder();
    EXPECT_TRUE(opened.isEmpty());

    EXPECT_TRUE(shown.localFolderNameButton()->isEnabled());
    EXPECT_TRUE(shown.defaultButton()->isDefault());
    QList<QUrl> mails;
    // The opener is shared by the whole class, not held by this sheet, so the previous one is kept
    // to be put back.
    const auto previous = PMCustomerSupportController::setURLOpener([&](const QUrl& url) {
        mails << url;
        return true;
    });
    QTest::mouseClick(shown.helpButton(), Qt::LeftButton);
    // Restored before the ASSERT below, which may leave the test early; the replacement refers to
    // the local `mails` and must not outlive it.
    PMCustomerSupportController::setURLOpener(previous);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails.first().scheme(), QStringLiteral("mailto"));

    // A container, should a system have one: its "Documents" folder is counted, the container opened.
    delete sheet.data();
    const QString container = dir.filePath(QStringLiteral("container"));
    makeItems(container, { "Documents/A.flashcards", "Documents/B.flashcards", "Documents/C.flashcards" });
    LWWhereAreMyDecksWindowController& withCloud = showSheet(QUrl::fromLocalFile(container));
    EXPECT_EQ(withCloud.iCloudFolderNameButton()->text(), QStringLiteral("iCloud Drive (3)"));
    EXPECT_TRUE(withCloud.iCloudFolderNameButton()->isEnabled());
    QTest::mouseClick(withCloud.iCloudFolderIconButton(), Qt::LeftButton);
    // No folder was opened earlier in this test, so the list must hold exactly this one entry: the
    // container, not the "Documents" folder inside it that was counted.
    EXPECT_EQ(opened, QStringList { container });
}

TEST(AllDecksToolbarItemTest, ComesFirstOnceInEveryWindowUntilTheUserRemovesIt)
{
    QTemporaryDir dir;
    for (const bool shown : { false, true }) {
        SCOPED_TRACE(shown);
        // Each pass has its own settings file, so the value stored in one cannot reach the other.
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults%1.json").arg(shown)));
        // A registered value is only a fallback and is not stored, which is what lets the later
        // checks tell a removed setting from one saved as false.
        defaults.registerDefaults({ { LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem, false } });
        if (shown)
            defaults.setBool(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem, true);
        LWAllDecksToolbarItem allDecks(defaults);
        // The first two windows receive the item; the third is kept back to be set up after the
        // removal.
        QMainWindow windows[3];
        int hints = 0;
        for (QMainWindow& window : std::span(windows, 2)) {
            window.addToolBar(QStringLiteral("View"))->addAction(QStringLiteral("Editor"));
            allDecks.addToWindow(window, [&hints] { ++hints; });
            // Adding twice to the same window must change nothing: the list of names below would
            // show a second item, and the click would count two hints.
            allDecks.addToWindow(window, [&hints] { ++hints; });
        }
        if (!shown) {
            EXPECT_FALSE(LWAllDecksToolbarItem::item(windows[0]));
            continue;
        }
        for (QMainWindow& window : std::span(windows, 2)) {
            QStringList names;
            // The plain "Editor" action has no object name, so its text stands in for it in the
            // comparison.
            for (QAction* action : window.findChild<QToolBar*>()->actions())
                names << (action->objectName().isEmpty() ? action->text() : action->objectName());
            EXPECT_EQ(names, QStringList({ "AllDecksToolbarItem", "AllDecksToolbarItemSpace", "Editor" }));
        }
        auto* button = qobject_cast<QToolButton*>(
            qobject_cast<QWidgetAction*>(LWAllDecksToolbarItem::item(windows[1]))->defaultWidget());
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Both windows share the counter, so 1 means that a single callback ran for the click.
        EXPECT_EQ(hints, 1);

        // "Remove from Toolbar" in one window: gone from all, the default with it, later windows too.
        ASSERT_EQ(button->actions().size(), 1);
        button->actions().first()->trigger();
        // Waits because the removal need not be complete when trigger() returns.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !LWAllDecksToolbarItem::item(windows[0]); }, kSheetTimeoutMs));
        EXPECT_FALSE(LWAllDecksToolbarItem::item(windows[1]));
        EXPECT_FALSE(windows[1].findChild<QAction*>(LWAllDecksToolbarItem::kSpaceIdentifier));
        EXPECT_FALSE(defaults.hasPersistentValue(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem));
        // A second object on the same file, opened while the first is still alive, sees only what
        // has already been written.
        UserDefaults reread(dir.filePath(QStringLiteral("defaults%1.json").arg(shown)));
        EXPECT_FALSE(reread.hasPersistentValue(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem))
            << "on disk at once";
        windows[2].addToolBar(QStringLiteral("View"));
        allDecks.addToWindow(windows[2], {});
        EXPECT_FALSE(LWAllDecksToolbarItem::item(windows[2]));
    }
}

// A window on a deck file, for the sheet that the All Decks item opens over it.
class AllDecksSheetOverADeck : public DeckFileTest { };

TEST_F(AllDecksSheetOverADeck, TheAllDecksItemShowsTheSheetAsAnActivityThatEndsWithTheSheet)
{
    QTemporaryDir settings;
    UserDefaults defaults(settings.filePath(QStringLiteral("defaults.json")));
    // Set before the deck window is created, since the item is added only where this setting is
    // on.
    defaults.setBool(LWUserDefaultsKeys::kShowLegacyAllDecksToolbarItem, true);
    DocumentController controller(defaults);
    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto* window = qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    ASSERT_NE(window, nullptr);
    Document* document = windows.first()->document();
    ASSERT_NE(document, nullptr);
    QAction* item = LWAllDecksToolbarItem::item(*window);
    ASSERT_NE(item, nullptr);

    item->trigger();
    QPointer<LWWhereAreMyDecksWindowController> sheet;
    // Waits for the sheet to exist and to be visible, as it can be found as a child before it is
    // shown. The condition also fills `sheet`, which the rest of the test uses.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (sheet = window->findChild<LWWhereAreMyDecksWindowController*>()) && sheet->isVisible(); },
        kSheetTimeoutMs));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    int followerRuns = 0;
    // Queued behind the sheet's activity, this follower works as a probe: it stays at 0 runs while
    // the sheet holds the document. It calls done() at once so that it does not hold the document
    // itself.
    document->performActivityWithSynchronousWaiting(true, [&](DocumentActivityQueue::CompletionHandler done) {
        ++followerRuns;
        done();
    });
    EXPECT_EQ(followerRuns, 0) << "the sheet's activity lasts while it shows";

    QTest::mouseClick(sheet->defaultButton(), Qt::LeftButton);
    // Checked straight after the click with no wait, so closing must end the activity within the
    // click. Deleting the controller may come later, hence the wait that follows.
    EXPECT_EQ(followerRuns, 1) << "closing the sheet ended its activity";
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, kSheetTimeoutMs)) << "the sheet let go of its controller";
    window->close();
    // The document must leave the controller once its only window closes, which would fail if an
    // activity were still holding it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, kSheetTimeoutMs));
}

// The folder pairs on screen: the picture is an image button, the name a button without a bezel;
// each pair shows inside the sheet without overlapping, and a real click on either opens the folder.
TEST_F(WhereAreMyDecksTest, TheFolderPairsAreAnImageAndANameThatOpenTheFolder)
{
    defaults.setObject(LWDataStoreUpgrade_v2_to_g3_ViewController::kLocalOutputFolderPathKey, dir.path());
    LWWhereAreMyDecksWindowController& shown = showSheet();
    // The window must really be on screen before positions are measured and clicks are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    QPushButton* icon = shown.localFolderIconButton();
    QPushButton* name = shown.localFolderNameButton();
    EXPECT_NE(qobject_cast<LWImageButton*>(icon), nullptr);
    EXPECT_NE(qobject_cast<LWNoBezelButton*>(name), nullptr);
    // Maps into the sheet's coordinates, so widgets with different parents can be compared with
    // one another.
    const auto inSheet = [&](const QWidget* widget) { return QRect(widget->mapTo(&shown, QPoint()), widget->size()); };
    QList<QRect> placed;
    // The casts give the braced list a single element type, which the loop needs.
    for (QWidget* widget : { static_cast<QWidget*>(icon), static_cast<QWidget*>(name),
             static_cast<QWidget*>(shown.iCloudFolderIconButton()), static_cast<QWidget*>(shown.iCloudFolderNameButton()),
             static_cast<QWidget*>(shown.helpButton()), static_cast<QWidget*>(shown.defaultButton()) }) {
        const QRect rect = inSheet(widget);
        EXPECT_TRUE(widget->isVisible()) << widget->objectName().toStdString();
        EXPECT_TRUE(shown.rect().contains(rect)) << widget->objectName().toStdString();
        // Comparing only with the widgets already placed covers each pair once: 15 comparisons for
        // the six widgets.
        for (const QRect& other : std::as_const(placed))
            EXPECT_FALSE(rect.intersects(other)) << widget->objectName().toStdString();
        placed << rect;
    }
    for (const QPushButton* label : { name, shown.iCloudFolderNameButton() })
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << "the whole name shows: " << label->text().toStdString();
    // The name is drawn on the sheet's own background: no bezel around it.
    const QImage image = shown.grab().toImage();
    const QRect nameRect = inSheet(name);
    const QColor sheetColour = shown.palette().color(QPalette::Window);
    // The corners lie one pixel inside the button, where a frame or filled bezel would show. The
    // grabbed image is in device pixels, so at a ratio of 2 the point (10, 20) is read at (20,
    // 40).
    for (const QPoint& corner : { nameRect.topLeft() + QPoint(1, 1), nameRect.bottomRight() - QPoint(1, 1) })
        EXPECT_EQ(image.pixelColor(corner * image.devicePixelRatio()), sheetColour);

    QTest::mouseClick(icon, Qt::LeftButton);
    QTest::mouseClick(name, Qt::LeftButton);
    // Two equal entries show that the picture and the name each opened the folder exactly once.
    EXPECT_EQ(opened, QStringList({ dir.path(), dir.path() }));
}
