// The keys and menus of a deck window as a user meets them: every key the keyboard-shortcuts page
// lists is bound whatever the desktop's key scheme, and no two menus share a title or mnemonic,
// whichever view shows.
#include "DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWDeckWindowMenuValidation.h"
#include "LWFlashcardsDocumentWindow.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The keys of every action the window and its menus hold.
QSet<QKeySequence> boundKeys(QWidget& window)
{
    QSet<QKeySequence> keys;
    for (QAction* action : window.findChildren<QAction*>())
        for (const QKeySequence& key : action->shortcuts())
            keys.insert(key);
    return keys;
}

// The titles of the menus the menu bar shows, and their mnemonic letters.
void expectDistinctMenus(QMenuBar& bar)
{
    QSet<QString> titles;
    QSet<QChar> mnemonics;
    for (QAction* action : bar.actions()) {
        if (!action->isVisible() || !action->menu())
            continue;
        const QString title = action->text();
        QString plain = title;
        plain.remove(QLatin1Char('&'));
        EXPECT_FALSE(titles.contains(plain)) << "two menus titled " << plain.toStdString();
        titles.insert(plain);
        const qsizetype amp = title.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < title.size()) {
            const QChar letter = title.at(amp + 1).toLower();
            EXPECT_FALSE(mnemonics.contains(letter)) << "mnemonic " << QString(letter).toStdString() << " twice";
            mnemonics.insert(letter);
        }
    }
}

} // namespace

TEST_F(DeckFileTest, ListedKeysAreBoundAndMenusStayDistinctInEveryView)
{
    QTemporaryDir settings;
    UserDefaults defaults(settings.filePath(QStringLiteral("defaults.json")));
    DocumentController controller(defaults);
    writeDeckFile(path, testDeck());
    LWApplicationUI ui(controller, defaults);
    ui.openDocumentAtPath(path);
    const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
    ASSERT_EQ(windows.size(), 1);
    auto* window = qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    ASSERT_NE(window, nullptr);

    // The keys of the shortcuts page's "Decks" and "Deck window" sections, without a desktop scheme
    // (the offscreen platform has none, like a bare X session).
    const QList<QKeySequence> listed {
        QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_O), QKeySequence(Qt::CTRL | Qt::Key_S),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), QKeySequence(Qt::CTRL | Qt::Key_P),
        QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_1),
        QKeySequence(Qt::CTRL | Qt::Key_2), QKeySequence(Qt::CTRL | Qt::Key_3), QKeySequence(Qt::CTRL | Qt::Key_Plus),
        QKeySequence(Qt::CTRL | Qt::Key_Minus), QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_F),
        QKeySequence(Qt::Key_F3), QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_Z),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
    };
    const QSet<QKeySequence> bound = boundKeys(*window);
    for (const QKeySequence& key : listed)
        EXPECT_TRUE(bound.contains(key)) << key.toString().toStdString() << " is not bound";

    expectDistinctMenus(*window->menuBar());
    QAction* study = window->actionForCommand(LWDeckWindowAction::kSwitchToStudyMode, 0);
    ASSERT_NE(study, nullptr);
    study->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->selectedSegment() == 2; }, 10000));
    expectDistinctMenus(*window->menuBar());

    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}
