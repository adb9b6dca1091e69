/*
 * Checks message boxes made from an AlertContent: the number each way of ending one reports, and
 * how its texts and its default and escape buttons are set. The first test runs the box as a sheet
 * on a window; the second only inspects boxes that are never shown.
 */
#include "Alert.h"
#include "MessageBoxTestSupport.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The texts carry markup so that a box reading them as rich text would be caught.
AlertContent threeButtons()
{
    AlertContent content;
    content.messageText = QStringLiteral("<b>Delete?</b>");
    content.informativeText = QStringLiteral("<i>cannot be undone</i>");
    content.buttonTitles = { QStringLiteral("&Delete"), QStringLiteral("&Keep"), QStringLiteral("Cancel") };
    return content;
}

} // namespace

TEST(Alert, ButtonsAnswerInOrderAndEscapeOrClosingAnswersTheEscapeButton)
{
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> end;
        int expected;
    };
    // The content names no default button, so Return answers the first one. Escape, closing and
    // even deleting the box answer the third, titled Cancel.
    const std::vector<Case> cases {
        { "first", [](QMessageBox* b) { buttonTitled(b, QStringLiteral("&Delete"))->click(); }, kAlertFirstButtonReturn },
        { "second", [](QMessageBox* b) { buttonTitled(b, QStringLiteral("&Keep"))->click(); }, kAlertSecondButtonReturn },
        { "escape", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, kAlertThirdButtonReturn },
        { "Return", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); }, kAlertFirstButtonReturn },
        { "closed", [](QMessageBox* b) { b->close(); }, kAlertThirdButtonReturn },
        { "destroyed", [](QMessageBox* b) { delete b; }, kAlertThirdButtonReturn },
    };
    for (const Case& c : cases) {
        QWidget window;
        window.show();
        QMessageBox* box = makeAlert(threeButtons(), &window);
        QPointer<QMessageBox> guard(box);
        // A list and not a single number, so a callback that runs twice fails the comparison.
        std::vector<int> responses;
        beginAlertSheet(box, [&responses](int response) { responses.push_back(response); });
        EXPECT_EQ(box->windowModality(), Qt::WindowModal) << c.what;
        c.end(box);
        // No event loop runs here, so a box released with deleteLater would otherwise still exist
        // at the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(responses, std::vector<int> { c.expected }) << c.what;
        EXPECT_TRUE(guard.isNull()) << c.what << ": the box is deleted once it has finished";
    }
}

TEST(Alert, TextsArePlainAndTheDefaultCanBeTheCancellingButton)
{
    AlertContent content = threeButtons();
    content.defaultButtonIndex = 2;
    std::unique_ptr<QMessageBox> box(makeAlert(content, nullptr));
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    // Qt's internal object name for this label; the assertion below stops the test if it is not
    // found.
    auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    ASSERT_NE(informative, nullptr);
    EXPECT_EQ(informative->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->defaultButton(), buttonTitled(box.get(), QStringLiteral("Cancel")));

    // Empty content still yields one button, which serves both Return and Escape.
    std::unique_ptr<QMessageBox> plain(makeAlert(AlertContent {}, nullptr));
    ASSERT_EQ(plain->buttons().size(), 1);
    EXPECT_EQ(plain->defaultButton(), plain->escapeButton());
}
