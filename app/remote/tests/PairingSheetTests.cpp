// The pairing sheet over a scripted receiver: which page shows, when it connects, how it ends.
#include "LocalNetworkAddress.h"
#include "RCAnimationImageView.h"
#include "RCReceiverConnectionWindowController.h"
#include "RemoteTestSupport.h"
#include "Sound.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Tab = RCReceiverConnectionWindowController::TabIdentifier;

// The tests drive the sheet by emitting the receiver's signals themselves and then read the page
// shown, the requests the receiver recorded and the end code. The sheet's two lambdas read network
// and connected when they are called, so assigning a member changes the sheet's next answer
// without building a new sheet.
class PairingSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Confirmed devices are reached through static functions, so they outlast a sheet. Left in
        // place, a device confirmed in one test would be connected without asking in the next, and
        // the pick page would not show.
        RCReceiverConnectionWindowController::forgetConfirmedDevices();
        receiver.on();
        sheet = new RCReceiverConnectionWindowController(
            receiver, &window, [this] { return network; }, [this] { return connected; });
        // endCode stays empty until the sheet finishes, which keeps "not ended yet" apart from the
        // code 0 that cancelling gives.
        QObject::connect(sheet, &QDialog::finished, [this](int code) { endCode = code; });
        sheet->open();
    }
    // TearDown runs before the fixture's members are destroyed, so the sheet goes while the
    // receiver, the window and the values its lambdas read still exist.
    void TearDown() override { delete sheet; }

    LWFakeRemoteControlReceiver receiver;
    QWidget window;
    std::optional<QString> network;
    bool connected = false;
    RCReceiverConnectionWindowController* sheet = nullptr;
    std::optional<int> endCode;
};

TEST_F(PairingSheetTest, NothingIsConnectedUntilTheUserHasChosenTheDevice)
{
    EXPECT_EQ(sheet->selectedTab(), Tab::Waiting);
    // The name holds markup, %1 and %@ on purpose: a prompt that went through string formatting or
    // rich text would change it, and the exact comparisons below would fail.
    emit receiver.didDiscoverServices({ QStringLiteral("Anna's <b>Phone</b> %1 %@") });
    EXPECT_EQ(sheet->selectedTab(), Tab::Pick) << "a single device is offered, not connected";
    EXPECT_TRUE(receiver.connectRequests.isEmpty());
    // The format needs its own check, because text() returns the string as it was set and would
    // look right even if the label drew the name in bold.
    EXPECT_EQ(sheet->pickPromptTextField()->textFormat(), Qt::PlainText);
    EXPECT_EQ(sheet->pickPromptTextField()->text(), "Connect to “Anna's <b>Phone</b> %1 %@”?");
    EXPECT_TRUE(sheet->pickConnectButton()->isEnabled());
    sheet->pickConnectButton()->click();
    EXPECT_EQ(receiver.connectRequests, QStringList { "Anna's <b>Phone</b> %1 %@" });
    // The address is set before the signal goes out, because the sheet's slot runs inside the emit
    // and reads it there to remember the device.
    receiver.paired = true;
    receiver.pairedAddress = QStringLiteral("192.168.1.20");
    emit receiver.didPairWithDevice(QStringLiteral("Anna's <b>Phone</b> %1 %@"));
    receiver.off();

    // Once chosen, the same device alone is connected again without asking, at its address only;
    // others are not.
    emit receiver.didDiscoverServices({ QStringLiteral("Anna's <b>Phone</b> %1 %@") });
    EXPECT_EQ(receiver.trustedConnectRequests, QStringList { "Anna's <b>Phone</b> %1 %@ at 192.168.1.20" });
    // The repeat connection goes through the separate trusted request, so this count still holds
    // just the one press of the button.
    EXPECT_EQ(receiver.connectRequests.size(), 1);
    emit receiver.didDiscoverServices({ QStringLiteral("Stranger") });
    EXPECT_EQ(receiver.connectRequests.size(), 1);
    EXPECT_EQ(receiver.trustedConnectRequests.size(), 1);

    // Two devices: Connect waits for a choice; a choice outside the list does nothing.
    emit receiver.didDiscoverServices({ QStringLiteral("A"), QStringLiteral("B") });
    EXPECT_EQ(sheet->remoteServices(), (QStringList { "A", "B" }));
    // With a single device the button was enabled at once. With two there is no default, so it
    // waits for a selected row.
    EXPECT_FALSE(sheet->pickConnectButton()->isEnabled());
    // Calling the method directly gets past the disabled button and tests its own guard: with no
    // row selected, the number of requests stays at 1.
    sheet->connectToSelectedDevice();
    EXPECT_EQ(receiver.connectRequests.size(), 1);
    // Rows count from zero, so row 1 is the second entry and the request below names B.
    sheet->pickTableView()->setCurrentRow(1);
    EXPECT_TRUE(sheet->pickConnectButton()->isEnabled());
    sheet->connectToSelectedDevice();
    EXPECT_EQ(receiver.connectRequests.last(), "B");
    // An empty list clears the table but does not turn the sheet back to the waiting page.
    emit receiver.didDiscoverServices({});
    EXPECT_EQ(sheet->selectedTab(), Tab::Pick);
    EXPECT_EQ(sheet->pickTableView()->count(), 0);
}

