// The line framer and the command channel over scripted streams: how bytes become lines, how lines
// leave, and how the connection ends.
#include "FakeStreamPair.h"
#include "LineBasedCommandHandler.h"
#include "LineFramer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Feeds the chunks to one LineFramer, so a line or character cut at a chunk's end carries over
// into the next. Lines that are not valid text are left out of the result and are added to the
// caller's counter, if there is one; the counter is not reset here.
QStringList frame(const QList<QByteArray>& chunks, bool* withinBounds = nullptr, int* invalid = nullptr)
{
    LineFramer framer;
    QStringList lines;
    bool ok = true;
    for (const QByteArray& chunk : chunks) {
        ok = framer.append(chunk, [&](const LineFramer::Line& line) {
            if (line.isValidText)
                lines << line.text;
            else if (invalid)
                ++*invalid;
            return true;
        });
        // Stopping here keeps the failure, which the result of a later append() would overwrite.
        // Lines framed before it are still returned.
        if (!ok)
            break;
    }
    if (withinBounds)
        *withinBounds = ok;
    return lines;
}

TEST(LineFramer, SplitsLinesWhereverTheReadsEnd)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        QStringList lines;
    };
    // Only CR directly followed by LF ends a line. In "a\rb\nc\r\r\n" the last two bytes are the
    // separator, so the CR before them stays in the text. Characters may be cut too: the euro sign
    // is E2 82 AC, and with the cut after 82 the line "a" comes out while two bytes wait for the
    // third.
    const Case cases[] = {
        { "two lines in one read", { "n\r\np\r\n" }, { "n", "p" } },
        { "separator in the next read", { "r", "\r\n" }, { "r" } },
        { "CR and LF in two reads", { "r\r", "\n" }, { "r" } },
        { "empty line", { "\r\n" }, { "" } },
        { "lone CR and LF are text", { "a\rb\nc\r\r\n" }, { "a\rb\nc\r" } },
        { "long line over several reads", { "abcdefghij", "klmnopqrst", "uv\r\n" }, { "abcdefghijklmnopqrstuv" } },
        { "character split inside", { "lh\xC3", "\xA9llo\r\n" }, { "lhéllo" } },
        { "line then half a character", { "a\r\n\xE2\x82", "\xAC\r\n" }, { "a", "€" } },
        { "four-byte character in single bytes", { "l\xF0", "\x9F", "\x98", "\x80", "\r", "\n" }, { "l😀" } },
        { "no separator yet", { "Ping" }, {} },
        { "byte-order mark kept", { "\xEF\xBB\xBFx\r\n" }, { QString(QChar(0xFEFF)) + QLatin1Char('x') } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame(c.chunks), c.lines) << c.name;
}

TEST(LineFramer, InvalidTextIsDroppedAndLinesOverTheCapEndTheChannel)
{
    int invalid = 0;
    bool ok = false;
    // FF and FE never occur in UTF-8, and C3 needs a continuation byte that CR is not, which makes
    // two invalid lines. The "ok" behind the second one, in the same chunk, must still arrive.
    EXPECT_EQ(frame({ "\xFF\xFE\r\n", "\xC3\r\nok\r\n" }, &ok, &invalid), QStringList { "ok" });
    EXPECT_TRUE(ok);
    EXPECT_EQ(invalid, 2);

    const QByteArray full(LineFramer::kMaxLineBytes, 'x');
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
        bool withinBounds;
    };
    // The cap counts the bytes of the line without its separator. Exactly kMaxLineBytes pass, even
    // with a CR behind them that may turn out to be half a separator. One more ordinary byte
    // fails, whether the separator comes with it, later or not at all.
    const Case cases[] = {
        { "a line of the cap", { full, "\r\n" }, true },
        { "the cap and a waiting CR", { full + "\r" }, true },
        { "one byte over, separator later", { full + "y", "\r\n" }, false },
        { "one byte over, separator with it", { full + "y\r\n" }, false },
        { "endless bytes without separator", { full, full }, false },
    };
    for (const Case& c : cases) {
        frame(c.chunks, &ok);
        EXPECT_EQ(ok, c.withinBounds) << c.name;
    }
}

