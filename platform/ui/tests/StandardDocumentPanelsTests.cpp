/*
 * Each test opens real panels on a shown parent window, finds the dialog among the window's
 * children and works it as a user would. The calls return while the dialog is still open, so a
 * test can inspect it and then answer. What comes back is checked through the callback, the
 * dialog's texts or PanelFolders. Deferred deletions are delivered by hand, because no event loop
 * runs between the steps.
 */
#include "DocumentPanels.h"
#include "MessageBoxTestSupport.h"
#include "PanelFolders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Choice = DocumentPanels::UnsavedChangesChoice;

// Null when the window holds no box, so that a caller's ASSERT_NE reports a panel that did not
// open.
QMessageBox* openBox(QWidget& window)
{
    const auto boxes = window.findChildren<QMessageBox*>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

} // namespace

TEST(StandardDocumentPanels, TheUnsavedChangesQuestionSavesByDefaultAndEscapeCancels)
{
    // One way to end the question, and the single choice its callback must then receive.
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> answer;
        Choice expected;
    };
    // Declared ahead of the table because the Discard case captures it by reference.
    const QString dontSave = QStringLiteral("&Don\u2019t Save");
    const std::vector<Case> cases {
        { "Save", [](QMessageBox* b) { buttonTitled(b, QStringLiteral("&Save"))->click(); }, Choice::Save },
        { "Don't Save", [&](QMessageBox* b) { buttonTitled(b, dontSave)->click(); }, Choice::Discard },
        { "Cancel", [](QMessageBox* b) { buttonTitled(b, QStringLiteral("&Cancel"))->click(); }, Choice::Cancel },
        { "Return", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, Choice::Save },
        { "Escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, Choice::Cancel },
        { "window gone", [](QMessageBox* b) { delete b->parentWidget(); }, Choice::Cancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The "window gone" case deletes the window inside its answer. The QPointer then turns
        // null and the delete at the end of the round does nothing.
        QPointer<QWidget> window = new QWidget;
        window->show();
        // A list rather than one value, so that a callback that runs twice, or not at all, fails
        // the comparison below.
        std::vector<Choice> choices;
        // The name carries markup on purpose: the box must show the tags as typed, which the plain
        // text format ensures.
        DocumentPanels::standard().askToSaveChanges(
            window, QStringLiteral("<b>Notes</b>"), [&choices](Choice choice) { choices.push_back(choice); });
        QMessageBox* box = openBox(*window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(),
            QStringLiteral("Do you want to save the changes made to the document \u201c<b>Notes</b>\u201d?"));
        ASSERT_EQ(box->buttons().size(), 3);
        EXPECT_EQ(box->defaultButton(), buttonTitled(box, QStringLiteral("&Save")));
        c.answer(box);
        // Runs before the check so that an answer given while the box is being destroyed is
        // counted too.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(choices, std::vector<Choice> { c.expected });
        delete window.data();
    }
}

// The working folder is set to a temporary one of its own, so a panel that fell back to it would
// be noticed.
TEST(StandardDocumentPanels, FilePanelsStartInTheLastChosenFolderNeverInTheWorkingFolder)
{
    QTemporaryDir working;
    QTemporaryDir chosen;
    // The current folder belongs to the whole process, so it is put back at the end for the tests
    // that follow.
    const QString before = QDir::currentPath();
    QDir::setCurrent(working.path());
    PanelFolders::reset();
    QWidget window;
    window.show();
    // Searches afresh at each call and takes the last match, since the first panel may still be a
    // child of the window when the second opens.
    const auto lastPanel = [&] {
        const auto panels = window.findChildren<QFileDialog*>();
        return panels.isEmpty() ? nullptr : panels.last();
    };

    DocumentPanels::standard().chooseFilesToOpen(&window, {}, [](const QStringList&) {});
    QFileDialog* open = lastPanel();
    ASSERT_NE(open, nullptr);
    EXPECT_NE(open->directory().absolutePath(), QDir(working.path()).absolutePath());
    EXPECT_EQ(open->directory().absolutePath(), PanelFolders::startFolder());

    // Choosing a file there makes its folder the next panel's start, for opening and saving alike.
    const QString file = QDir(chosen.path()).filePath(QStringLiteral("Deck.flashcards"));
    // The panel needs a real file to pick: QFileDialog does not accept a missing name when it asks
    // for existing files.
    QFile(file).open(QIODevice::WriteOnly);
    // An absolute path also moves the dialog into that file's folder.
    open->selectFile(file);
    static_cast<QDialog*>(open)->accept(); // public on QDialog, where the user's Open lands
    // No events are processed in between, so the folder must be noted while accept() runs.
    EXPECT_EQ(PanelFolders::startFolder(), QFileInfo(chosen.path()).absoluteFilePath());
    DocumentPanels::standard().chooseFilesToOpen(&window, {}, [](const QStringList&) {});
    ASSERT_NE(lastPanel(), nullptr);
    EXPECT_EQ(lastPanel()->directory().absolutePath(), QFileInfo(chosen.path()).absoluteFilePath());
    lastPanel()->reject();

    // A folder that has gone since is not offered.
    PanelFolders::noteChosenPath(QDir(working.path()).filePath(QStringLiteral("gone/x")));
    // The folder "gone" was never created. The check asks only that some existing folder comes
    // back, not which one.
    EXPECT_TRUE(QFileInfo(PanelFolders::startFolder()).isDir());
    // Must come before the temporary folders are removed at the end of the scope, or the process
    // would be left in a deleted folder.
    QDir::setCurrent(before);
    PanelFolders::reset();
}

// Crosses three alerts with three errors, nine boxes in all, and checks that each starts with the
// cause, if there is one, and ends with the way out.
TEST(StandardDocumentPanels, SaveFailuresNameTheirCause)
{
    // What the deck's save reports: its own words, the cause underneath, a way out.
    Error storage = Error::make(QStringLiteral("Storage"), 7, QStringLiteral("Simulated write error"));
    Error plain = Error::make(QStringLiteral("Document"), 512, QStringLiteral("The deck “Notes” could not be saved."));
    plain.setUserInfoValue(Error::kLocalizedRecoverySuggestionKey, QStringLiteral("Save it elsewhere."));
    // Made from the plain error after its suggestion is set, so that the variants differ only in
    // their cause.
    Error underneath = plain;
    underneath.setUnderlyingError(storage);
    // Holds both a reason and an underlying error; the table below expects the reason to win.
    Error withReason = plain;
    withReason.setUserInfoValue(Error::kLocalizedFailureReasonKey, QStringLiteral("No space left on device"));
    withReason.setUnderlyingError(storage);

    const DocumentPanels panels = DocumentPanels::standard();
    // Brings three calls with different signatures to one shape. The generic lambdas ignore the
    // answer, whatever its type.
    const struct {
        const char* what;
        std::function<void(QWidget*, const Error&)> show;
    } alerts[] = {
        { "save", [&](QWidget* w, const Error& e) { panels.presentError(w, e); } },
        { "autosave", [&](QWidget* w, const Error& e) { panels.tellAutosaveFailed(w, e, [](auto) {}); } },
        { "close", [&](QWidget* w, const Error& e) { panels.askAfterFailedSaveOnClose(w, e, [](auto) {}); } },
    };
    // An empty cause stands for an error that has none to show.
    const struct {
        const Error* error;
        QString cause;
    } errors[] = {
        { &underneath, QStringLiteral("Simulated write error") },
        { &withReason, QStringLiteral("No space left on device") },
        { &plain, QString() },
    };
    for (const auto& alert : alerts) {
        for (const auto& e : errors) {
            SCOPED_TRACE(std::string(alert.what) + " " + e.cause.toStdString());
            QPointer<QWidget> window = new QWidget;
            window->show();
            alert.show(window, *e.error);
            QMessageBox* box = openBox(*window);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), QStringLiteral("The deck “Notes” could not be saved."));
            const QString informative = box->informativeText();
            if (e.cause.isEmpty())
                EXPECT_FALSE(informative.contains(QStringLiteral("Simulated"))) << informative.toStdString();
            else
                EXPECT_TRUE(informative.startsWith(e.cause)) << informative.toStdString();
            // The way out follows the cause.
            const QString wayOut = alert.what == std::string("close")
                ? QStringLiteral("You can save your changes somewhere else, or close without them.")
                : QStringLiteral("Save it elsewhere.");
            // Only the two ends are fixed, not what separates them: for "save" with the underlying
            // error, "Simulated write error" comes first and "Save it elsewhere." last.
            EXPECT_TRUE(informative.endsWith(wayOut)) << informative.toStdString();
            // The box is still unanswered here and goes with its parent, so each round starts with
            // a window of its own.
            delete window.data();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}
