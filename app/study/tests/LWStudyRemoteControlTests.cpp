// The study screen's remote-control hooks: which command does what in which method, and the
// receiver's notifications, against a fake receiver and a fake study screen.

#include "LWJSProxy.h"
#include "LWRemoteControlCommandDispatch.h"
#include "LWStudyHooksTestSupport.h"
#include "LWStudyRemoteControl.h"
#include "SystemLog.h"

#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Kind = LWRemoteControlCommandAction::Kind;

// Builds the expected action for a command that ends in a page call. The middle member stays
// empty, so a comparison also fails if the dispatch names a study mode as well. The first item is
// the page function's name and the rest are its arguments.
LWRemoteControlCommandAction call(const QVariantList& items)
{
    return { Kind::CallStudyMethod, {}, items };
}

// Dispatch is checked on its own, without a receiver or a screen: it takes the command and a small
// context and returns an action as a value, which the table compares whole.
TEST(LWRemoteControlCommandDispatch, MapsEachCommandByMethod)
{
    // A default action means "do nothing, silently". It is kept apart from Unsupported because a
    // known word that has no use in the current method must not be reported like an unknown one.
    const LWRemoteControlCommandAction none;
    const LWRemoteControlCommandAction unsupported { Kind::Unsupported, {}, {} };
    struct Case {
        QString command;
        QString method;
        LWRemoteControlCommandAction expected;
    };
    // The two length cases count UTF-16 units after the leading "l". 60000 units are cut to 2000.
    // 1999 units plus an emoji of two make 2001, and a cut at 2000 would leave half a surrogate
    // pair, so the emoji goes as a whole and 1999 remain.
    const Case cases[] = {
        { "s", "memorize", { Kind::SendStudyMode, {}, {} } },
        { "p", "blurred", { Kind::PreviousCard, {}, {} } },
        { "n", "multiplechoice", { Kind::NextCard, {}, {} } },
        { "m", "memorize", none }, // already current: no new session
        { "t", "memorize", { Kind::SwitchStudyMode, "blurred", {} } },
        { "mc", "blurred", { Kind::SwitchStudyMode, "multiplechoice", {} } },
        { "m", "multiplechoice", { Kind::SwitchStudyMode, "memorize", {} } },
        { "r", "memorize", call({ "reveal" }) },
        { "B", "multiplechoice", call({ "toggleAnswerWithLetter", "B" }) },
        { "F", "multiplechoice", call({ "toggleAnswerWithLetter", "F" }) },
        { "B", "memorize", none }, // nothing, and no warning
        { "G", "multiplechoice", unsupported },
        { "u", "multiplechoice", call({ "rateCard", "unsure" }) }, // the page decides what it means
        { "e", "blurred", call({ "rateCard", "easy" }) },
        { "h", "memorize", call({ "rateCard", "hard" }) },
        { "lé", "blurred", call({ "typeLetter", "é" }) },
        { "l", "blurred", call({ "typeLetter", "" }) },
        // A long line types only what the answer field holds.
        { "l" + QString(60000, 'x'), "blurred", call({ "typeLetter", QString(2000, 'x') }) },
        { "l" + QString(1999, 'x') + QStringLiteral("\U0001F600"), "blurred",
            call({ "typeLetter", QString(1999, 'x') }) },
        { "lé", "memorize", none },
        { "d", "blurred", call({ "deleteBackward" }) },
        { "d", "memorize", none },
        { "x", "memorize", unsupported },
        { "S", "memorize", unsupported }, // words match with case
        { "", "memorize", unsupported },
        { "n ", "memorize", unsupported },
    };
    // Both flags are true here, so the result depends on the command and the method alone.
    for (const Case& c : cases) {
        EXPECT_EQ(LWDispatchRemoteControlCommand(c.command, { c.method, true, true }), c.expected)
            << c.command.toStdString() << " in " << c.method.toStdString();
    }
    // Only the main deck window with a ready page obeys, and silently otherwise.
    for (const QString command : { "n", "x", "s" }) {
        // Each flag is turned off in turn while the other stays true. "x" matters most: with both
        // flags true it is Unsupported, here it must be the silent action.
        EXPECT_EQ(LWDispatchRemoteControlCommand(command, { "memorize", false, true }), none);
        EXPECT_EQ(LWDispatchRemoteControlCommand(command, { "memorize", true, false }), none);
    }
    // These are the words that the "m", "t" and "mc" commands use, mapped back from the method.
    // With no current method there is no word.
    EXPECT_EQ(LWRemoteControlModeWordForStudyMethodType("memorize"), "m");
    EXPECT_EQ(LWRemoteControlModeWordForStudyMethodType("blurred"), "t");
    EXPECT_EQ(LWRemoteControlModeWordForStudyMethodType("multiplechoice"), "mc");
    EXPECT_EQ(LWRemoteControlModeWordForStudyMethodType(std::nullopt), std::nullopt);
}