// Counts closes and announcements, where a flag would hide a second one. The hook onCommand runs
// inside the callback, after the command is recorded, so a test can act on the handler while it is
// still delivering. It is checked first because calling an empty std::function throws.
struct RecordingDelegate : LineBasedCommandHandlerDelegate {
    QStringList commands;
    int closes = 0;
    int accepting = 0;
    std::function<void(LineBasedCommandHandler*, const QString&)> onCommand;

    void lineBasedCommandHandlerDidCloseConnection(LineBasedCommandHandler*) override { ++closes; }
    void lineBasedCommandHandlerIsAcceptingCommands(LineBasedCommandHandler*) override { ++accepting; }
    void lineBasedCommandHandlerDidReceiveCommand(LineBasedCommandHandler* handler, const QString& command) override
    {
        commands << command;
        if (onCommand)
            onCommand(handler, command);
    }
};

// The members are public because the table of endings below works through a LineChannel&, and a
// derived test class cannot reach protected members through a reference to its base.
class LineChannel : public ::testing::Test {
public:
    void SetUp() override
    {
        // Each setup needs a new Shared. On a repeated SetUp() the new pair is built before the
        // old handler is released, and the old pair's destructor then sets Shared::pair to null.
        // With a reused Shared that would wipe out the pointer to the new pair.
        streams = std::make_shared<FakeStreamPair::Shared>();
        handler = std::make_unique<LineBasedCommandHandler>(std::make_unique<FakeStreamPair>(streams), &delegate);
        handler->openStreams();
    }
    // Valid only while the fake pair exists, since its destructor clears the pointer.
    FakeStreamPair& pair() { return *streams->pair; }
    void openBoth()
    {
        pair().fire(StreamSide::Output, StreamEvent::OpenCompleted);
        pair().fire(StreamSide::Input, StreamEvent::OpenCompleted);
    }

    std::shared_ptr<FakeStreamPair::Shared> streams = std::make_shared<FakeStreamPair::Shared>();
    // Declared before the handler so that it is destroyed after it; the handler was given only its
    // address.
    RecordingDelegate delegate;
    std::unique_ptr<LineBasedCommandHandler> handler;
};

TEST_F(LineChannel, LinesArriveInLargeReadsAndPingsAreOnlyRecorded)
{
    EXPECT_TRUE(streams->opened);
    pair().fire(StreamSide::Output, StreamEvent::OpenCompleted);
    EXPECT_EQ(delegate.accepting, 0);
    pair().fire(StreamSide::Input, StreamEvent::OpenCompleted);
    // A repeated event on a side that is already open must not announce the connection a second
    // time.
    pair().fire(StreamSide::Input, StreamEvent::OpenCompleted);
    EXPECT_EQ(delegate.accepting, 1) << "announced once, after the second side";

    streams->incoming = "Ping\r\nping\r\nPing \r\ne\r\nlsome longer text\r\n";
    EXPECT_EQ(pair().drain(), 1) << "one read takes them all";
    // Only the exact line "Ping" is held back. The lower-case form and the one with a trailing
    // space are ordinary commands, so five lines sent give four commands.
    EXPECT_EQ(delegate.commands, (QStringList { "ping", "Ping ", "e", "lsome longer text" }));
    EXPECT_TRUE(handler->dateOfLastPingReceived().has_value());
}

