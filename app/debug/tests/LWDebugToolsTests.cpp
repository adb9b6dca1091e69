// The developers' tools: the debug menu shown only when turned on, the error simulator's window
// failing a real save and a real read of a deck window, the window-size sheet, and the share test's
// address, the message centre's reset.
#include "../../shell/tests/DeckWindowTestSupport.h"
#include "DocumentController.h"
#include "DocumentWindowing.h"
#include "LWApplicationUI.h"
#include "LWDebugMenuDelegate.h"
#include "LWFlashcardsDocumentWindow.h"
#include "PMMessageCenter.h"
#include "QVErrorSimulator.h"
#include "QVErrorSimulatorWindow.h"
#include "Sound.h"
#include "UserDefaults.h"
#include "WindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Supplies a document controller with its own settings file and puts the process-wide simulator
// back after each test. The members are built in the order written and destroyed in reverse: the
// controller goes before the defaults it was given, and both before the temporary directory that
// holds the file.
class LWDebugToolsTest : public DeckFileTest {
protected:
    void TearDown() override
    {
        // The shared simulator outlives the test, so a switch or a record left in it could make
        // later tests in the process fail or count wrongly.
        QVErrorSimulator& simulator = QVErrorSimulator::sharedInstance();
        simulator.setSimulateNextErrors(false);
        simulator.removeAllSimulatedErrors();
        DeckFileTest::TearDown();
    }

    // Writes the test deck to the fixture's path, opens it and returns the first window found, or
    // null when none opened. It expects no other document window to be open.
    LWFlashcardsDocumentWindow* openDeckWindow(LWApplicationUI& ui)
    {
        writeDeckFile(path, testDeck());
        ui.openDocumentAtPath(path);
        const QList<WindowController*> windows = ui.documentWindowing().allWindowControllers();
        return windows.isEmpty() ? nullptr : qobject_cast<LWFlashcardsDocumentWindow*>(windows.first()->window());
    }

    QTemporaryDir m_settingsDir;
    UserDefaults defaults { m_settingsDir.filePath(QStringLiteral("defaults.json")) };
    DocumentController controller { defaults };
};

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QMenu* debugMenu(QWidget& window)
{
    return window.findChild<QMenu*>(QStringLiteral("debugMenu"));
}

// The menu's item titles in order, "-" for each separator.
QStringList itemTitles(const QMenu& menu)
{
    QStringList titles;
    for (const QAction* action : menu.actions())
        titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

// The title must match to the letter, the "…" included; callers trigger the result at once, so the
// item has to exist.
QAction* itemTitled(QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

// Walks one deck window through a failed save, a failed read, a good read and a read failed by a
// single site's switch. The steps build on each other: the failures under "simulate next" are what
// fills the table that the last part searches.
TEST_F(LWDebugToolsTest, DebugMenuIsHiddenUntilTurnedOnAndItsSimulatorFailsTheWindowsSaveAndRead)
{
    LWApplicationUI ui(controller, defaults);
    LWFlashcardsDocumentWindow* window = openDeckWindow(ui);
    ASSERT_NE(window, nullptr);
    QMenu* menu = debugMenu(*window);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->menuAction()->isVisible());
    ui.showDebugMenuItem();
    EXPECT_TRUE(menu->menuAction()->isVisible());

    itemTitled(*menu, QStringLiteral("Error Simulator…"))->trigger();
    QVErrorSimulatorWindow* simulatorWindow = QVErrorSimulatorWindow::showSharedWindow();
    ASSERT_TRUE(simulatorWindow->isVisible());
    simulatorWindow->simulateNextCheckBox()->setChecked(true);
    ASSERT_TRUE(QVErrorSimulator::sharedInstance().simulateNextErrors());

    auto* document = qobject_cast<LWFlashcardsDocument*>(controller.documents().value(0));
    ASSERT_NE(document, nullptr);
    const QByteArray before = fileBytes(path);
    document->didUpdateUserDocumentSettings_recordChange();
    // Stays empty until the callback runs, which tells "no answer yet" from "answered: not saved".
    std::optional<bool> saved;
    ui.documentWindowing().saveDocument(document, [&](bool didSave) { saved = didSave; });
    QMessageBox* box = nullptr;
    // The alert may appear some time after the save was asked for; the lambda keeps the box it
    // finds for the checks below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = visibleMessageBox()) != nullptr; }, 10000))
        << "the window says that the save failed";
    EXPECT_TRUE(box->text().contains(QStringLiteral("could not be saved"))) << box->text().toStdString();
    // The alert names the cause, not only the way out.
    EXPECT_TRUE(box->informativeText().startsWith(QVErrorSimulator::kDefaultErrorMessage))
        << box->informativeText().toStdString();
    EXPECT_EQ(fileBytes(path), before);
    box->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 20000));
    EXPECT_FALSE(*saved);

    revert(*document);
    EXPECT_TRUE(document->isErrorState()) << "the read failed: the window shows its error view";

    // The site is listed now: switching it on alone fails it again after "simulate next" is off.
    simulatorWindow->simulateNextCheckBox()->setChecked(false);
    // Delivers notifications still in the event queue before the rows are counted.
    QCoreApplication::sendPostedEvents();
    QAbstractItemModel* sites = simulatorWindow->tableView()->model();
    ASSERT_GE(sites->rowCount(), 1);
    revert(*document);
    EXPECT_FALSE(document->isErrorState());
    // Sites are found by method name, not by row; more than one may match and each is switched on.
    // setData with the check state role is what a click on the box does.
    for (int row = 0; row < sites->rowCount(); ++row)
        if (sites->index(row, QVErrorSimulatorTableModel::MethodName).data().toString().contains(QStringLiteral("readFromURL")))
            sites->setData(sites->index(row, QVErrorSimulatorTableModel::DoSimulate), Qt::Checked, Qt::CheckStateRole);
    revert(*document);
    EXPECT_TRUE(document->isErrorState());
    delete simulatorWindow;
    // The window's constructor turned record keeping on and deleting the window does not turn it
    // off; TearDown leaves this setting alone, so it is reset here.
    QVErrorSimulator::sharedInstance().setKeepsRecords(false);
    window->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller.documents().isEmpty(); }, 10000));
}