// Follows a letter command the whole way: receiver signal, dispatch, recorded page call, then the
// script text built from that call.
TEST(LWStudyRemoteControl, TypedTextFromThePhoneReachesThePageOnlyAsAnArgument)
{
    LWFakeRemoteControlReceiver receiver;
    LWFakeStudyScreen screen;
    screen.methodType = "blurred";
    LWStudyRemoteControl remote(screen, &receiver);
    // Holds both kinds of quote, a closing script tag and U+2028, which could end a string or a
    // script if the text were pasted into source unescaped.
    const QString hostile = QStringLiteral("');window.qt.x=1;//\"</script>\u2028");
    emit receiver.didReceiveCommand(QStringLiteral("l") + hostile);
    ASSERT_EQ(screen.pageCalls.size(), 1);
    EXPECT_EQ(screen.pageCalls[0].first, "StudyMethod");
    // The first recorded item becomes the function name, so a list of two items leaves one
    // argument.
    const std::optional<LWJSFunctionCall> pageCall = LWJSProxy_functionCall("StudyMethod", screen.pageCalls[0].second);
    ASSERT_TRUE(pageCall);
    EXPECT_EQ(pageCall->functionName, "typeLetter");
    ASSERT_EQ(pageCall->arguments.size(), 1);
    EXPECT_EQ(pageCall->arguments[0].toString(), hostile);
    // The script holds the text only inside its JSON string.
    const QByteArray json = QJsonDocument(QJsonArray { hostile }).toJson(QJsonDocument::Compact);
    // The text was wrapped in an array to be serialised. Dropping the first and last byte removes
    // the brackets and leaves the quoted, escaped string that the script must contain.
    EXPECT_TRUE(pageCall->script().contains(QString::fromUtf8(json.mid(1, json.size() - 2))));
}

