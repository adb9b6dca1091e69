#pragma once
// Test helpers for deck documents: deck files written and read with the storage object, a document
// opened from a file, and a recorder of the document's signals.

#include "LWDocumentFileTags.h"
#include "LWFlashcardsDocument.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "LWZipArchive.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "TestGate.h"
#include "UndoManager.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QUrl>
#include <gtest/gtest.h>

inline constexpr int kDocumentTestTimeoutMs = 20000;

using LWTestGate = TestGate;

class LWTestUnblockingDelegate : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// A topic over a study card that shows "a.png", and a study card that shows "b.png"; nothing rated.
inline std::shared_ptr<LWDeck> documentTestDeck()
{
    auto first = LWStudyCard::studyCardWithTop(
        QStringLiteral("<img src=\"card-attachment://a.png\">"), QStringLiteral("first answer"), 0);
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic"), 0);
    topic->setCards({ first });
    auto second = LWStudyCard::studyCardWithTop(
        QStringLiteral("second"), QStringLiteral("<p><img src='card-attachment://b.png'></p>"), 0);
    auto deck = std::make_shared<LWDeck>();
    deck->setCards({ topic, second });
    deck->finishInitialization();
    return deck;
}

// Writes a deck file with the storage object, as a save would.
inline bool writeDeckFile(
    const QString& path, const std::shared_ptr<LWDeck>& deck, const QMap<QString, QByteArray>& attachments = {})
{
    LWTestUnblockingDelegate delegate;
    LWZipBackedBinaryDocumentPersistence storage;
    for (auto it = attachments.cbegin(); it != attachments.cend(); ++it)
        storage.addNewAttachmentWithData(it.value(), it.key());
    LWCUserDocumentSettings settings;
    Error error;
    const bool ok = storage.writeDeck(deck, &settings, QUrl::fromLocalFile(path),
        LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &error);
    EXPECT_TRUE(ok) << error.toString().toStdString();
    storage.closeAndRemoveCachedFile();
    return ok;
}

// The deck stored in the file, read by a storage object of its own.
struct LWStoredDeck {
    std::shared_ptr<LWDeck> deck;
    std::unique_ptr<LWZipBackedBinaryDocumentPersistence> storage
        = std::make_unique<LWZipBackedBinaryDocumentPersistence>();

    explicit LWStoredDeck(const QString& path)
    {
        std::shared_ptr<LWCUserDocumentSettings> settings;
        deck = storage->readFromURL(QUrl::fromLocalFile(path), &settings);
    }
    ~LWStoredDeck() { storage->closeAndRemoveCachedFile(); }
    bool hasAttachment(const QString& name) const { return storage->hasCardAttachmentWithName(name); }
    std::shared_ptr<LWStudyCard> studyCard(qsizetype index) const
    {
        LWStudyCardList cards;
        LWTopicCard::findAllStudyCardsIn(deck->cards(), cards);
        return cards.value(index);
    }
};

// A package whose version file says 2: written by a newer version of the program.
inline bool writeNewerVersionFile(const QString& path)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Data"));
    QFile version(folder.filePath(QStringLiteral("Data/Version")));
    QFile cards(folder.filePath(QStringLiteral("All cards.lwick")));
    if (!version.open(QIODevice::WriteOnly) || !cards.open(QIODevice::WriteOnly))
        return false;
    version.write("2");
    cards.write("from the future");
    version.close();
    cards.close();
    return LWZipArchive::createZipFileAtPath(path, folder.path());
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first study card of the document's deck, in tree order.
inline std::shared_ptr<LWStudyCard> firstStudyCard(const LWFlashcardsDocument& document)
{
    LWStudyCardList cards;
    LWTopicCard::findAllStudyCardsIn(document.deck()->cards(), cards);
    return cards.value(0);
}

// The names of the document's signals, in the order they came.
class LWDocumentSignalRecorder {
public:
    explicit LWDocumentSignalRecorder(LWFlashcardsDocument& document)
    {
        using D = LWFlashcardsDocument;
        record(document, &D::deckChanged, "deckChanged");
        QObject::connect(&document, &D::cardsChanged, [this](const LWCardList& cards) {
            names << QStringLiteral("cardsChanged");
            changedCards = cards;
        });
        record(document, &D::cardTreeChanged, "cardTreeChanged");
        QObject::connect(&document, &D::studyStatsChanged, [this](const LWCardList& cards) {
            names << QStringLiteral("studyStatsChanged");
            changedCards = cards;
        });
        record(document, &D::countsChanged, "countsChanged");
        record(document, &D::coverStyleChanged, "coverStyleChanged");
        record(document, &D::settingsChanged, "settingsChanged");
        record(document, &D::preferredLanguagesChanged, "preferredLanguagesChanged");
        record(document, &D::preferredStudyDirectionChanged, "preferredStudyDirectionChanged");
    }

    QStringList names;
    LWCardList changedCards;

private:
    template <typename Signal> void record(LWFlashcardsDocument& document, Signal signal, const char* name)
    {
        QObject::connect(&document, signal, [this, name] { names << QLatin1String(name); });
    }
};

// A temporary folder with user defaults of its own (the preferred tag is read there).
class LWDocumentTestFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Deck.flashcards"));
    }

    // Saves leave thumbnails in the (test-mode) cache folder; they go with the files.
    void TearDown() override
    {
        for (const QString& name : QDir(dir.path()).entryList({ QStringLiteral("*.flashcards") }, QDir::Files)) {
            for (const auto& size :
                { LWDocumentFileTags::kNormalThumbnailSize, LWDocumentFileTags::kLargeThumbnailSize })
                QFile::remove(LWDocumentFileTags::thumbnailPathForFileAtPath(dir.filePath(name), size));
        }
    }

    std::unique_ptr<LWFlashcardsDocument> openDocument(
        const QString& documentPath, std::unique_ptr<LWFlashcardsDocument> document = nullptr)
    {
        if (!document)
            document = std::make_unique<LWFlashcardsDocument>();
        document->setUserDefaults(&defaults);
        document->setAutosavingDelay(std::chrono::milliseconds(0));
        Error error;
        EXPECT_TRUE(
            document->initWithContentsOfURL(documentPath, LWFlashcardsDocument::flashcardsDocumentUTI(), &error))
            << error.toString().toStdString();
        // The whole open, every card decoded and appended (the document hands them over as they are
        // decoded), so that what a test records afterwards is its own doing.
        document->deck();
        return document;
    }

    bool waitFor(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, kDocumentTestTimeoutMs); }

    QTemporaryDir dir;
    QString path;
    UserDefaults defaults { dir.filePath(QStringLiteral("defaults.json")) };
};

// The outcome of a save or revert: empty until its completion runs, then the error or none.
using SaveResult = std::optional<std::optional<Error>>;

inline Document::Completion storeResult(SaveResult& result)
{
    return [&result](const std::optional<Error>& error) { result = error; };
}

// Counts the document's reloads of its contents from the file on disk.
class ReloadCountingDelegate : public LWFlashcardsDocumentDelegate {
public:
    void documentContentsReloadedFromDisk(LWFlashcardsDocument*) override { ++calls; }
    int calls = 0;
};
