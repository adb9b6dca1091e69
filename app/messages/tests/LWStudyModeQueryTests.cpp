// Whether any deck window studies: asked of the application's windows, false without any, and false
// for a window that is closing (its study screen asks as it stops, to turn the remote control off).
#include "../../shell/tests/DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWDeckWindowHost.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {
class LWStudyModeQueryTest : public DeckFileTest {
protected:
    // Folder, defaults and controller build on one another in this order and are destroyed in
    // reverse.
    QTemporaryDir settings;
    UserDefaults defaults { settings.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};
} // namespace

TEST_F(LWStudyModeQueryTest, OnlyAnOpenDeckWindowShowingItsStudyScreenCounts)
{
    LWApplicationUI ui(controller, defaults);
    EXPECT_FALSE(ui.hasAtLeastOneDocumentWindowInStudyMode()) << "no document";

    writeDeckFile(path, testDeck());
    ui.openDocumentAtPath(path);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    ASSERT_EQ(windows.size(), 1);
    // The window controller in the list is only the host; the object that switches between editor
    // and study screen is reached through it.
    LWFlashcardsDocumentWindowController* deckWindow
        = qobject_cast<LWDeckWindowHost*>(windows.first())->deckWindowController();
    // Opening a document starts in the editor, so an open window alone does not count.
    EXPECT_FALSE(ui.hasAtLeastOneDocumentWindowInStudyMode()) << "the editor shows";

    deckWindow->switchToStudyMode();
    EXPECT_TRUE(ui.hasAtLeastOneDocumentWindowInStudyMode());
    deckWindow->switchToEditor();
    EXPECT_FALSE(ui.hasAtLeastOneDocumentWindowInStudyMode());
    deckWindow->switchToStudyMode();
    ASSERT_TRUE(ui.hasAtLeastOneDocumentWindowInStudyMode());

    // Called directly, ahead of the real close, so the window and its document still exist while
    // the answer must already be false.
    deckWindow->windowWillClose();
    EXPECT_FALSE(ui.hasAtLeastOneDocumentWindowInStudyMode()) << "a closing window studies no more";
    windows.first()->window()->close();
    // The close finishes in the event loop. Waiting for the empty list makes the last query run
    // without any document, as the first one did.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
    EXPECT_FALSE(ui.hasAtLeastOneDocumentWindowInStudyMode());
}