TEST(LWStudyRemoteControl, FollowsTheReceiverAndAnswersTheModeQuestion)
{
    LWFakeRemoteControlReceiver receiver;
    LWFakeStudyScreen screen;
    LWStudyRemoteControl remote(screen, &receiver);
    EXPECT_EQ(remote.remoteControlButtonClass(), "");

    // Pairing: on once, one sheet at a time.
    remote.pairWithRemote();
    // The fake counts calls to on() even when it is already on, so a needless second call would
    // show in the count.
    remote.pairWithRemote();
    EXPECT_FALSE(receiver.isOff());
    EXPECT_EQ(receiver.onCalls, 1) << "turned on only while off";
    ASSERT_EQ(screen.openSheets.size(), 1);
    // Running the stored callback stands for the user closing the sheet. Only after it can another
    // sheet open.
    screen.openSheets[0]();
    EXPECT_FALSE(remote.isShowingPairingSheet());
    remote.pairWithRemote();
    EXPECT_EQ(screen.openSheets.size(), 2);
    EXPECT_FALSE(receiver.isOff()) << "the sheet's end leaves the receiver on";

    // Emitting the signal does not change the fake's state, so the flag is set first for code that
    // asks the receiver about it.
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("Ann's phone"));
    ASSERT_EQ(screen.pageCalls.size(), 1);
    EXPECT_EQ(screen.pageCalls[0].first, "RemoteControlButton");
    EXPECT_EQ(screen.pageCalls[0].second,
        (QVariantList { "setStateConnectedToDevice", LWStudyRemoteControl::pairedButtonTitle() }));
    EXPECT_EQ(remote.remoteControlButtonClass(), "connected");

    screen.methodType = "multiplechoice";
    emit receiver.didReceiveCommand(QStringLiteral("s"));
    emit receiver.didReceiveCommand(QStringLiteral("t"));
    emit receiver.didReceiveCommand(QStringLiteral("n"));
    // The list also shows that pairing by itself sent no mode word.
    EXPECT_EQ(receiver.sent, QStringList { "mc" }) << "only \"s\" gets a reply";
    // The fake only records the selection and its method stays "multiplechoice".
    EXPECT_EQ(screen.actions, (QStringList { "select blurred", "next" }));

    // Another deck window still studies: the receiver stays on. The last one: off.
    remote.studyScreenDidStopStudying(true);
    EXPECT_FALSE(receiver.isOff());
    // Turning the fake off emits didStop at once, so the page must already be marked not ready for
    // the next count to mean anything.
    screen.pageReady = false;
    remote.studyScreenDidStopStudying(false);
    EXPECT_TRUE(receiver.isOff());
    EXPECT_EQ(screen.pageCalls.size(), 1) << "a page that is not ready gets no button update";
    screen.pageReady = true;
    // The receiver is already off, so the signal is emitted by hand to see the button reset on a
    // ready page.
    emit receiver.didStop();
    EXPECT_EQ(screen.pageCalls.last().second,
        (QVariantList { "setStateNotConnected", LWStudyRemoteControl::defaultButtonTitle() }));
}

TEST(LWStudyRemoteControl, AFloodingPhoneWaitsForThePageAndIsCutOffPastTheQueue)
{
    LWFakeRemoteControlReceiver receiver;
    LWFakeStudyScreen screen;
    screen.methodType = "blurred";
    screen.holdPageCalls = true;
    LWStudyRemoteControl remote(screen, &receiver);
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("phone"));
    // Pairing has already made a page call for the button, so later counts are taken from here.
    const qsizetype buttonCalls = screen.pageCalls.size();

    // The page has not run the first letter: the rest waits, in order, up to the bound.
    emit receiver.didReceiveCommand(QStringLiteral("la"));
    emit receiver.didReceiveCommand(QStringLiteral("n"));
    for (int i = 0; i < 10000; ++i)
        emit receiver.didReceiveCommand(QStringLiteral("lb"));
    EXPECT_EQ(screen.pageCalls.size(), buttonCalls + 1);
    EXPECT_TRUE(screen.actions.isEmpty()) << "\"n\" comes after the letter before it";
    // 10001 commands came after "la": "n" and 10000 letters. Those past the bound are dropped, and
    // the earliest are kept.
    EXPECT_EQ(remote.waitingCommandCount(), kMaxWaitingRemoteCommands);

    // Each call the page runs lets the next commands through, one page call at a time.
    screen.heldPageCalls.takeFirst()();
    // "n" makes no page call and so holds nothing back: the first waiting letter goes out in the
    // same step, which gives the second call below.
    EXPECT_EQ(screen.actions, QStringList { "next" });
    EXPECT_EQ(screen.pageCalls.size(), buttonCalls + 2);
    screen.holdPageCalls = false;
    // With holding off, each call reports back at once, so this one release empties the whole
    // queue.
    screen.heldPageCalls.takeFirst()();
    // "n" took one of the places, so the queue held one letter fewer than the bound. Adding "la"
    // brings the page calls to exactly the bound.
    EXPECT_EQ(screen.pageCalls.size(), buttonCalls + kMaxWaitingRemoteCommands) << "\"la\" and the letters after \"n\"";
    EXPECT_EQ(remote.waitingCommandCount(), 0);

    // A page that never answers holds the others back only for a while.
    remote.setPageCallPatience(100);
    screen.holdPageCalls = true;
    emit receiver.didReceiveCommand(QStringLiteral("lc"));
    emit receiver.didReceiveCommand(QStringLiteral("p"));
    EXPECT_EQ(remote.waitingCommandCount(), 1);
    // The wait runs the event loop, which lets the patience of 100 run out well within the 2000 ms
    // allowed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return remote.waitingCommandCount() == 0; }, 2000));
    EXPECT_EQ(screen.actions.last(), "previous");
    // A late answer of the given-up call does not release a newer one.
    emit receiver.didReceiveCommand(QStringLiteral("ld"));
    emit receiver.didReceiveCommand(QStringLiteral("n"));
    // The held list now has the callback of "lc", already given up, before that of "ld". Taking
    // the first runs the old one, and "n" must go on waiting for "ld".
    screen.heldPageCalls.takeFirst()();
    EXPECT_EQ(remote.waitingCommandCount(), 1);

    // The device going away drops what waits.
    emit receiver.didStop();
    EXPECT_EQ(remote.waitingCommandCount(), 0);
}

