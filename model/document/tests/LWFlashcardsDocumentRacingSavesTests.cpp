// Deck documents whose file another program replaces while they save (a sync tool writing a temporary
// file and renaming it over the deck), and two documents saving one deck: no save reported as done
// is lost, nothing is written over the other file, our pictures never mix with the other deck's, and
// the conflict reaches whoever asks the user.
#include "LWFlashcardsDocumentTestSupport.h"
#include "TestImages.h"

#include <QFile>
#include <atomic>
#include <cstdio>

namespace {

using Step = LWZipWriter::Step;
using SaveOutcome = std::optional<std::optional<Error>>;

// Where inside a save the other program's rename lands.
enum class Moment {
    BeforeTheWrite, // the save has begun (checked the file) but not yet looked at the archive
    AfterTheCapture, // the cards are encoded, the archive is about to be rebuilt
    BeforeTheRename, // the new archive is complete and checked, about to replace the file
};

// A deck document that lets a test act at a chosen moment of its next save, on the saving thread.
class RacingDocument : public LWFlashcardsDocument {
public:
    std::atomic<bool> armed { false };
    Moment moment = Moment::BeforeTheWrite;
    std::function<void()> act;

    void arm(Moment at, std::function<void()> action)
    {
        moment = at;
        act = std::move(action);
        zipBackedPersistence().zipWriterForTesting().setStepHookForTesting([this](Step step) {
            if (step == Step::Rename)
                fire(Moment::BeforeTheRename);
            return true;
        });
        armed = true;
    }

    void isReadyToUnblockUserInteractionNow() override
    {
        fire(Moment::AfterTheCapture);
        LWFlashcardsDocument::isReadyToUnblockUserInteractionNow();
    }

protected:
    bool writeToURL(const QString& path, const QString& type, const std::optional<QString>& originalContentsPath,
        Error* error) override
    {
        fire(Moment::BeforeTheWrite);
        return LWFlashcardsDocument::writeToURL(path, type, originalContentsPath, error);
    }

private:
    void fire(Moment now)
    {
        if (now == moment && armed.exchange(false))
            act();
    }
};

// A deck of one study card with its own "a.png" (other bytes than ours) and "c.png".
std::shared_ptr<LWDeck> theirDeck()
{
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ LWStudyCard::studyCardWithTop(
        QStringLiteral("theirs <img src=\"card-attachment://c.png\">"), QStringLiteral("answer"), 0) });
    deck->finishInitialization();
    return deck;
}

std::optional<QByteArray> attachment(const LWStoredDeck& stored, const QString& name)
{
    return stored.storage->dataForAttachmentWithName(name);
}

class LWFlashcardsDocumentRacingSavesTest : public LWDocumentTestFolder {
protected:
    void SetUp() override
    {
        LWDocumentTestFolder::SetUp();
        ourA = lwTestPngOfSolidColor(6, 4, Qt::red);
        ourB = lwTestPngOfSolidColor(5, 5, Qt::green);
        theirsPath = dir.filePath(QStringLiteral("Theirs.flashcards"));
        ASSERT_TRUE(writeDeckFile(theirsPath, theirDeck(),
            { { QStringLiteral("a.png"), lwTestPngOfSolidColor(7, 7, Qt::blue) },
                { QStringLiteral("c.png"), lwTestPngOfSolidColor(3, 3, Qt::yellow) } }));
        theirs = fileBytes(theirsPath);
    }

    void writeOurDeck()
    {
        ASSERT_TRUE(writeDeckFile(
            path, documentTestDeck(), { { QStringLiteral("a.png"), ourA }, { QStringLiteral("b.png"), ourB } }));
    }

    // What a sync tool does: the whole new file beside the deck, renamed over it. Any thread.
    void replaceWithTheirs() const
    {
        const QString temporary = path + QStringLiteral(".sync-tmp");
        QFile file(temporary);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(theirs);
            file.close();
        }
        std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData());
    }

    // The deck at `path` is ours: two study cards, our pictures byte for byte, none of theirs.
    void expectOurDeckOnDisk(const QStringList& extraPictures = {}) const
    {
        LWStoredDeck stored(path);
        ASSERT_TRUE(stored.deck);
        EXPECT_EQ(stored.deck->studyCardsCount(), 2);
        EXPECT_EQ(attachment(stored, QStringLiteral("a.png")), ourA);
        EXPECT_EQ(attachment(stored, QStringLiteral("b.png")), ourB);
        EXPECT_FALSE(stored.hasAttachment(QStringLiteral("c.png")));
        for (const QString& name : extraPictures)
            EXPECT_TRUE(stored.hasAttachment(name)) << name.toStdString();
    }

    QByteArray ourA;
    QByteArray ourB;
    QString theirsPath;
    QByteArray theirs;
};

} // namespace

