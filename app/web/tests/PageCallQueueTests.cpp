// The call queue without a page: held calls, and callbacks of calls that cannot be made.
// (Held calls reaching a real page in order: WebPageBridgeTests.)

#include "LWPageCallQueue.h"
#include "WebTestSupport.h"

TEST(PageCallQueue, CallsThatCannotBeMadeStillHearNoResult)
{
    LWPageCallQueue queue(nullptr);
    QList<QVariant> results;
    const auto collect = [&results](const QVariant& value) { results.append(value); };
    queue.callJavaScriptFunction(QStringLiteral("cardsPage"), { QStringLiteral("clearFocus") }, collect);
    queue.callJavaScriptFunction(QStringLiteral("cardsPage"), { QStringLiteral("clearFocus") }, collect);
    EXPECT_EQ(queue.heldCallCount(), 2);

    // Dropped calls answer later, from the event loop, never inside the call.
    queue.discardHeldCalls();
    EXPECT_EQ(queue.heldCallCount(), 0);
    EXPECT_TRUE(results.isEmpty());
    ASSERT_TRUE(waitFor([&results] { return results.size() == 2; }));
    EXPECT_FALSE(results[0].isValid());

    // Without a page, sending the held calls makes none.
    queue.callJavaScriptFunction(QStringLiteral("cardsPage"), { QStringLiteral("clearFocus") }, collect);
    queue.setReady(true);
    queue.callJavaScriptFunction(QStringLiteral("cardsPage"), { QStringLiteral("clearFocus") }, collect);
    EXPECT_EQ(queue.heldCallCount(), 0);
    ASSERT_TRUE(waitFor([&results] { return results.size() == 4; }));
    EXPECT_FALSE(results[3].isValid());
}