// The receiver may be null: no call may then open a sheet, and the button keeps its default title.
TEST(LWStudyRemoteControl, DoesNothingWithoutAReceiver)
{
    LWFakeStudyScreen screen;
    LWStudyRemoteControl remote(screen, nullptr);
    remote.pairWithRemote();
    remote.sendStudyModeToRemoteControl();
    remote.studyScreenDidStopStudying(false);
    EXPECT_TRUE(screen.openSheets.isEmpty());
    EXPECT_EQ(remote.remoteControlButtonTitle(), LWStudyRemoteControl::defaultButtonTitle());
}

} // namespace

// Covers the path from an unsupported command to the system log: how often a line is written, how
// it is escaped and how long it may get.
TEST(LWStudyRemoteControl, UnsupportedCommandsAreLoggedOncePerConnectionAsOneShortLine)
{
    QStringList lines;
    const SystemLogSink previous = setSystemLogSink([&](const QString& line) { lines << line; });
    LWFakeRemoteControlReceiver receiver;
    LWFakeStudyScreen screen;
    LWStudyRemoteControl remote(screen, &receiver);
    receiver.paired = true;
    emit receiver.didPairWithDevice(QStringLiteral("phone"));

    // A flood of unknown words, the first one long and carrying a forged log line.
    const QString forged = QStringLiteral("x\r\nERROR| forged |LWDoc.cpp:1| f\n") + QString(60000, QLatin1Char('y'));
    emit receiver.didReceiveCommand(forged);
    for (int i = 0; i < 1000; ++i)
        emit receiver.didReceiveCommand(QStringLiteral("unknown %1").arg(i));
    // Filters the captured lines anew on each call, so the count is a running total over both
    // connections and other log lines do not disturb it.
    const auto warnings = [&] {
        QStringList found;
        for (const QString& line : std::as_const(lines))
            if (line.contains(QStringLiteral("Unsupported remote control command")))
                found << line;
        return found;
    };
    ASSERT_EQ(warnings().size(), 1);
    const QString warning = warnings().first();
    EXPECT_FALSE(warning.contains(QLatin1Char('\n')) || warning.contains(QLatin1Char('\r')));
    // The doubled backslashes stand for a visible backslash followed by a letter: the line breaks
    // were escaped, not removed, and the start of the word stays readable.
    EXPECT_TRUE(warning.contains(QStringLiteral("x\\r\\nERROR| forged"))) << warning.toStdString();
    // The word has over 60000 characters, so the limit holds only if it is shortened before
    // logging.
    EXPECT_LT(warning.size(), 400);

    // The next connection may log one again.
    emit receiver.didStop();
    // The fake's paired flag stays true throughout, so the new permission to log comes from the
    // signals, not from that flag.
    emit receiver.didPairWithDevice(QStringLiteral("phone"));
    emit receiver.didReceiveCommand(QStringLiteral("zz"));
    EXPECT_EQ(warnings().size(), 2);
    setSystemLogSink(previous);
}