TEST_F(LWFlashcardsDocumentRacingSavesTest, AFileReplacedDuringASaveIsAConflictNeverOverwrittenNorMixedIntoOurs)
{
    // What the document did before: nothing (it copies from the archive it opened), one save (it
    // copies from the archive it wrote), a picture added (it builds from its unpacked copy).
    enum class Before { Nothing, OneSave, APictureAdded };
    const std::pair<Before, const char*> befores[] = {
        { Before::Nothing, "opened" },
        { Before::OneSave, "saved once" },
        { Before::APictureAdded, "picture added" },
    };
    const std::pair<Moment, const char*> moments[] = {
        { Moment::BeforeTheWrite, "before the write" },
        { Moment::AfterTheCapture, "after the capture" },
        { Moment::BeforeTheRename, "before the rename" },
    };
    const QByteArray ourD = lwTestPngOfSolidColor(2, 9, Qt::cyan);
    for (const auto& [before, beforeName] : befores) {
        for (const auto& [moment, momentName] : moments) {
            SCOPED_TRACE(std::string(beforeName) + ", " + momentName);
            writeOurDeck();
            auto doc = openDocument(path, std::make_unique<RacingDocument>());
            auto* racing = static_cast<RacingDocument*>(doc.get());
            QList<std::optional<Error>> autosaves;
            int conflictsShown = 0;
            QObject::connect(
                doc.get(), &Document::autosaveFinished, [&](const std::optional<Error>& error) { autosaves << error; });
            QObject::connect(doc.get(), &Document::fileChangedOnDisk, [&] { ++conflictsShown; });
            LWStudyCardList cards;
            LWTopicCard::findAllStudyCardsIn(doc->deck()->cards(), cards);
            ASSERT_EQ(cards.size(), 2);

            QStringList extraPictures;
            if (before == Before::OneSave) {
                cards[0]->rate(1);
                doc->didUpdateStudyStatsForMultipleCards_recordChange({ cards[0] });
                ASSERT_TRUE(waitFor([&] { return autosaves.size() == 1; }));
                ASSERT_FALSE(autosaves[0].has_value());
            } else if (before == Before::APictureAdded) {
                doc->addNewAttachmentWithData(ourD, QStringLiteral("d.png"));
                extraPictures << QStringLiteral("d.png");
                ASSERT_TRUE(waitFor([&] { return autosaves.size() == 1; }));
                ASSERT_FALSE(autosaves[0].has_value());
            }
            const qsizetype savesBefore = autosaves.size();

            racing->arm(moment, [this] { replaceWithTheirs(); });
            cards[1]->rate(3);
            doc->didUpdateStudyStatsForMultipleCards_recordChange({ cards[1] });
            ASSERT_TRUE(waitFor([&] { return autosaves.size() == savesBefore + 1; }));

            // Not written over, and the window is asked.
            const std::optional<Error>& refused = autosaves.last();
            ASSERT_TRUE(refused.has_value());
            EXPECT_EQ(refused->domain(), Document::kErrorDomain);
            EXPECT_EQ(refused->code(), Document::kFileChangedOnDiskError);
            EXPECT_EQ(fileBytes(path), theirs);
            EXPECT_TRUE(doc->isDocumentEdited());
            EXPECT_TRUE(doc->hasFileChangedOnDisk());
            EXPECT_TRUE(waitFor([&] { return conflictsShown == 1; }));

            // Keep Mine: our cards with our pictures, none of theirs.
            SaveOutcome kept;
            doc->saveOverChangedFile([&](const std::optional<Error>& error) { kept = error; });
            ASSERT_TRUE(waitFor([&] { return kept.has_value(); }));
            EXPECT_FALSE(kept->has_value()) << (*kept)->toString().toStdString();
            expectOurDeckOnDisk(extraPictures);
            LWStoredDeck stored(path);
            ASSERT_TRUE(stored.deck);
            EXPECT_EQ(stored.studyCard(1)->studyStats()->mostRecentResult(), 3);
            if (before == Before::OneSave) {
                EXPECT_EQ(stored.studyCard(0)->studyStats()->mostRecentResult(), 1);
            }
            EXPECT_TRUE(doc->close());
        }
    }
}