// Follows a remembered address through its life: stored when a chosen device pairs, used to limit
// the connection made without asking, and dropped when that connection fails. The end covers two
// cases that store nothing, a choice that never connected and a pairing nobody chose here.
TEST_F(PairingSheetTest, ADeviceIsTrustedByNameAndAddressNotByItsNameAlone)
{
    // Confirmed by the user, reached at 192.168.1.20.
    emit receiver.didDiscoverServices({ QStringLiteral("Anna's Phone") });
    sheet->connectToSelectedDevice();
    receiver.paired = true;
    receiver.pairedAddress = QStringLiteral("192.168.1.20");
    emit receiver.didPairWithDevice(QStringLiteral("Anna's Phone"));
    EXPECT_EQ(RCReceiverConnectionWindowController::confirmedAddress(QStringLiteral("Anna's Phone")),
        QStringLiteral("192.168.1.20"));
    // This stop ends a connection that had paired, so the confirmed address survives it, as the
    // trusted request below shows. The later stop follows a trusted request that never paired, and
    // that one drops the address.
    receiver.off();

    // Another machine advertises the same name: the connection without asking is held to the
    // confirmed address, fails there, and the user is asked again.
    emit receiver.didDiscoverServices({ QStringLiteral("Anna's Phone") });
    EXPECT_EQ(receiver.trustedConnectRequests, QStringList { "Anna's Phone at 192.168.1.20" });
    receiver.off(); // the connection did not reach the confirmed address
    EXPECT_FALSE(RCReceiverConnectionWindowController::confirmedAddress(QStringLiteral("Anna's Phone")));
    emit receiver.didDiscoverServices({ QStringLiteral("Anna's Phone") });
    // With the address forgotten, the same name no longer leads to a trusted request. The count
    // stays at 1 and the user gets the question again.
    EXPECT_EQ(receiver.trustedConnectRequests.size(), 1);
    EXPECT_EQ(sheet->selectedTab(), Tab::Pick);
    EXPECT_EQ(sheet->pickPromptTextField()->text(), "Connect to “Anna's Phone”?");

    // A choice whose connection never reached an address is not remembered.
    sheet->connectToSelectedDevice();
    receiver.off();
    EXPECT_FALSE(RCReceiverConnectionWindowController::confirmedAddress(QStringLiteral("Anna's Phone")));
    // A device that paired on its own (not chosen here) is not trusted either.
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("Other"));
    EXPECT_FALSE(RCReceiverConnectionWindowController::confirmedAddress(QStringLiteral("Other")));
}

// Instructions are put together at each call, so a network that changes while the sheet is open
// shows in the next text.
TEST_F(PairingSheetTest, PairedPageNamesTheDeviceAndTheNetwork)
{
    network = QStringLiteral("Home NETWORK");
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("Test Phone"));
    EXPECT_EQ(sheet->selectedTab(), Tab::Paired);
    // Each pairing is heard once, through the one sound the sheet keeps.
    const Sound* ping = sheet->findChild<Sound*>(QStringLiteral("Ping"));
    // A fatal check, since the spy on the next line needs a real object.
    ASSERT_NE(ping, nullptr);
    // The spy is attached after the first pairing and so counts just the second one. One sound
    // played and one Sound child together show that the second pairing used the existing object
    // again.
    QSignalSpy pings(ping, &Sound::played);
    emit receiver.didPairWithDevice(QStringLiteral("Test Phone"));
    EXPECT_EQ(pings.size(), 1);
    EXPECT_EQ(sheet->findChildren<Sound*>().size(), 1);
    EXPECT_EQ(sheet->pairedStatusTextField()->text(), "Connected to Test Phone");
    // The default button of a dialog is the one the Return key presses.
    EXPECT_TRUE(sheet->pairedDoneButton()->isDefault());
    EXPECT_TRUE(sheet->instructions().contains("(with the name “Home NETWORK”)"))
        << sheet->instructions().toStdString();
    // No name is left and connected is still false, so the text falls through to "currently not
    // connected" and not to the wording for a cable.
    network.reset();
    EXPECT_TRUE(sheet->instructions().contains("(currently not connected)"));
    EXPECT_FALSE(sheet->instructions().contains("NETWORK"));

    // Closing keeps the device paired.
    sheet->justCloseSheet();
    // Closing ends the sheet with 1, cancelling with 0, so whoever opened it can tell the two
    // apart.
    EXPECT_EQ(endCode, 1);
    EXPECT_TRUE(receiver.paired);
    // A closed sheet that went on observing would answer the receiver's next stop by switching it
    // on again.
    EXPECT_FALSE(sheet->isObservingReceiver());
}

