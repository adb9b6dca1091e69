// The cover editor wired into the application: the card editor that the application registers
// carries the cover sheet's opening button on its cover page, in every view it makes, and the
// debug menu of the application's deck windows carries the cover's developer tools.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWCoverRegistration.h"
#include "LWDebugMenuDelegate.h"
#include "LWDeckViewRegistry.h"
#include "LWTableOfContentsViewController.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

TEST(LWCoverRegistration, EveryCardEditorViewHasTheCoverButtonOnItsCoverPage)
{
    LWDeckViewRegistry registry;
    LWRegisterCardEditorWithCover(registry);
    // Two views from one registration: a button put only on the first view made would leave the
    // second without one.
    for (int view = 0; view < 2; ++view) {
        // The registry hands over a bare pointer, and the test takes ownership so that each view
        // is deleted at the end of its round.
        std::unique_ptr<LWDeckRepresentationViewController> made(
            registry.makeView(LWDeckViewRegistry::kTableOfContentsViewControllerClassName));
        auto* editor = dynamic_cast<LWTableOfContentsViewController*>(made.get());
        ASSERT_NE(editor, nullptr);
        QWidget* page = editor->coverStylePage();
        ASSERT_NE(page, nullptr);
        // The search goes through the whole page by object name. Exactly one match is wanted, so
        // adding the button twice fails as well as leaving it out.
        const QList<QPushButton*> buttons = page->findChildren<QPushButton*>(QStringLiteral("editCoverButton"));
        EXPECT_EQ(buttons.size(), 1) << "view " << view;
    }
}

// The order of the members matters: the defaults take their file path from the temporary folder
// and the controller takes the defaults, so each must be built before the next.
class LWCoverRegistrationTest : public DeckFileTest {
protected:
    QTemporaryDir m_settingsDir;
    UserDefaults defaults { m_settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

TEST_F(LWCoverRegistrationTest, TheDeckWindowsDebugMenuCarriesTheCoverToolsAfterTheMessageCentreReset)
{
    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    // Checked before the first window is taken, since an empty list has none to give.
    ASSERT_EQ(windows.size(), 1);
    QWidget* window = windows.first()->window();
    auto* menu = window->findChild<QMenu*>(QStringLiteral("debugMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList items;
    // Separators are written as "-", so that the grouping of the menu is compared along with the
    // titles.
    for (const QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    const qsizetype reset = items.indexOf(QStringLiteral("Reset Message Centre"));
    ASSERT_GE(reset, 0);
    // Six entries from the reset on: the reset itself, a separator, the three cover tools and a
    // closing separator. What stands before the reset is left open, so other items may be added
    // there.
    EXPECT_EQ(items.mid(reset, 6),
        QStringList({ QStringLiteral("Reset Message Centre"), QStringLiteral("-"), QStringLiteral("Produce Shadow Icons…"),
            QStringLiteral("Produce Cover Stylesheet…"), QStringLiteral("Export Thumbnail Cover Images…"),
            QStringLiteral("-") }));
    // A command holding no function counts as false here, so each title in the menu must have
    // something to run.
    for (const LWDeveloperCommand& command : LWCoverDeveloperCommands())
        EXPECT_TRUE(command.run) << command.title.toStdString();

    window->close();
    // The document may leave the controller only after the event loop has run, so the test waits
    // up to ten seconds for that before the interface and then the controller are destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}
