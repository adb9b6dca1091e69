// The developers' error simulator reaches the deck's real save and read paths: a simulated failure
// leaves the file untouched and is reported as a failed save, and a simulated read failure puts the
// document into its error state, which refuses to save.
#include "LWFlashcardsDocumentTestSupport.h"
#include "QVErrorSimulator.h"

namespace {

// Both tests drive the one shared simulator instance through real documents, so its switches and
// records outlive a test unless they are cleared.
class LWFlashcardsDocumentSimulatedErrorsTest : public LWDocumentTestFolder {
protected:
    // Also runs when an ASSERT has ended the test early, so a switch left on cannot fail the saves
    // of the next test, nor can old records upset its count.
    void TearDown() override
    {
        QVErrorSimulator& simulator = QVErrorSimulator::sharedInstance();
        simulator.setSimulateNextErrors(false);
        simulator.setKeepsRecords(false);
        simulator.removeAllSimulatedErrors();
        LWDocumentTestFolder::TearDown();
    }

    // Records a change, saves to the deck's own path and waits for the callback. The outer
    // optional says whether the callback ran, the inner one holds its error. A timeout returns
    // nullopt just as a success does, but the EXPECT has failed the test by then.
    std::optional<Error> save(LWFlashcardsDocument& doc)
    {
        std::optional<std::optional<Error>> outcome;
        doc.didUpdateUserDocumentSettings_recordChange();
        doc.saveToURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(),
            [&](const std::optional<Error>& error) { outcome = error; });
        EXPECT_TRUE(waitFor([&] { return outcome.has_value(); }));
        return outcome.value_or(std::nullopt);
    }
};

} // namespace

TEST_F(LWFlashcardsDocumentSimulatedErrorsTest, EverySiteFailsWhileSimulateNextIsOn)
{
    QVErrorSimulator& simulator = QVErrorSimulator::sharedInstance();
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    const QByteArray before = fileBytes(path);
    auto doc = openDocument(path);
    // Keeps an autosave from writing the change that save() records, so that the outcome seen is
    // that of the explicit save.
    doc->setAutosavingDelay(std::chrono::hours(1));

    // Switched on only after the deck is open, because reading goes through the simulator too, as
    // the revert below shows.
    simulator.setSimulateNextErrors(true);
    const std::optional<Error> failed = save(*doc);
    ASSERT_TRUE(failed.has_value()) << "the save reports the simulated failure";
    EXPECT_EQ(failed->domain(), Document::kErrorDomain);
    EXPECT_EQ(failed->localizedDescription(), QStringLiteral("The deck “Deck” could not be saved."));
    ASSERT_NE(failed->underlyingError(), nullptr);
    EXPECT_EQ(failed->underlyingError()->domain(), QVErrorSimulator::kErrorDomain);
    EXPECT_EQ(failed->underlyingError()->code(), QVErrorSimulator::kErrorCode);
    EXPECT_EQ(failed->underlyingError()->localizedDescription(), QVErrorSimulator::kDefaultErrorMessage);
    EXPECT_EQ(fileBytes(path), before) << "a simulated failure stops the save before the file";
    EXPECT_TRUE(doc->isDocumentEdited());

    std::optional<std::optional<Error>> reverted;
    doc->revertToContentsOfURL(
        path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& e) { reverted = e; });
    ASSERT_TRUE(waitFor([&] { return reverted.has_value(); }));
    EXPECT_TRUE(doc->isErrorState()) << "the read failed as a damaged file would";
    EXPECT_TRUE(save(*doc).has_value()) << "a deck that could not be read is not saved over its file";

    simulator.setSimulateNextErrors(false);
    // Without the reset the wait below would end at once on the outcome of the failed revert.
    reverted.reset();
    doc->revertToContentsOfURL(
        path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& e) { reverted = e; });
    ASSERT_TRUE(waitFor([&] { return reverted.has_value(); }));
    EXPECT_FALSE(doc->isErrorState());
    EXPECT_FALSE(save(*doc).has_value());
    doc->close();
}

TEST_F(LWFlashcardsDocumentSimulatedErrorsTest, OneSiteSwitchedOnFailsOnlyThatSiteAndCountsItsFailures)
{
    QVErrorSimulator& simulator = QVErrorSimulator::sharedInstance();
    // Must come before openDocument, so that the read done while opening is recorded as well: one
    // read and one save make the two records expected below.
    simulator.setKeepsRecords(true);
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    auto doc = openDocument(path);
    doc->setAutosavingDelay(std::chrono::hours(1));
    ASSERT_FALSE(save(*doc).has_value()) << "recorded, not failed";

    const auto records = simulator.simulatedErrors();
    ASSERT_EQ(records.size(), 2u) << "the read and the save";
    std::shared_ptr<QVErrorSimulatedError> saveSite;
    // The save site is picked by its method name, so the order of the records does not matter.
    for (const auto& record : records)
        if (record->methodName().contains(QStringLiteral("writeToURL")))
            saveSite = record;
    ASSERT_NE(saveSite, nullptr);
    saveSite->setDoSimulate(true);

    // The switch stays on after a failure, so both saves fail. The count is 2, not 3, because the
    // earlier save that succeeded is not counted.
    EXPECT_TRUE(save(*doc).has_value());
    EXPECT_TRUE(save(*doc).has_value());
    EXPECT_EQ(saveSite->simulationCount(), 2);
    std::optional<std::optional<Error>> reverted;
    doc->revertToContentsOfURL(
        path, LWFlashcardsDocument::flashcardsDocumentUTI(), [&](const std::optional<Error>& e) { reverted = e; });
    ASSERT_TRUE(waitFor([&] { return reverted.has_value(); }));
    EXPECT_FALSE(doc->isErrorState()) << "the read site is not switched on";
    doc->close();
}