// Runs the sheet twice from a 500 × 400 window with the same texts, so that only the button
// decides whether the size becomes 800 × 600; then checks how texts turn into numbers.
TEST_F(LWDebugToolsTest, WindowSizeSheetResizesOnlyWithItsFirstButton)
{
    struct Case {
        const char* what;
        QString width, height;
        bool change;
        QSize expected;
    };
    const std::vector<Case> cases { { "change", QStringLiteral("800"), QStringLiteral("600"), true, QSize(800, 600) },
        { "cancel", QStringLiteral("800"), QStringLiteral("600"), false, QSize(500, 400) } };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(500, 400);
        window.show();
        LWDebugMenuDelegate delegate(&window, defaults);
        // Returns while the sheet is still open; that lets the test fill in the fields and press a
        // button.
        delegate.changeWindowSize();
        auto* alert = window.findChild<QMessageBox*>();
        ASSERT_NE(alert, nullptr) << c.what;
        EXPECT_EQ(alert->text(), QStringLiteral("Set window size"));
        const QList<QLineEdit*> fields = alert->findChildren<QLineEdit*>();
        ASSERT_EQ(fields.size(), 2);
        fields[0]->setText(c.width);
        fields[1]->setText(c.height);
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == (c.change ? QStringLiteral("Change Size") : QStringLiteral("Cancel")))
                button->click();
        EXPECT_EQ(window.size(), c.expected) << c.what;
    }
    // Leading digits count and the rest is dropped: " 42px" gives 42, "abc" and an empty text give
    // 0. A minus sign is kept, so "-5" gives −5 and is not raised to 0.
    const std::vector<std::tuple<QString, QString, QSize>> texts { { QStringLiteral("800"), QStringLiteral("600"), QSize(800, 600) },
        { QStringLiteral("abc"), QStringLiteral(" 42px"), QSize(0, 42) }, { QString(), QStringLiteral("-5"), QSize(0, -5) } };
    for (const auto& [width, height, size] : texts)
        EXPECT_EQ(LWDebugMenuDelegate::windowSizeFromTexts(width, height), size);
}

// Checks the whole encoded address at once: a slash inside the title becomes %2F and a space %20,
// so the title stays one query value. Then it checks that the reset removes the stored version
// rather than emptying it.
TEST_F(LWDebugToolsTest, ShareTestAddressEncodesTheTitleAndReleaseNotesResetForgetsTheVersion)
{
    EXPECT_EQ(LWDebugMenuDelegate::shareTestURL(QUrl(QStringLiteral("https://service.example/"))).toString(QUrl::FullyEncoded),
        QStringLiteral("https://service.example/fb/study-session/api/share/?st=2&dt=%E5%AD%97%2F%E6%BC%A2Hell%C3%B62%20%E2%80%93%20"
                       "Start%20Here&pcm=90&pch=17&tcr=444&e=2&u=5&h=6&lang=en"));
    defaults.setString(LWDebugMenuDelegate::kLastReleaseNotesVersionKey, QStringLiteral("2.0"));
    LWDebugMenuDelegate delegate(nullptr, defaults);
    delegate.resetReleaseNotesViewer();
    EXPECT_FALSE(defaults.objectForKey(LWDebugMenuDelegate::kLastReleaseNotesVersionKey).has_value());
    delegate.shareOnFacebook(); // no address configured: logs, fetches nothing
}

