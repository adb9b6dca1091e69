// Saving a document opened from an archive without unpacking it: the entries are copied from the
// archive as they are stored, whoever wrote it.
#include "LWDeckDocumentTestSupport.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "LWZipReadArchive.h"
#include "TestFiles.h"
#include "ZipTestSupport.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Name, method and contents of every entry, in the archive's order.
struct EntrySummary {
    QString name;
    quint32 method;
    QByteArray contents;
    bool operator==(const EntrySummary&) const = default;
};

QList<EntrySummary> summaryOf(const QString& path)
{
    QList<EntrySummary> entries;
    if (const auto archive = LWZipReadArchive::open(path)) {
        for (const LWZipEntryInfo& entry : archive->entries())
            entries.append(
                { entry.name, entry.compressionMethod, archive->contentsOfEntry(entry).value_or("<unreadable>") });
    }
    return entries;
}

class LWZipBackedSaveByCopyingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const QString& bundle : bundlesInCache())
            QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/') + bundle)
                .removeRecursively();
    }

    // The rich deck's package as another writer lays it out: the images stored, the rest deflated at
    // the highest level, the attachments first. `image` is the bytes of "pic.png".
    void writeForeignDocument(const TestZipEntry& image)
    {
        LWCBinaryDocumentPersistence encoder;
        const LWCUserDocumentSettings settings = richSettings();
        const auto tree = encoder.updateFileWrapperForDeck(richDeck(), &settings);
        ASSERT_TRUE(tree);
        const QByteArray cards
            = tree->fileWrappers().value(QStringLiteral("All cards.lwick"))->regularFileContents().value();
        ASSERT_TRUE(writeTestZip(document,
            { image, { "Data/Files/cover.png", "cover bytes", quint64(11) }, { "Data/Version", "1" },
                { "All cards.lwick", cards } }));
    }

    QTemporaryDir m_dir;
    QString document = m_dir.filePath(QStringLiteral("Deck.flashcards"));
    QUrl url = QUrl::fromLocalFile(document);
};

} // namespace

TEST_F(LWZipBackedSaveByCopyingTest, ADeckOfAnotherWriterIsSavedWithoutUnpackingIt)
{
    writeForeignDocument({ "Data/Files/pic.png", "PNG image", quint64(9) });
    LWZipBackedBinaryDocumentPersistence storage;
    Error error;
    const auto deck = storage.readFromURL(url, nullptr, &error);
    ASSERT_TRUE(deck) << error.toString().toStdString();

    deck->setPreferredStudyDirection(1);
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, url, QString(), url, nullptr, &error))
        << error.toString().toStdString();
    EXPECT_EQ(storage.cachedFilePackageURL(), std::nullopt);
    EXPECT_TRUE(bundlesInCache().isEmpty());
    // The cards as read stand for themselves: none changed, none encoded.
    EXPECT_EQ(storage.readOnlyPersistence()->_cardRecordSlices().lastEncodedSliceCount(), 0);
    // The images keep the other writer's method; what the save adds is the how-to file.
    const QList<EntrySummary> saved = summaryOf(document);
    ASSERT_EQ(saved.size(), 5);
    EXPECT_EQ(saved[1], (EntrySummary { QStringLiteral("Data/Files/cover.png"), 0, "cover bytes" }));
    EXPECT_EQ(saved[2], (EntrySummary { QStringLiteral("Data/Files/pic.png"), 0, "PNG image" }));
    EXPECT_EQ(saved[3], (EntrySummary { QStringLiteral("Data/Version"), 8, "1" }));
    EXPECT_EQ(saved[4].name, QStringLiteral("How to open these cards.txt"));
    {
        LWZipBackedBinaryDocumentPersistence reader;
        EXPECT_EQ(reader.readFromURL(url, nullptr)->preferredStudyDirection(), 1);
    }

    // The next save copies from the archive the first one wrote.
    deck->setPreferredStudyDirection(2);
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, url, QString(), url, nullptr, &error))
        << error.toString().toStdString();
    EXPECT_EQ(storage.cachedFilePackageURL(), std::nullopt);
    EXPECT_EQ(summaryOf(document).mid(1), saved.mid(1));
    EXPECT_EQ(storage.dataForAttachmentWithName(QStringLiteral("pic.png")), QByteArray("PNG image"));

    // An attachment unpacks the document; the cards encoded so far are kept.
    storage.addNewAttachmentWithData(QByteArray("new"), QStringLiteral("new.png"));
    ASSERT_TRUE(storage.cachedFilePackageURL());
    ASSERT_TRUE(storage.writeDeck(deck, nullptr, url, QString(), url, nullptr, &error))
        << error.toString().toStdString();
    EXPECT_EQ(storage.packageBackedPersistence()->_cardRecordSlices().lastEncodedSliceCount(), 0);
    LWZipBackedBinaryDocumentPersistence reader;
    const auto read = reader.readFromURL(url, nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->preferredStudyDirection(), 2);
    EXPECT_EQ(storedCards(read->cards()), storedCards(richDeck()->cards()));
    EXPECT_EQ(reader.dataForAttachmentWithName(QStringLiteral("new.png")), QByteArray("new"));
    EXPECT_EQ(reader.dataForAttachmentWithName(QStringLiteral("pic.png")), QByteArray("PNG image"));
}

TEST_F(LWZipBackedSaveByCopyingTest, WhatCannotBeCopiedIsUnpackedAndADamagedImageKeepsTheOldFile)
{
    // A file replaced after opening is not copied from: the save unpacks what is there now.
    writeForeignDocument({ "Data/Files/pic.png", "PNG image", quint64(9) });
    {
        LWZipBackedBinaryDocumentPersistence storage;
        const auto deck = storage.readFromURL(url, nullptr);
        ASSERT_TRUE(deck);
        const QByteArray bytes = readFile(document);
        writeFile(document + QStringLiteral(".new"), bytes);
        ASSERT_TRUE(QFile::remove(document));
        ASSERT_TRUE(QFile::rename(document + QStringLiteral(".new"), document));
        Error error;
        ASSERT_TRUE(storage.writeDeck(deck, nullptr, url, QString(), url, nullptr, &error))
            << error.toString().toStdString();
        EXPECT_TRUE(storage.cachedFilePackageURL());
        EXPECT_EQ(summaryOf(document).size(), 5);
    }

    // An image whose bytes do not match its CRC: neither copied nor unpacked, and the file stays.
    writeForeignDocument({ "Data/Files/pic.png", "PNG image", quint64(9), 0x12345678 });
    const QByteArray before = readFile(document);
    LWZipBackedBinaryDocumentPersistence storage;
    const auto deck = storage.readFromURL(url, nullptr);
    ASSERT_TRUE(deck);
    deck->setPreferredStudyDirection(1);
    Error error;
    EXPECT_FALSE(storage.writeDeck(deck, nullptr, url, QString(), url, nullptr, &error));
    EXPECT_EQ(error.code(), -1);
    EXPECT_EQ(readFile(document), before);
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("Deck.flashcards") }));
}
