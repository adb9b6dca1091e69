/*
 * Exercises deck thumbnails against real files in temporary folders. The sample deck first has to
 * load with the expected cards, and then has to give an image of its cover at two pixel ratios. A
 * plain text file, which has no cover, has to give an image only while a cached one still matches
 * its modification time. Each test makes its own folder, so a file that one test changes is not
 * seen by another.
 */
#include "LWCoverDrawing.h"
#include "LWDeckThumbnailProvider.h"
#include "LWDocumentFileTags.h"
#include "LWSampleCards.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "LWZipBackedBinaryDocumentPersistence.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The sample deck is a real deck file: green cover ("#6fa314" to "#afe042"), two topics of six cards.
QString sampleDeckCopy(const QTemporaryDir& folder)
{
    Error error;
    const std::optional<QString> path = LWSampleCards::copyToFolder(folder.path(), &error);
    // ASSERT_TRUE returns without a value, so it can't stand in a function returning QString. A
    // failed copy is recorded here and the caller goes on with an empty path.
    EXPECT_TRUE(path.has_value()) << error.toString().toStdString();
    return path.value_or(QString());
}

TEST(LWSampleCards, IsADeckOfTwoTopicsWithSixCardsEach)
{
    QTemporaryDir folder;
    const QString path = sampleDeckCopy(folder);
    LWZipBackedBinaryDocumentPersistence storage;
    std::shared_ptr<LWCUserDocumentSettings> settings;
    Error error;
    const std::shared_ptr<LWDeck> deck = storage.readFromURL(QUrl::fromLocalFile(path), &settings, &error);
    ASSERT_TRUE(deck) << error.toString().toStdString();
    ASSERT_EQ(deck->cards().size(), 2);
    for (const auto& card : deck->cards()) {
        const auto topic = std::dynamic_pointer_cast<LWTopicCard>(card);
        ASSERT_TRUE(topic);
        EXPECT_EQ(topic->cards()->size(), 6);
    }
    EXPECT_EQ(deck->studyCardsCount(), 12);
    storage.closeAndRemoveCachedFile();
}

TEST(LWDeckThumbnailProvider, ADeckFileShowsItsCoverAtTheDevicePixelRatio)
{
    QTemporaryDir folder;
    const QString path = sampleDeckCopy(folder);
    EXPECT_EQ(LWDeckThumbnailProvider::recentDeckIconSize(), QSize(80, 56));
    for (const qreal ratio : { 1.0, 2.0 }) {
        SCOPED_TRACE(ratio);
        const std::optional<QImage> image = LWDeckThumbnailProvider::thumbnailForFileAtPath(
            path, LWDeckThumbnailProvider::recentDeckIconSize(), ratio);
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(image->size(), QSize(80, 56) * ratio);
        EXPECT_EQ(image->devicePixelRatio(), ratio);
        // The left edge, away from the icon, shows the green gradient.
        const QColor edge = image->pixelColor(int(3 * ratio), int(28 * ratio));
        EXPECT_EQ(edge.alpha(), 255);
        // Green is the largest channel at both ends of the gradient (163 against 111 and 20, 224
        // against 175 and 66), so this holds wherever along it the pixel falls.
        EXPECT_GT(edge.green(), edge.red());
        EXPECT_GT(edge.green(), edge.blue());
    }
}

TEST(LWDeckThumbnailProvider, OtherFilesUseOnlyACurrentCachedThumbnail)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a deck");
    }
    EXPECT_FALSE(LWDeckThumbnailProvider::deckCoverImageForFileAtPath(path, QSize(80, 56), 1));
    EXPECT_FALSE(LWDeckThumbnailProvider::thumbnailForFileAtPath(path, QSize(80, 56), 1));

    // The thumbnails a save writes (here: a default cover for the text file), then the file changes.
    ASSERT_TRUE(LWDocumentFileTags::writeThumbnailsForFileAtPath(path, LWCoverDrawing(nullptr, 0, {})));
    // The height limits the fit, as 56/90 is less than 80/128: the width becomes 128 × 56 / 90 =
    // 79.6, cut to 79.
    const std::optional<QImage> cached = LWDeckThumbnailProvider::thumbnailForFileAtPath(path, QSize(80, 56), 1);
    ASSERT_TRUE(cached.has_value());
    // The cache's 128 × 90 picture, scaled to fit.
    EXPECT_EQ(cached->size(), QSize(79, 56));
    const QColor edge = cached->pixelColor(3, 28);
    EXPECT_GT(edge.blue(), edge.red());

    QFile file(path);
    // Setting a file time needs an open file, and ReadWrite keeps the contents, so the time is all
    // that changes.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QFileInfo(path).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    // The cached picture still exists here; it is refused because the file is now a minute newer.
    EXPECT_FALSE(LWDeckThumbnailProvider::thumbnailForFileAtPath(path, QSize(80, 56), 1));
}

} // namespace
