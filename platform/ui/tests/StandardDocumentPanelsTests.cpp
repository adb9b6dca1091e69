#include "DocumentPanels.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Choice = DocumentPanels::UnsavedChangesChoice;

QMessageBox* openBox(QWidget& window)
{
    const auto boxes = window.findChildren<QMessageBox*>();
    return boxes.isEmpty() ? nullptr : boxes.last();
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace

TEST(StandardDocumentPanels, TheUnsavedChangesQuestionSavesByDefaultAndEscapeCancels)
{
    struct Case {
        const char* what;
        std::function<void(QMessageBox*)> answer;
        Choice expected;
    };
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
        QPointer<QWidget> window = new QWidget;
        window->show();
        std::vector<Choice> choices;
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(choices, std::vector<Choice> { c.expected });
        delete window.data();
    }
}
