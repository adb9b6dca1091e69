// The current deck document follows the deck window that was active last (other windows, such as
// the find panel, leave it), and the find panel wired as main() wires it searches there.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWAppDelegate.h"
#include "LWApplicationUI.h"
#include "LWCurrentDeckWindow.h"
#include "LWDeckWindowHost.h"
#include "LWFindPanelRegistration.h"
#include "LWFindPanelController.h"
#include "LWFlashcardsDocumentWindowController.h"
#include "LWSearchFieldWithFeedback.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QFileInfo>

namespace {

class LWCurrentDeckWindowTest : public DeckFileTest {
protected:
    void TearDown() override
    {
        LWFindPanel::setSharedFindPanel(nullptr);
        LWFindPanelController::setCurrentDeckSearch({});
        for (Document* document : controller.documents()) {
            document->updateChangeCount(DocumentChangeType::ChangeCleared);
            document->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DeckFileTest::TearDown();
    }

    QWidget* windowOf(const Document* document) const
    {
        const QList<WindowController*> windows = ui.documentWindowing().windowControllers(document);
        return windows.isEmpty() ? nullptr : windows.last()->window();
    }
    bool activate(QWidget* window)
    {
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    QTemporaryDir settingsDir;
    UserDefaults defaults { settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
    LWApplicationUI ui { controller, defaults };
};

} // namespace

TEST_F(LWCurrentDeckWindowTest, TheDeckWindowActiveLastIsSearchedByTheFindPanel)
{
    const QString second = QFileInfo(path).dir().filePath(QStringLiteral("Second.flashcards"));
    writeDeckFile(path, testDeck());
    writeDeckFile(second, testDeck());
    LWCurrentDeckWindow current(ui.documentWindowing());
    LWRegisterFindPanel(current);
    EXPECT_EQ(current.currentDocument(), nullptr);

    ui.openDocumentAtPath(path);
    ui.openDocumentAtPath(second);
    ASSERT_EQ(controller.documents().size(), 2);
    Document* first = controller.documents().first();
    ASSERT_TRUE(activate(windowOf(first)));
    EXPECT_EQ(current.currentDocument(), first);
    auto* firstHost = qobject_cast<LWDeckWindowHost*>(ui.documentWindowing().windowControllers(first).last());
    ASSERT_NE(firstHost, nullptr);
    EXPECT_EQ(current.currentDeckWindowController(), firstHost->deckWindowController());

    // The panel takes the focus; the deck behind it stays current. A card number is found at once; a
    // text the plain card page does not find flashes the field.
    LWFindPanel* panel = LWFindPanel::sharedFindPanel();
    ASSERT_NE(panel, nullptr);
    panel->showWindow();
    LWFindPanelController* controllerOfPanel = LWFindPanelController::sharedFindPanelController();
    // On the deck window: at its top, inside its width.
    const QRect deckFrame = windowOf(first)->geometry();
    const QRect panelFrame = controllerOfPanel->geometry();
    EXPECT_EQ(controllerOfPanel->parentWidget(), windowOf(first));
    EXPECT_EQ(panelFrame.top(), deckFrame.top());
    EXPECT_GE(panelFrame.left(), deckFrame.left());
    EXPECT_LE(panelFrame.right(), deckFrame.right());
    ASSERT_TRUE(activate(controllerOfPanel));
    EXPECT_EQ(current.currentDocument(), first);
    controllerOfPanel->searchField()->setText(QStringLiteral("#2"));
    panel->findNext();
    EXPECT_FALSE(controllerOfPanel->searchField()->blinkColor());
    controllerOfPanel->searchField()->setText(QStringLiteral("no such text"));
    panel->findNext();
    EXPECT_TRUE(controllerOfPanel->searchField()->blinkColor());
    controllerOfPanel->close();

    // Another deck window made active is current from then on; once its document has closed, none.
    Document* other = controller.documents().last();
    ASSERT_TRUE(activate(windowOf(other)));
    EXPECT_EQ(current.currentDocument(), other);
    other->updateChangeCount(DocumentChangeType::ChangeCleared);
    windowOf(other)->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.documents().size() == 1; }, 20000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(current.currentDeckWindowController(), nullptr);
}
