/*
 * Pins how alerts are built, run as sheets and turned into result codes. The sheet test goes
 * through the whole life of an alert: build it, attach a pop-up if wanted, begin the sheet, end it
 * by click or Escape, then check the code and the deletion. The last test feeds codes straight to
 * the rule that maps them, without showing an alert.
 */
#include "PMAlertAdditions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QStringList buttonTitles(QMessageBox* box)
{
    QStringList titles;
    for (QAbstractButton* button : box->buttons())
        titles << button->text();
    // QMessageBox lists its buttons in a layout order that depends on role and platform, so the
    // titles are sorted before comparing.
    titles.sort();
    return titles;
}

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == title)
            return button;
    return nullptr;
}

} // namespace

TEST(PMAlertAdditions, FactoriesAddTheirButtonsInOrderAndLeaveAbsentTextsEmpty)
{
    const QString message = QStringLiteral("Upgrade?");
    // The second title is a null string, yet its button is still expected; its empty text sorts
    // first in the list below.
    std::unique_ptr<QMessageBox> three(pmAlertWithMessageTextFirstButtonSecondButtonThirdButton(message,
        QStringLiteral("Upgrade"), QString(), QStringLiteral("Quit"), QStringLiteral("%1 decks").arg(3)));
    EXPECT_EQ(three->text(), message);
    EXPECT_EQ(three->informativeText(), QStringLiteral("3 decks"));
    EXPECT_EQ(buttonTitles(three.get()), (QStringList { QString(), QStringLiteral("Quit"), QStringLiteral("Upgrade") }));

    // The box has no parent here, so the unique_ptr is its only owner.
    std::unique_ptr<QMessageBox> one(pmAlertWithMessageTextFirstButton(QString(), QString(), std::nullopt));
    EXPECT_TRUE(one->text().isEmpty());
    EXPECT_TRUE(one->informativeText().isEmpty());
    EXPECT_EQ(one->buttons().size(), 1);
}

TEST(PMAlertAdditions, SheetBlockGetsTheLiveAlertAndThePopUpIndexForTheFirstButtonOnly)
{
    struct Case {
        const char* what;
        bool withPopUp;
        std::function<void(QMessageBox*)> end;
        qint64 expected;
    };
    // With a pop-up, the first button answers the selected index, 2, and any other ending answers
    // -1. Without one the button's own code comes back: 1000, 1001, and for Escape 1002, the code
    // of the third button, "Cancel".
    const std::vector<Case> cases {
        { "first, pop-up", true, [](QMessageBox* b) { buttonTitled(b, QStringLiteral("Import"))->click(); }, 2 },
        { "second, pop-up", true, [](QMessageBox* b) { buttonTitled(b, QStringLiteral("Skip"))->click(); }, -1 },
        { "third, pop-up", true, [](QMessageBox* b) { buttonTitled(b, QStringLiteral("Cancel"))->click(); }, -1 },
        { "escape, pop-up", true, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, -1 },
        { "first", false, [](QMessageBox* b) { buttonTitled(b, QStringLiteral("Import"))->click(); }, 1000 },
        { "second", false, [](QMessageBox* b) { buttonTitled(b, QStringLiteral("Skip"))->click(); }, 1001 },
        { "escape", false, [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, 1002 },
    };
    for (const Case& c : cases) {
        QWidget window;
        window.show();
        // A plain pointer is used because the alert is expected to be deleted when its sheet ends;
        // an owner here would delete it a second time.
        QMessageBox* alert = pmAlertWithMessageTextFirstButtonSecondButtonThirdButton(QStringLiteral("Import"),
            QStringLiteral("Import"), QStringLiteral("Skip"), QStringLiteral("Cancel"), std::nullopt);
        if (c.withPopUp) {
            auto* popUp = new QComboBox;
            popUp->addItems({ QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") });
            // Index 2 differs from the index 0 a filled combo box starts with, so the expected 2
            // proves that the selection was read.
            popUp->setCurrentIndex(2);
            pmSetAlertAccessoryView(alert, popUp);
            EXPECT_EQ(pmAlertAccessoryView(alert), popUp) << c.what;
        }
        QPointer<QMessageBox> guard(alert);
        // Codes are collected in a list, so a handler that ran twice or not at all would fail the
        // comparison as well.
        std::vector<qint64> codes;
        bool sawLiveAlert = false;
        pmBeginSheetModalForWindow(alert, &window, [&](QMessageBox* ended, qint64 code) {
            // The guard turns null once the alert is destroyed, so equality shows that the handler
            // received the same alert, still alive.
            sawLiveAlert = ended == guard.data();
            codes.push_back(code);
        });
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal) << c.what;
        EXPECT_EQ(alert->parentWidget(), &window) << c.what;
        c.end(alert);
        // No event loop runs in this test, so a deferred deletion happens only when its event is
        // sent explicitly; without this the guard would still be set.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(codes, std::vector<qint64> { c.expected }) << c.what;
        EXPECT_TRUE(sawLiveAlert) << c.what;
        EXPECT_TRUE(guard.isNull()) << c.what << ": the alert goes once the sheet has ended";
    }
}

TEST(PMAlertAdditions, ReturnCodeRuleTreatsTheDefaultCodeAsTheFirstButton)
{
    QComboBox popUp;
    popUp.addItems({ QStringLiteral("a"), QStringLiteral("b") });
    popUp.setCurrentIndex(1);
    // With a pop-up, the default and first-button codes give its index, 1, and other codes, 0
    // included, give -1. With a null accessory the code passes through unchanged.
    const std::vector<std::tuple<qint64, const QComboBox*, qint64>> cases {
        { kAlertDefaultReturn, &popUp, 1 },
        { kAlertFirstButtonReturn, &popUp, 1 },
        { kAlertSecondButtonReturn, &popUp, -1 },
        { 0, &popUp, -1 },
        { kAlertDefaultReturn, nullptr, kAlertDefaultReturn },
        { kAlertThirdButtonReturn, nullptr, kAlertThirdButtonReturn },
    };
    for (const auto& [code, accessory, expected] : cases)
        EXPECT_EQ(pmAlertSheetReturnCode(code, accessory), expected) << code;
}