TEST_F(LWDebugToolsTest, MessageCentreResetFetchesTheListAgainOnTheSameDay)
{
    // A local service that answers every request with an error and counts the requests.
    QTcpServer service;
    ASSERT_TRUE(service.listen(QHostAddress::LocalHost, 0));
    int requests = 0;
    QObject::connect(&service, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = service.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [&requests, socket] {
                socket->readAll();
                ++requests;
                socket->write("HTTP/1.1 500 Error\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    PMMessageCenter center(QStringLiteral("http://127.0.0.1:%1/msg/list.plist").arg(service.serverPort()), defaults);
    // Starts a load and waits until the centre is idle; a call that starts nothing returns at
    // once. The ASSERT leaves only this lambda, so after a timeout the test goes on to its count
    // checks.
    const auto load = [&](const std::function<void()>& start) {
        start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !center.isLoading(); }, 10000));
    };
    load([&] { center.asyncLoadMessages(); });
    EXPECT_EQ(requests, 1);
    // The service answered with an error, and still this second load sends nothing: it is the
    // asking that uses up the day, not the success.
    load([&] { center.asyncLoadMessages(); }); // already asked today
    EXPECT_EQ(requests, 1);

    LWDebugMenuDelegate withoutCentre(nullptr, defaults);
    withoutCentre.resetMessageCenter(); // no centre yet: nothing to do
    LWDebugMenuDelegate delegate(nullptr, defaults, [&] { return &center; });
    load([&] { delegate.resetMessageCenter(); });
    EXPECT_EQ(requests, 2);
}

TEST_F(LWDebugToolsTest, TheDelegatesSubmenuIsEmptiedEachTimeItOpensAndTheDebugMenuIsNot)
{
    QWidget window;
    QMenu* menu = LWDebugMenuDelegate::makeDebugMenu(&window, defaults, {}, &window);
    auto* emptied = menu->findChild<QMenu*>(QStringLiteral("debugDelegateMenu"));
    ASSERT_NE(emptied, nullptr);
    ASSERT_EQ(emptied->actions().size(), 1);
    const qsizetype debugItems = menu->actions().size();

    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().size(), debugItems);
    // The first round removes the item the submenu was made with, the second the one added after
    // the first.
    for (int opening = 0; opening < 2; ++opening) {
        emit emptied->aboutToShow();
        EXPECT_TRUE(emptied->actions().isEmpty());
        emptied->addAction(QStringLiteral("added while closed"));
    }
}

TEST_F(LWDebugToolsTest, DeveloperCommandsAreItemsBetweenSeparatorsThatRunForTheMenusWindow)
{
    // The menu hangs on another widget, so that the window can be destroyed while its menu lives
    // on.
    auto window = std::make_unique<QWidget>();
    QWidget menuParent;
    std::vector<std::pair<QString, QWidget*>> runs;
    const auto recording = [&runs](const QString& name) {
        // The name is captured by value because the parameter is gone when the command runs; the
        // list is captured by reference and must outlive the triggers below.
        return [&runs, name](QWidget* target) { runs.emplace_back(name, target); };
    };
    QMenu* menu = LWDebugMenuDelegate::makeDebugMenu(window.get(), defaults, {}, &menuParent,
        { { QStringLiteral("First Tool"), recording(QStringLiteral("first")) },
            { QStringLiteral("Second Tool"), recording(QStringLiteral("second")) } });
    const QStringList items = itemTitles(*menu);
    // The comparison starts one item before the first tool: separator, two tools, separator and
    // the item after them. The check for at least 1 makes sure that there is an item in front.
    const qsizetype first = items.indexOf(QStringLiteral("First Tool"));
    ASSERT_GE(first, 1);
    EXPECT_EQ(items.mid(first - 1, 5),
        QStringList({ QStringLiteral("-"), QStringLiteral("First Tool"), QStringLiteral("Second Tool"), QStringLiteral("-"),
            QStringLiteral("Change Window Size…") }));

    QWidget* const menusWindow = window.get();
    itemTitled(*menu, QStringLiteral("Second Tool"))->trigger();
    window.reset();
    itemTitled(*menu, QStringLiteral("First Tool"))->trigger();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, QStringLiteral("second"));
    EXPECT_EQ(runs[0].second, menusWindow);
    EXPECT_EQ(runs[1].first, QStringLiteral("first"));
    EXPECT_EQ(runs[1].second, nullptr) << "no window once it is gone";

    // Without developer commands no empty group is left between separators.
    QMenu* plain = LWDebugMenuDelegate::makeDebugMenu(nullptr, defaults, {}, &menuParent);
    // Two separators next to each other would show up as "-|-" in the joined titles.
    EXPECT_FALSE(itemTitles(*plain).join(QLatin1Char('|')).contains(QStringLiteral("-|-")));
}

TEST(QVErrorSimulatorWindow, EverySimulatedFailurePingsAlsoAfterTheWindowHasGone)
{
    QVErrorSimulator simulator;
    // Each window is made and deleted at once; what remains is the ping that the first constructor
    // hung on the simulator. The second window finds it and adds none.
    delete new QVErrorSimulatorWindow(simulator);
    delete new QVErrorSimulatorWindow(simulator);
    const QList<Sound*> pings = simulator.findChildren<Sound*>(QStringLiteral("Ping"));
    ASSERT_EQ(pings.size(), 1) << "one sound however many windows";
    QSignalSpy played(pings.first(), &Sound::played);
    simulator.setSimulateNextErrors(true);
    Error error;
    for (int failure = 0; failure < 3; ++failure)
        EXPECT_TRUE(
            simulator.shouldFail(&error, std::nullopt, QStringLiteral(__FILE__), QStringLiteral("f"), __LINE__));
    // Lets queued signals arrive before the plays are counted.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(played.size(), 3);
}
