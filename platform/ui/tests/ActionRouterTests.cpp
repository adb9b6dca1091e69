/*
 * Checks which object takes an action sent by name. The fixture nests a field in a container in a
 * window, gives the window a controller with a document, and registers an application target.
 * Neighbouring links share action names, and their slots write to one common record, so a test can
 * read from it who took the action and whether anybody else did too.
 */
#include "../../core/tests/TextDocument.h"
#include "ActionRouter.h"
#include "WindowController.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Each link of the chain records which of the actions "a" to "e" reached it, and the sender.
struct Record {
    // One "link:action" entry per call, so a second taker would show up as an extra entry.
    QStringList taken;
    // Written by the field's a and the document's d only.
    QObject* sender = nullptr;
};

class FocusField : public QLineEdit {
    Q_OBJECT
public:
    Record* record = nullptr;
public slots:
    void a(QObject* sender) { record->taken << QStringLiteral("field:a"), record->sender = sender; }
};

class Container : public QWidget {
    Q_OBJECT
public:
    Record* record = nullptr;
public slots:
    void a(QObject*) { record->taken << QStringLiteral("container:a"); }
    // Takes no sender, unlike a above: the router has to find slots of both forms.
    void b() { record->taken << QStringLiteral("container:b"); }
};

class Controller : public WindowController {
    Q_OBJECT
public:
    Record* record = nullptr;
    // Must be set before the first window() call, which hands it to the controller to own.
    QWidget* made = nullptr;
    // Invokable but not a slot, so these two also cover methods that are merely marked for the
    // meta-object system.
    Q_INVOKABLE void b(QObject*) { record->taken << QStringLiteral("controller:b"); }
    Q_INVOKABLE void c(QObject*) { record->taken << QStringLiteral("controller:c"); }

protected:
    QWidget* makeWindow() override { return made; }
};

class RoutedDocument : public TextDocument {
    Q_OBJECT
public:
    Record* record = nullptr;
public slots:
    void c(QObject*) { record->taken << QStringLiteral("document:c"); }
    void d(QObject* sender) { record->taken << QStringLiteral("document:d"), record->sender = sender; }
};

class Application : public QObject {
    Q_OBJECT
public:
    Record* record = nullptr;
public slots:
    void d() { record->taken << QStringLiteral("application:d"); }
    void e() { record->taken << QStringLiteral("application:e"); }

private slots:
    // Private on purpose: a test below expects that the router refuses it.
    void f() { record->taken << QStringLiteral("application:f"); }
};

class ActionRouterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* window = new QWidget;
        container = new Container;
        field = new FocusField;
        container->setLayout(new QVBoxLayout);
        container->layout()->addWidget(field);
        window->setLayout(new QVBoxLayout);
        window->layout()->addWidget(container);
        field->record = &record;
        container->record = &record;
        controller.record = &record;
        // The layouts have made the container and the field descendants of this window, so the
        // controller's destructor deletes them with it.
        controller.made = window;
        document.record = &record;
        application.record = &record;
        ASSERT_TRUE(document.initWithType(QStringLiteral("text")));
        controller.setDocument(&document);
        router.addApplicationTarget(&application);
        controller.window()->show();
    }

    // Runs while the controller and the router still exist; as members declared after the
    // document, they are destroyed before it.
    void TearDown() override { document.close(); }

    // Declared first and so destroyed last: the other members and the widgets keep pointers to it.
    Record record;
    FocusField* field = nullptr;
    Container* container = nullptr;
    RoutedDocument document;
    Controller controller;
    Application application;
    ActionRouter router;
};

} // namespace

// Every case starts at the field. For "b" the field has no such method, so its parent takes it,
// and the controller's own b must stay silent.
TEST_F(ActionRouterTest, FirstTakerAlongTheChainWins)
{
    QObject sender;
    const struct {
        const char* action;
        const char* takenBy;
    } cases[] = {
        { "a", "field:a" }, // focus widget before its ancestor
        { "b", "container:b" }, // ancestor before the window's controller
        { "c", "controller:c" }, // controller before its document
        { "d", "document:d" }, // document before the application
        { "e", "application:e" }, // the application last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        record.taken.clear();
        // Asking must not run the slot: if it did, the list compared below would hold two entries.
        EXPECT_TRUE(router.canHandle(c.action, field));
        EXPECT_TRUE(router.send(c.action, &sender, field));
        EXPECT_EQ(record.taken, QStringList { QString::fromLatin1(c.takenBy) });
    }

    // The loop has already stored this sender, so without clearing it the next check would pass
    // whatever happened.
    record.sender = nullptr;
    router.send("a", &sender, field);
    EXPECT_EQ(record.sender, &sender);
    router.send("d", &sender, field);
    EXPECT_EQ(record.sender, &sender);

    // Starting further up skips the links below.
    record.taken.clear();
    EXPECT_TRUE(router.send("a", &sender, container));
    EXPECT_EQ(record.taken, QStringList { QStringLiteral("container:a") });
}

TEST_F(ActionRouterTest, NobodyTakesUnknownPrivateOrWidgetOwnSlots)
{
    QObject sender;
    // "f" is a private slot of the application target; close, hide and deleteLater are slots the
    // widgets inherit from Qt, which a plain lookup by name would find.
    for (const char* action : { "nobody", "f", "close", "hide", "deleteLater", "" }) {
        SCOPED_TRACE(action);
        EXPECT_FALSE(router.canHandle(action, field));
        EXPECT_FALSE(router.send(action, &sender, field));
    }
    // Had close or hide been run on a link, the window or the field would no longer be visible.
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_TRUE(field->isVisibleTo(controller.window()));
    EXPECT_TRUE(record.taken.isEmpty());

    // Slots of Qt's other classes do take actions: the focused field selects its text.
    field->setText(QStringLiteral("text"));
    EXPECT_TRUE(router.send("selectAll", &sender, field));
    EXPECT_EQ(field->selectedText(), QStringLiteral("text"));
}

TEST_F(ActionRouterTest, ChainStartsAtTheFocusWidgetAndForgetsDestroyedTargets)
{
    QApplication::setActiveWindow(controller.window());
    field->setFocus();
    // Activation and focus may arrive later through the event loop, so the test waits before it
    // relies on the focus widget.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    EXPECT_EQ(router.targetForAction("a"), field);
    EXPECT_EQ(router.targetForAction("c"), &controller);

    // From inside a sheet, the chain goes on to the window the sheet covers.
    auto* sheet = new QDialog(controller.window());
    auto* sheetField = new QLineEdit(sheet);
    // The sheet's field has no c, so the search has to leave the dialog through its parent window
    // to find the controller.
    EXPECT_EQ(router.targetForAction("c", sheetField), &controller);
    EXPECT_EQ(router.targetForAction("d", sheetField), &document);

    auto* later = new Application;
    router.addApplicationTarget(later);
    // Both targets have an e; the one added first wins.
    EXPECT_EQ(router.targetForAction("e", nullptr), &application);
    router.removeApplicationTarget(&application);
    EXPECT_EQ(router.targetForAction("e", nullptr), later);
    // Deleted without being removed first: the router must notice and answer null, not a dangling
    // pointer.
    delete later;
    EXPECT_EQ(router.targetForAction("e", nullptr), nullptr);
}

#include "ActionRouterTests.moc"
