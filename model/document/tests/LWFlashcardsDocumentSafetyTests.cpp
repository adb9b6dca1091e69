// Deck documents and their file: failures of a save named by their real cause, and a file changed
// by another program neither overwritten nor missed.
#include "LWFlashcardsDocumentTestSupport.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using LWFlashcardsDocumentSafetyTest = LWDocumentTestFolder;
using Step = LWZipWriter::Step;
using SaveOutcome = std::optional<std::optional<Error>>;

// A deck of one study card, so that it is told apart from documentTestDeck's two.
std::shared_ptr<LWDeck> oneCardDeck()
{
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("theirs"), QStringLiteral("answer"), 0) });
    deck->finishInitialization();
    return deck;
}

// The errno creating a file in `folder` fails with (0 when it can be created), whoever runs the test.
int errnoCreatingFileIn(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.lernwick-probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

} // namespace

TEST_F(LWFlashcardsDocumentSafetyTest, AFailedSaveTellsTheRealCause)
{
    // Permissions do not stop root, who runs the tests on CI machines: a folder that refuses new
    // files to everyone (sysfs) stands for a read-only folder, and the write path's step hook fails
    // a step with the errno a full disk gives.
    const QString refusingFolder = QStringLiteral("/sys");
    const int refusal = errnoCreatingFileIn(refusingFolder);
    struct Case {
        const char* name;
        QString target;
        std::optional<Step> failingStep;
        int errorNumber;
        qint64 code;
        QString because;
    };
    QList<Case> cases {
        { "disk full", path, Step::WriteEntries, ENOSPC, Document::kFileWriteOutOfSpaceError,
            QStringLiteral("because the disk is full.") },
        { "no permission", path, Step::CreateTemporaryFile, EACCES, Document::kFileWriteNoPermissionError,
            QStringLiteral("because you don’t have permission.") },
    };
    if (refusal == EACCES || refusal == EPERM)
        cases.append({ "folder that refuses files", refusingFolder + QStringLiteral("/Deck.flashcards"), std::nullopt,
            refusal, Document::kFileWriteNoPermissionError, QStringLiteral("because you don’t have permission.") });
    else
        std::cout << "No folder refuses files here (errno " << refusal << "); that case is left out.\n";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
        const QByteArray before = fileBytes(path);
        auto doc = openDocument(path);
        doc->setAutosavingDelay(std::chrono::hours(1));
        doc->zipBackedPersistence().zipWriterForTesting().setStepHookForTesting([&c](Step step) {
            if (c.failingStep && step == *c.failingStep) {
                errno = c.errorNumber;
                return false;
            }
            return true;
        });
        doc->didUpdateUserDocumentSettings_recordChange();

        SaveOutcome outcome;
        doc->saveToURL(c.target, LWFlashcardsDocument::flashcardsDocumentUTI(),
            [&](const std::optional<Error>& error) { outcome = error; });
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->has_value());
        const Error& error = **outcome;
        EXPECT_EQ(error.domain(), Document::kErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("The deck “Deck” could not be saved ") + c.because);
        EXPECT_TRUE(error.localizedRecoverySuggestion().value_or(QString()).contains(QStringLiteral("Save As")));
        ASSERT_NE(error.underlyingError(), nullptr);
        EXPECT_EQ(error.underlyingError()->domain(), QStringLiteral("NSPOSIXErrorDomain"));
        EXPECT_EQ(error.underlyingError()->code(), c.errorNumber);
        EXPECT_TRUE(doc->isDocumentEdited());
        EXPECT_EQ(fileBytes(path), before);
        doc->zipBackedPersistence().zipWriterForTesting().setStepHookForTesting({});
        doc->close();
    }
}

TEST_F(LWFlashcardsDocumentSafetyTest, ADeckReplacedByAnotherProgramIsReadAgainWhenNothingIsUnsaved)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    ReloadCountingDelegate delegate;
    auto created = std::make_unique<LWFlashcardsDocument>();
    created->setDelegate(&delegate);
    auto doc = openDocument(path, std::move(created));
    ASSERT_EQ(doc->deck()->studyCardsCount(), 2);

    // Our own save first: it must not count as somebody else's.
    doc->didUpdateUserDocumentSettings_recordChange();
    ASSERT_TRUE(waitFor([&] { return !doc->isDocumentEdited(); }));
    QTest::qWait(int(Document::kFileCheckDelay.count()) * 3);
    EXPECT_EQ(delegate.calls, 0);

    ASSERT_TRUE(writeDeckFile(path, oneCardDeck()));
    ASSERT_TRUE(waitFor([&] { return doc->deck()->studyCardsCount() == 1; }));
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_FALSE(doc->isErrorState());
    doc->close();
}

TEST_F(LWFlashcardsDocumentSafetyTest, UnsavedChangesNeverOverwriteADeckReplacedByAnotherProgram)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    auto doc = openDocument(path);
    int reports = 0;
    QObject::connect(doc.get(), &Document::fileChangedOnDisk, [&] { ++reports; });
    doc->setAutosavingDelay(std::chrono::hours(1));
    doc->didUpdateUserDocumentSettings_recordChange();
    ASSERT_TRUE(writeDeckFile(path, oneCardDeck()));
    const QByteArray theirs = fileBytes(path);
    ASSERT_TRUE(waitFor([&] { return reports == 1; }));
    EXPECT_EQ(doc->deck()->studyCardsCount(), 2);

    // Closing saves what is unsaved, but not over their file.
    EXPECT_FALSE(doc->close());
    EXPECT_EQ(fileBytes(path), theirs);
}