TEST_F(LWFlashcardsDocumentRacingSavesTest, APictureAddedAfterTheFileWasReplacedComesWithOurOwnPictures)
{
    // The addition unpacks the deck: what was read, not the file now at the path.
    writeOurDeck();
    auto doc = openDocument(path);
    doc->setAutosavingDelay(std::chrono::hours(1));
    firstStudyCard(*doc)->rate(2);
    doc->didUpdateStudyStatsForMultipleCards_recordChange();
    replaceWithTheirs();
    const QByteArray ourD = lwTestPngOfSolidColor(2, 9, Qt::cyan);
    doc->addNewAttachmentWithData(ourD, QStringLiteral("d.png"));
    EXPECT_EQ(doc->dataForAttachmentWithName(QStringLiteral("a.png")), ourA);
    EXPECT_FALSE(doc->hasCardAttachmentWithName(QStringLiteral("c.png")));

    SaveOutcome saved;
    doc->saveOverChangedFile([&](const std::optional<Error>& error) { saved = error; });
    ASSERT_TRUE(waitFor([&] { return saved.has_value(); }));
    EXPECT_FALSE(saved->has_value());
    expectOurDeckOnDisk({ QStringLiteral("d.png") });
    EXPECT_TRUE(doc->close());
}

TEST_F(LWFlashcardsDocumentRacingSavesTest, TwoDocumentsSavingOneDeckLoseNoReportedSave)
{
    // Two windows (or two programs) on one deck, each rating its own card and autosaving; the first
    // one's save is held just before its rename while the second one's save goes through.
    writeOurDeck();
    auto first = openDocument(path, std::make_unique<RacingDocument>());
    auto second = openDocument(path);
    int firstConflicts = 0;
    int secondConflicts = 0;
    QList<std::optional<Error>> firstSaves;
    QList<std::optional<Error>> secondSaves;
    QObject::connect(first.get(), &Document::fileChangedOnDisk, [&] { ++firstConflicts; });
    QObject::connect(second.get(), &Document::fileChangedOnDisk, [&] { ++secondConflicts; });
    QObject::connect(first.get(), &Document::autosaveFinished, [&](const std::optional<Error>& e) { firstSaves << e; });
    QObject::connect(
        second.get(), &Document::autosaveFinished, [&](const std::optional<Error>& e) { secondSaves << e; });

    LWTestGate held;
    std::atomic<bool> waiting { false };
    static_cast<RacingDocument*>(first.get())->arm(Moment::BeforeTheRename, [&] {
        waiting = true;
        held.wait();
    });
    firstStudyCard(*first)->rate(1);
    first->didUpdateStudyStatsForMultipleCards_recordChange();
    ASSERT_TRUE(waitFor([&] { return waiting.load(); }));
    LWStudyCardList secondCards;
    LWTopicCard::findAllStudyCardsIn(second->deck()->cards(), secondCards);
    secondCards[1]->rate(2);
    second->didUpdateStudyStatsForMultipleCards_recordChange();
    ASSERT_TRUE(waitFor([&] { return secondSaves.size() == 1; }));
    held.open();
    ASSERT_TRUE(waitFor([&] { return firstSaves.size() == 1; }));
    const std::optional<Error> secondSaved = secondSaves.first();
    const std::optional<Error> firstSaved = firstSaves.first();

    // The second save was reported done, and it is what the file holds, pictures included.
    ASSERT_FALSE(secondSaved.has_value());
    {
        LWStoredDeck stored(path);
        ASSERT_TRUE(stored.deck);
        EXPECT_EQ(stored.studyCard(1)->studyStats()->mostRecentResult(), 2);
        EXPECT_EQ(stored.studyCard(0)->studyStats()->numberOfRatings(), 0);
        EXPECT_EQ(attachment(stored, QStringLiteral("a.png")), ourA);
        EXPECT_EQ(attachment(stored, QStringLiteral("b.png")), ourB);
    }
    // The first one was not written over it: a conflict its window asks about.
    ASSERT_TRUE(firstSaved.has_value());
    EXPECT_EQ(firstSaved->code(), Document::kFileChangedOnDiskError);
    EXPECT_TRUE(first->isDocumentEdited());
    EXPECT_TRUE(first->hasFileChangedOnDisk());
    EXPECT_TRUE(waitFor([&] { return firstConflicts == 1; }));

    // Take Theirs: the first document now holds the second one's rating; nothing was lost.
    SaveOutcome reverted;
    first->revertToContentsOfURL(path, LWFlashcardsDocument::flashcardsDocumentUTI(),
        [&](const std::optional<Error>& error) { reverted = error; });
    ASSERT_TRUE(waitFor([&] { return reverted.has_value(); }));
    EXPECT_FALSE(reverted->has_value());
    LWStudyCardList firstCards;
    LWTopicCard::findAllStudyCardsIn(first->deck()->cards(), firstCards);
    EXPECT_EQ(firstCards[1]->studyStats()->mostRecentResult(), 2);
    EXPECT_EQ(secondConflicts, 0);
    EXPECT_TRUE(first->close());
    EXPECT_TRUE(second->close());
}
