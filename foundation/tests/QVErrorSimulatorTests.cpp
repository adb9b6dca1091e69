#include "QVErrorSimulator.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool failed;
    std::optional<QString> description;
};

// Starts from a valid result, so a null one afterwards can only come from the simulator. injectNil
// must return true whether or not it made the site fail; failure shows in the emptied result.
Outcome callSite(QVErrorSimulator& simulator, const QString& file, qint64 line, const std::optional<QString>& message,
    bool withError = true)
{
    auto result = std::make_shared<int>(7);
    Error error;
    EXPECT_TRUE(simulator.injectNil(&result, withError ? &error : nullptr, message, file, QStringLiteral("save"), line));
    // An empty domain means the error was never filled in, which is also the case when withError
    // is false and the simulator got a null error pointer.
    return { result == nullptr, error.domain().isEmpty() ? std::nullopt : error.localizedDescription() };
}

} // namespace

TEST(QVErrorSimulator, SitesAreKnownByMethodAndLineAndKeptOnlyWhileAWindowShowsThem)
{
    QVErrorSimulator simulator;
    EXPECT_FALSE(callSite(simulator, QStringLiteral("/a/Deck.cpp"), 10, std::nullopt).failed);
    EXPECT_TRUE(simulator.simulatedErrors().empty()) << "no window: nothing kept, nothing fails";

    simulator.setKeepsRecords(true);
    EXPECT_FALSE(callSite(simulator, QStringLiteral("/a/Deck.cpp"), 10, QStringLiteral("first")).failed);
    // Same method and line as the call before, so it shares the record "save/10" although the file
    // differs: three calls leave two records.
    EXPECT_FALSE(callSite(simulator, QStringLiteral("/b/Other.cpp"), 10, QStringLiteral("second")).failed);
    EXPECT_FALSE(callSite(simulator, QStringLiteral("/a/Deck.cpp"), 11, std::nullopt).failed);
    const auto records = simulator.simulatedErrors();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->uniqueId(), QStringLiteral("save/10"));
    EXPECT_EQ(records[0]->sourceFileName(), QStringLiteral("Deck.cpp:10")) << "the first record's file stays";
    EXPECT_EQ(records[0]->errorMessage(), QStringLiteral("first"));

    records[0]->setDoSimulate(true);
    const Outcome failed = callSite(simulator, QStringLiteral("/b/Other.cpp"), 10, QStringLiteral("second"));
    EXPECT_TRUE(failed.failed);
    // The failing call reports its own message, while the record keeps "first" from the call that
    // created it.
    EXPECT_EQ(failed.description, QStringLiteral("second"));
    EXPECT_FALSE(callSite(simulator, QStringLiteral("/a/Deck.cpp"), 11, std::nullopt).failed);
    EXPECT_EQ(records[0]->simulationCount(), 1);
    EXPECT_EQ(records[1]->simulationCount(), 0);
}

TEST(QVErrorSimulator, SimulateNextFailsEverySiteFromAnyThreadAndANullErrorOnlyEmptiesTheResult)
{
    QVErrorSimulator simulator;
    simulator.setSimulateNextErrors(true);
    const Outcome withDefault = callSite(simulator, QStringLiteral("x.cpp"), 1, std::nullopt);
    EXPECT_TRUE(withDefault.failed);
    EXPECT_EQ(withDefault.description, QStringLiteral("TEST: Simulated error"));
    const Outcome withoutError = callSite(simulator, QStringLiteral("x.cpp"), 2, std::nullopt, false);
    EXPECT_TRUE(withoutError.failed);
    EXPECT_EQ(withoutError.description, std::nullopt);

    // Starts as "not failed" so that the checks below can pass only if the worker's call really
    // ran; it is read after wait() has returned.
    Outcome fromWorker { false, std::nullopt };
    std::unique_ptr<QThread> worker(
        QThread::create([&] { fromWorker = callSite(simulator, QStringLiteral("y.cpp"), 3, QStringLiteral("bg")); }));
    worker->start();
    ASSERT_TRUE(worker->wait(5000));
    EXPECT_TRUE(fromWorker.failed);
    EXPECT_EQ(fromWorker.description, QStringLiteral("bg"));

    // The switch is still on after three failures: a failure does not use it up, only turning it
    // off ends it.
    simulator.toggleSimulateNext();
    EXPECT_FALSE(callSite(simulator, QStringLiteral("x.cpp"), 1, std::nullopt).failed);
}