TEST_F(LineChannel, AFloodIsHandedOnInTurnsAndNothingIsReadWhileLinesWait)
{
    openBoth();
    const int total = 100000;
    for (int i = 0; i < total; ++i)
        streams->incoming += "e\r\n";
    // 100,000 lines of three bytes make 300,000 bytes. The checks below need this to exceed one
    // read, and one read to hold more lines than a single turn hands on.
    const qsizetype sent = streams->incoming.size();

    // One turn: one read of kReadChunk bytes, kMaxLinesPerTurn lines handed on, the rest waits.
    pair().fire(StreamSide::Input, StreamEvent::HasBytesAvailable);
    EXPECT_EQ(streams->reads, 1);
    EXPECT_EQ(sent - streams->incoming.size(), LineBasedCommandHandler::kReadChunk);
    EXPECT_EQ(delegate.commands.size(), LineBasedCommandHandler::kMaxLinesPerTurn);
    EXPECT_TRUE(handler->hasWaitingLines());
    // While lines wait, the next turns hand them on and read nothing.
    pair().fire(StreamSide::Input, StreamEvent::HasBytesAvailable);
    EXPECT_EQ(streams->reads, 1);
    EXPECT_EQ(delegate.commands.size(), 2 * LineBasedCommandHandler::kMaxLinesPerTurn);

    // The rest, turn by turn, through the stream's events and the handler's own posted turns alike.
    qsizetype mostBuffered = 0;
    int turns = 0;
    // The limit on turns makes a stalled channel fail the checks below instead of hanging the
    // test.
    while ((!streams->incoming.isEmpty() || handler->hasWaitingLines()) && turns < 1000000) {
        // Even turns, starting with turn 0, run the posted events and odd ones fire a stream
        // event, so both routes share the work and neither may lose or repeat a line.
        if (turns++ % 2)
            pair().fire(StreamSide::Input, StreamEvent::HasBytesAvailable);
        else
            QCoreApplication::processEvents();
        mostBuffered = std::max(mostBuffered, handler->bufferedInputSize());
    }
    EXPECT_EQ(delegate.commands.size(), total);
    EXPECT_LE(mostBuffered, LineBasedCommandHandler::bufferedInputBound());
    EXPECT_EQ(delegate.closes, 0);
}