TEST_F(PairingSheetTest, TheSheetKeepsTheReceiverPairingUntilCancelled)
{
    // The receiver stops on its own (the phone went away): back to waiting for one.
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("Test Phone"));
    // The sheet reacts inside this call: no event loop runs before the next line finds the
    // receiver on.
    receiver.off();
    EXPECT_FALSE(receiver.isOff()) << "switched on again";
    EXPECT_EQ(sheet->selectedTab(), Tab::Waiting);

    // Taken after the sheet has switched the receiver on again, so that an equal count at the end
    // proves the stop made by cancelling was not answered in the same way.
    const int onCalls = receiver.onCalls;
    sheet->cancelWaitingSheet();
    EXPECT_EQ(endCode, 0);
    EXPECT_TRUE(receiver.isOff()) << "the sheet stopped listening before the stop";
    EXPECT_EQ(receiver.onCalls, onCalls);
}

// The network text: the Wi-Fi's name, else a connection of another kind (a cable), else none; the
// instructions use no glyph that fonts lack and name the phone app's entry for a computer.
TEST_F(PairingSheetTest, InstructionsNameTheNetworkOfAnyKindInTextEveryFontShows)
{
    // A Wi-Fi name wins, then any other connection, then none. The second row has no name but is
    // connected, which is what separates the cable text from the last one.
    const struct {
        std::optional<QString> wifi;
        bool connected;
        const char* networkText;
    } cases[] = {
        { QStringLiteral("Home"), true, "(with the name “Home”)" },
        { std::nullopt, true, "(connected by cable or another link than Wi-Fi)" },
        { std::nullopt, false, "(currently not connected)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.networkText);
        network = c.wifi;
        connected = c.connected;
        const QString text = sheet->instructions();
        // The expected text is a byte string with curly quotes of three UTF-8 bytes each. Read as
        // Latin-1, each quote would become three characters and never match.
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.networkText))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Computer Remote Control"))) << text.toStdString();
        // The search is case sensitive but not limited to whole words, so a text with "Machine" in
        // it would fail too.
        EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();
        // Beyond ASCII only the quotation marks around a name (in every text font).
        for (const QChar ch : text)
            EXPECT_TRUE(ch.unicode() < 0x80 || ch == QChar(0x201C) || ch == QChar(0x201D))
                << "U+" << std::hex << int(ch.unicode());
    }
}

TEST(PairingNetwork, AnyInterfaceThatIsUpWithAnAddressBeyondItsLinkConnects)
{
    // The link-local address also stands in the rows that count as connected, which shows that it
    // does not spoil an interface that has a wider address as well.
    const QHostAddress ipv4(QStringLiteral("192.168.1.20")), linkLocal6(QStringLiteral("fe80::1")),
        global6(QStringLiteral("2001:db8::5")), loopback(QStringLiteral("127.0.0.1"));
    const struct {
        const char* what;
        // Filled by position. Compared with the wired row, "cable pulled" clears the second flag,
        // "down" clears the first two and "loopback" sets the third; the addresses come last.
        LWInterfaceState state;
        bool connected;
    } cases[] = {
        { "wired with IPv4", { true, true, false, { linkLocal6, ipv4 } }, true },
        { "IPv6 only", { true, true, false, { linkLocal6, global6 } }, true },
        { "only a link-local address", { true, true, false, { linkLocal6 } }, false },
        { "cable pulled", { true, false, false, { ipv4 } }, false },
        { "down", { false, false, false, { ipv4 } }, false },
        { "loopback", { true, true, true, { loopback } }, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LWAnyInterfaceIsConnected({ c.state }), c.connected) << c.what;
        // Index 5 is the loopback row, so a row inserted before it would change what is tested
        // here. Loopback comes first in the list to show that the check goes on past an interface
        // that does not count.
        EXPECT_EQ(LWAnyInterfaceIsConnected({ cases[5].state, c.state }), c.connected) << c.what << " beside loopback";
    }
}