TEST_F(LineChannel, LinesLeftWhenTheBytesEndAreHandedOnAllTheSame)
{
    openBoth();
    for (int i = 0; i < 100; ++i)
        streams->incoming += "n\r\n";
    // The 100 lines are only 300 bytes, and drain() stops once the fake is empty. From then on no
    // stream event comes, so the lines still waiting depend on the turns the handler posts to
    // itself.
    pair().drain();
    EXPECT_TRUE(streams->incoming.isEmpty());
    EXPECT_EQ(delegate.commands.size(), LineBasedCommandHandler::kMaxLinesPerTurn);
    for (int i = 0; i < 10 && handler->hasWaitingLines(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(delegate.commands.size(), 100);
}

TEST_F(LineChannel, APeerThatNeverReadsItsAnswersIsDisconnected)
{
    openBoth();
    // The phone asks for the mode again and again and reads none of the answers.
    for (int i = 0; i < 100000 && !streams->inputClosed; ++i)
        handler->sendCommand(QStringLiteral("mc"));
    // No room was ever announced, so each answer stays queued with four bytes, "mc" and its
    // separator. The loop could queue 400,000 bytes at most, so the handler's limit on waiting
    // output has to lie below that for the close to happen.
    EXPECT_TRUE(handler->isClosed());
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_EQ(handler->queuedOutputSize(), 0);
}

TEST_F(LineChannel, OutputWaitsForSpaceAndPartialWritesKeepTheRest)
{
    handler->sendCommand(QStringLiteral("m"));
    EXPECT_TRUE(streams->written.isEmpty()) << "queued before the stream has room";
    openBoth();
    pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    EXPECT_EQ(streams->written, "m\r\n");

    // Room announced with nothing queued: the next line goes at once, the one after waits.
    pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    handler->sendCommand(QStringLiteral("mc"));
    handler->sendCommand(QStringLiteral("t"));
    EXPECT_EQ(streams->written, "m\r\nmc\r\n");

    streams->writeLimit = 2;
    handler->sendCommand(QStringLiteral("héllo"));
    pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    EXPECT_EQ(streams->written, "m\r\nmc\r\nt\r");
    // The queue held "t\r\n" and the eight bytes of the next line. The write took two of these
    // eleven, cutting the separator in half, so nine remain, beginning with the LF.
    EXPECT_EQ(handler->queuedOutputSize(), QByteArray("\nh\xC3\xA9llo\r\n").size());
    streams->writeLimit = -1;
    pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    // The rest continues exactly where the short write stopped, with no byte lost or sent twice.
    EXPECT_EQ(streams->written, "m\r\nmc\r\nt\r\nh\xC3\xA9llo\r\n");

    // A command that is not encodable text is dropped.
    pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
    // A lone high surrogate has no UTF-8 form.
    handler->sendCommand(QString(QChar(0xD800)));
    EXPECT_EQ(handler->queuedOutputSize(), 0);
}

TEST_F(LineChannel, TheConnectionEndsOnceWhateverEndsIt)
{
    struct Case {
        const char* name;
        std::function<void(LineChannel&)> end;
        int closes;
    };
    // Each entry ends the connection in its own way and gives the number of closes the delegate
    // should hear of. The read of nothing works because the fake returns 0 when its input is
    // empty, which the handler takes as the end.
    const Case cases[] = {
        { "closed twice",
            [](LineChannel& t) {
                t.handler->closeStreams();
                t.handler->closeStreams();
            },
            1 },
        { "end on the output side",
            [](LineChannel& t) { t.pair().fire(StreamSide::Output, StreamEvent::EndEncountered); }, 1 },
        { "error on the input side",
            [](LineChannel& t) { t.pair().fire(StreamSide::Input, StreamEvent::ErrorOccurred); }, 1 },
        { "read of nothing", [](LineChannel& t) { t.pair().fire(StreamSide::Input, StreamEvent::HasBytesAvailable); },
            1 },
        { "write that fails",
            [](LineChannel& t) {
                // A limit of 0 makes the fake's write() return -1. The line queued before the case
                // began is written as soon as room is announced, so that event already meets the
                // failure, and the command after it must leave nothing queued on the closed
                // channel.
                t.streams->writeLimit = 0;
                t.pair().fire(StreamSide::Output, StreamEvent::HasSpaceAvailable);
                t.handler->sendCommand(QStringLiteral("m"));
            },
            1 },
        { "line over the cap",
            [](LineChannel& t) {
                // Too long by two bytes and without a separator. drain() ends by itself once the
                // channel has closed its input side.
                t.streams->incoming = QByteArray(LineFramer::kMaxLineBytes + 2, 'x');
                t.pair().drain();
            },
            1 },
        { "delegate cleared first",
            [](LineChannel& t) {
                // With nobody to tell, the expected count is 0, yet both streams must still be
                // closed and the queue emptied.
                t.handler->setDelegate(nullptr);
                t.handler->closeStreams();
            },
            0 },
    };
    for (const Case& c : cases) {
        // Gives every case new streams and a new handler. The delegate is reset only afterwards,
        // so anything the previous handler reports while it is being replaced is not counted for
        // this case.
        SetUp();
        delegate = RecordingDelegate {};
        openBoth();
        // Leaves a line waiting, so that the check for an empty queue shows the ending threw it
        // away.
        handler->sendCommand(QStringLiteral("queued"));
        c.end(*this);
        EXPECT_EQ(delegate.closes, c.closes) << c.name;
        EXPECT_TRUE(streams->inputClosed && streams->outputClosed) << c.name;
        EXPECT_EQ(handler->queuedOutputSize(), 0) << c.name;
        // A stream event that arrives late must not be reported as a second close.
        pair().fire(StreamSide::Input, StreamEvent::EndEncountered);
        EXPECT_EQ(delegate.closes, c.closes) << c.name << ": nothing after the close";
    }
}

TEST_F(LineChannel, ADelegateThatEndsTheConnectionHearsNoFurtherLines)
{
    openBoth();
    delegate.onCommand = [](LineBasedCommandHandler* handler, const QString& command) {
        if (command == QLatin1String("stop"))
            handler->closeStreams();
    };
    // All three lines are there for the first read, so "b" may already be in the channel when the
    // delegate closes it from inside its own callback. It must be dropped all the same.
    streams->incoming = "a\r\nstop\r\nb\r\n";
    pair().drain();
    EXPECT_EQ(delegate.commands, (QStringList { "a", "stop" }));
    EXPECT_EQ(delegate.closes, 1);
}

} // namespace