// On screen the animation and the texts never share pixels, at the sheet's own size and wider.
TEST_F(PairingSheetTest, TheAnimationAndTheTextsNeverOverlap)
{
    window.show();
    receiver.problem = QStringLiteral("Devices cannot be found: network discovery is unavailable.");
    emit receiver.discoveryProblemChanged();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    // Width 0 stands for the size the sheet has by itself: that round skips the resize.
    for (const int width : { 0, 640 }) {
        SCOPED_TRACE(width);
        if (width)
            sheet->resize(width, sheet->height());
        // The layout has to settle after the resize before positions are read, otherwise the old
        // geometry would be compared.
        QTest::qWait(50);
        QCoreApplication::processEvents();
        // The view and the labels are both mapped into the sheet's coordinates, as rectangles can
        // be compared only within one system.
        const QRect animation(sheet->rcAnimationView()->mapTo(sheet, QPoint(0, 0)), sheet->rcAnimationView()->size());
        // Everything the animation draws (the card, the dot and its widest ring) lies inside its view.
        const QRectF drawn = Animation_RCAnimationImageView::kCircleFrame.adjusted(-8, -8, 8, 8)
                                 .united(Animation_RCAnimationImageView::kCardWindowFrame);
        // The drawn area is in the view's own coordinates, so it is held against a rectangle
        // starting at 0,0 and not against the mapped one.
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(sheet->rcAnimationView()->size())).contains(drawn));
        for (const QLabel* label : { sheet->waitingInstructionsTextField(), sheet->discoveryProblemTextField() }) {
            ASSERT_TRUE(label->isVisible());
            const QRect text(label->mapTo(sheet, QPoint(0, 0)), label->size());
            EXPECT_FALSE(animation.intersects(text))
                << "animation " << animation.y() << "+" << animation.height() << ", text " << text.y() << "+"
                << text.height();
            // Not overlapping is not enough: a label squeezed below the height its text needs at
            // this width would pass that check with its last lines cut off.
            EXPECT_GE(text.height(), label->heightForWidth(label->width())) << "the whole text shows";
        }
    }
}

TEST(PairingAnimation, TracksHoldTheirKeysJumpAndRestForTheRestOfTheCycle)
{
    using A = Animation_RCAnimationImageView;
    struct Case {
        const char* track;
        double seconds;
        double value;
    };
    // The ring grows from 0 to 1 in a second, holds until 1.999 and is back at 0 at 2.0 without
    // passing through values between. Its second run starts there, so 2.5 gives 0.5 again. The
    // card is at 48.5 at 1.35 seconds, half way between 37 and 60. The rows at 6.9 check the rest
    // late in the cycle.
    const Case cases[] = {
        { "scale", 0.0, 0 },
        { "scale", 0.5, 0.5 },
        { "scale", 1.5, 1 },
        { "scale", 1.999, 1 },
        { "scale", 2.0, 0 },
        { "scale", 2.5, 0.5 },
        { "scale", 6.9, 1 },
        { "opacity", 0.25, 1 },
        { "opacity", 1.1, 0 },
        { "opacity", 1.99, 0 },
        { "opacity", 2.0, 1 },
        { "opacity", 3.1, 0 },
        { "opacity", 6.9, 0 },
        { "card", 1.1, 37 },
        { "card", 1.35, 48.5 },
        { "card", 2.0, 60 },
        { "card", 3.6, 37 },
        { "card", 6.9, 37 },
    };
    for (const Case& c : cases) {
        // A track name other than "scale" or "opacity" selects the card's track, so a misspelt
        // name in a row would be compared with card positions.
        const LWKeyframeTrack& track = QLatin1String(c.track) == QLatin1String("scale") ? A::ringScaleTrack()
            : QLatin1String(c.track) == QLatin1String("opacity")                        ? A::ringOpacityTrack()
                                                                                        : A::cardPositionYTrack();
        // Tracks take a fraction of the cycle while the rows are written in seconds, hence the
        // division. The tolerance absorbs its rounding.
        EXPECT_NEAR(track.valueAt(c.seconds / A::kCycleSeconds), c.value, 1e-9) << c.track << " at " << c.seconds;
    }

    RCAnimationImageView view;
    view.awakeFromNib();
    Animation_RCAnimationImageView* inner = view.animationView();
    // Waking a second time must keep the inner view. The pointer shows that it was not replaced,
    // the child count that no second one was left beside it.
    view.awakeFromNib();
    EXPECT_EQ(view.animationView(), inner);
    EXPECT_EQ(view.findChildren<Animation_RCAnimationImageView*>().size(), 1);
    view.setupAnimations();
    EXPECT_TRUE(inner->isAnimating());
}

} // namespace
