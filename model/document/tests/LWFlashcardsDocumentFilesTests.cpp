/*
 * Checks what deck documents do with files around their contents: tags, thumbnails, unused
 * attachments and unpacked copies in the cache. Most tests write a deck file, open it, report a
 * change through the document and wait for the save that follows, then look at the disk. Two
 * helpers remove and insert cards with undo steps that register each other, which the pruning test
 * uses to see what undo keeps alive. File times are set into the past where age matters, so no
 * test has to wait for it.
 */
#include "LWDocumentFileTags.h"
#include "LWFlashcardsDocumentTestSupport.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QUuid>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>

namespace {

using LWFlashcardsDocumentFilesTest = LWDocumentTestFolder;

// Moves the modification times of the folder and everything below it into the past.
void ageTree(const QString& folder, int seconds)
{
    // Used for both access and modification time, with the nanoseconds at zero.
    const timespec past { time(nullptr) - seconds, 0 };
    const timespec times[2] { past, past };
    // The iterator yields what is inside the folder but not the folder itself, which is why a
    // separate call follows the loop. Symbolic links below it are aged themselves, not their
    // targets.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utimensat(AT_FDCWD, QFile::encodeName(it.next()).constData(), times, AT_SYMLINK_NOFOLLOW);
    ::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0);
}

bool makeFolderWithFile(const QString& folder)
{
    // Creates the folder and its Data subfolder in one call.
    if (!QDir().mkpath(folder + QStringLiteral("/Data")))
        return false;
    QFile file(folder + QStringLiteral("/Data/Version"));
    return file.open(QIODevice::WriteOnly) && file.write("1") == 1;
}

QString bundleName()
{
    // An upper-case UUID with the .bundle ending, the form that the sweep recognises.
    // Not-ours.bundle shares only the ending.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".bundle");
}

// Removes the card at the top-level index and registers the undo that puts it back (and so on).
void removeCardUndoably(LWFlashcardsDocument& doc, qsizetype index);

// Insertion and removal register each other as undo, so undo and redo can alternate without end.
// The steps hold the document by reference and must not run after it is gone.
void insertCardUndoably(LWFlashcardsDocument& doc, qsizetype index, const std::shared_ptr<LWCard>& card)
{
    doc.deck()->mutableCards().insert(index, card);
    doc.undoManager()->registerUndo([&doc, index] { removeCardUndoably(doc, index); });
    doc.didAddCards_usedUndoManager();
}

void removeCardUndoably(LWFlashcardsDocument& doc, qsizetype index)
{
    // The undo step holds the card taken out, so it comes back as the same object and not as a
    // copy.
    const std::shared_ptr<LWCard> card = doc.deck()->mutableCards().takeAt(index);
    // Registered before the removal is reported, as the name of the call below requires.
    doc.undoManager()->registerUndo([&doc, index, card] { insertCardUndoably(doc, index, card); });
    doc.didRemoveCards_usedUndoManager();
}

} // namespace

TEST(LWDocumentFileTagsTest, PreferredTagFollowsTheStudyProgress)
{
    const QStringList work { QStringLiteral("Work") };
    const QStringList workDue { QStringLiteral("Work"), QStringLiteral("Due") };
    struct Case {
        QStringList tags;
        std::optional<QString> preferred;
        double progress;
        QStringList expected;
    };
    // A progress of 99.5 still counts as unfinished and adds the tag; 100 removes it. In the third
    // row the setting is trimmed to Due, which is found in the list and taken out, leaving Work.
    const QList<Case> cases {
        { work, QStringLiteral("Due"), 99.5, workDue },
        { workDue, QStringLiteral("Due"), 99.5, workDue }, // never twice
        { workDue, QStringLiteral(" Due\n"), 100.0, work }, // trimmed, removed when done
        { work, QStringLiteral("Due"), 100.0, work },
        { workDue, QStringLiteral(" \n\t"), 50.0, workDue }, // blank setting: untouched
        { workDue, std::nullopt, 100.0, workDue },
        { {}, QStringLiteral("Due"), 0.0, { QStringLiteral("Due") } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(LWDocumentFileTags::tagsUpdatedForStudyProgress(c.tags, c.preferred, c.progress), c.expected)
            << c.preferred.value_or(QStringLiteral("<none>")).toStdString() << " at " << c.progress;
}

TEST_F(LWFlashcardsDocumentFilesTest, EverySaveCarriesTheTagAndWritesThumbnails)
{
    // The surrounding blanks check that the trimming also applies on the way through a real save.
    defaults.setString(LWFlashcardsDocument::kPreferredTagForDecksWithUnstudiedCardsKey, QStringLiteral(" Due\n"));
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    // Not every file system can store the attributes that hold the tags. The thumbnail checks run
    // either way.
    const bool userAttributes = LWDocumentFileTags::fileSystemSupportsUserAttributes(path);
    if (userAttributes) {
        // Set before the document is opened, as a tag of the user's own that the saves must keep.
        ASSERT_TRUE(LWDocumentFileTags::setTagsOfFileAtPath(path, { QStringLiteral("Work") }));
    } else {
        std::cout << "[   NOTE   ] no user extended attributes here: tag checks skipped\n";
    }
    // Removed first, so that the thumbnails found later can come only from this test's saves.
    for (const auto& size : { LWDocumentFileTags::kNormalThumbnailSize, LWDocumentFileTags::kLargeThumbnailSize })
        QFile::remove(LWDocumentFileTags::thumbnailPathForFileAtPath(path, size));

    auto doc = openDocument(path);
    int saves = 0;
    QObject::connect(doc.get(), &Document::saveFinished, [&saves] { ++saves; });
    // Nothing here calls save: marking the change is enough to start an autosave, and the counter
    // shows when it has ended.
    doc->didUpdatePreferredLanguages_recordChange();
    ASSERT_TRUE(waitFor([&] { return saves == 1; }));
    if (userAttributes) {
        EXPECT_EQ(LWDocumentFileTags::tagsOfFileAtPath(path),
            (QStringList { QStringLiteral("Work"), QStringLiteral("Due") }));
    }
    // Thumbnails may still be in the making when a save reports its end, so their files are read
    // only after this.
    doc->waitForThumbnails();

    for (const auto& size : { LWDocumentFileTags::kNormalThumbnailSize, LWDocumentFileTags::kLargeThumbnailSize }) {
        SCOPED_TRACE(size.folderName);
        const QString thumbnail = LWDocumentFileTags::thumbnailPathForFileAtPath(path, size);
        const QImage image(thumbnail);
        ASSERT_FALSE(image.isNull()) << thumbnail.toStdString();
        EXPECT_EQ(image.width(), size.pixels);
        EXPECT_EQ(image.text(QStringLiteral("Thumb::URI")), QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()));
        // Whole seconds of the saved file's own time. A thumbnail made before the save would carry
        // an older value.
        EXPECT_EQ(image.text(QStringLiteral("Thumb::MTime")),
            QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        // Plain text chunks, which every thumbnail reader understands.
        EXPECT_TRUE(fileBytes(thumbnail).contains("tEXtThumb::URI"));
        // Readable by neither the group nor others, as the picture shows part of a private
        // document.
        EXPECT_EQ(QFileInfo(thumbnail).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    }

    // Every card studied: the tag goes, the user's own tag stays.
    LWStudyCardList cards;
    LWTopicCard::findAllStudyCardsIn(doc->deck()->cards(), cards);
    // With every card rated the progress reaches 100, the value at which the tag is removed.
    for (const auto& card : cards)
        card->rate(1);
    // Called without a list: the recount looks at the whole deck in any case.
    doc->didUpdateStudyStatsForMultipleCards_recordChange();
    ASSERT_TRUE(waitFor([&] { return saves == 2; }));
    if (userAttributes) {
        EXPECT_EQ(LWDocumentFileTags::tagsOfFileAtPath(path), QStringList { QStringLiteral("Work") });
    }
    EXPECT_TRUE(doc->close());
}

TEST_F(LWFlashcardsDocumentFilesTest, ThumbnailsFollowTheCoverNotEverySave)
{
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    auto doc = openDocument(path);
    int saves = 0;
    QObject::connect(doc.get(), &Document::saveFinished, [&saves] { ++saves; });
    const QString thumbnail
        = LWDocumentFileTags::thumbnailPathForFileAtPath(path, LWDocumentFileTags::kLargeThumbnailSize);
    // Applies a change, waits for exactly one more save and returns the thumbnail. The time is
    // checked on each call, so the file is kept current even when the picture stays the same.
    auto saveAndReadThumbnail = [&](const std::function<void()>& change) {
        const int before = saves;
        change();
        EXPECT_TRUE(waitFor([&] { return saves == before + 1; }));
        doc->waitForThumbnails();
        const QImage image(thumbnail);
        EXPECT_EQ(image.text(QStringLiteral("Thumb::MTime")),
            QString::number(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        // A common pixel format makes the images comparable. The comparison looks at the pixels
        // and not at the text entries, whose time differs after each save.
        return image.convertToFormat(QImage::Format_ARGB32);
    };
    const std::shared_ptr<LWStudyCard> card = firstStudyCard(*doc);
    // A change that causes a save but has nothing to do with the cover.
    auto rate = [&] {
        card->rate(1);
        doc->didUpdateStudyStatsForMultipleCards_recordChange({ card });
    };
    const QImage first = saveAndReadThumbnail(rate);
    ASSERT_FALSE(first.isNull());
    // Another cover is drawn anew; a later save without a cover change keeps showing it.
    auto style = doc->coverStyle()->copy();
    // The colours are set on a copy, so the style still in use stays unchanged and can serve as
    // the undo's previous one.
    style->setStartHexColor(QStringLiteral("#ff0000"));
    style->setEndHexColor(QStringLiteral("#00ff00"));
    const QImage changed = saveAndReadThumbnail([&] { doc->setCoverStyle(style); });
    EXPECT_NE(changed, first);
    // Must equal the new cover: a repeat of the first picture would mean an outdated one was used
    // again.
    EXPECT_EQ(saveAndReadThumbnail(rate), changed);
    EXPECT_TRUE(doc->close());
}

TEST_F(LWFlashcardsDocumentFilesTest, PruningKeepsWhatUndoCanBringBack)
{
    auto deck = documentTestDeck();
    auto cover = LWCoverStyle::defaultStyle();
    // The cover's picture is shown by no card and is missing from the lists of names to keep
    // below, yet it has to survive the pruning.
    cover->setCustomImageName(QStringLiteral("cover.png"));
    deck->setCoverStyle(cover);
    // a.png and b.png are shown by the two cards, c.png by none.
    ASSERT_TRUE(writeDeckFile(path, deck,
        { { QStringLiteral("a.png"), "A" }, { QStringLiteral("b.png"), "B" }, { QStringLiteral("c.png"), "C" },
            { QStringLiteral("cover.png"), "cover" } }));
    auto doc = openDocument(path);
    const auto has = [&doc](const char* name) { return doc->hasCardAttachmentWithName(QLatin1String(name)); };

    // The editor deletes the card that shows b.png, then asks to keep only what its page shows.
    removeCardUndoably(*doc, 1);
    // b.png and c.png are not on the list, but the undo step can still bring back the card with
    // b.png, so the pruning has to wait.
    doc->pruneAttachmentsOnlyKeepingFilesWithNames({ QStringLiteral("a.png") });
    // Gives postponed work a chance to run. Otherwise the next check might pass merely because
    // nothing had happened yet.
    QTest::qWait(50);
    EXPECT_TRUE(has("b.png") && has("c.png"));
    doc->undoManager()->undo();
    EXPECT_EQ(doc->deck()->cards().size(), 2);
    EXPECT_TRUE(has("b.png"));

    // Nothing can bring c.png back once the steps are gone.
    doc->undoManager()->removeAllActions();
    // No second request is made: the earlier one is carried out once the undo steps are gone.
    ASSERT_TRUE(waitFor([&] { return !has("c.png"); }));
    // b.png stays although the list did not name it, because the card that shows it is back in the
    // deck.
    EXPECT_TRUE(has("a.png") && has("b.png") && has("cover.png"));

    // Closing ends the undo steps too: the deleted card's image goes, and the file is saved so.
    removeCardUndoably(*doc, 1);
    doc->pruneAttachmentsOnlyKeepingFilesWithNames({ QStringLiteral("a.png") });
    EXPECT_TRUE(has("b.png"));
    // Closing carries out the waiting removal and saves the result, so the file is examined only
    // afterwards.
    EXPECT_TRUE(doc->close());
    LWStoredDeck stored(path);
    ASSERT_TRUE(stored.deck);
    // Two cards less the one removed, whose undo ended with the document.
    EXPECT_EQ(stored.deck->cards().size(), 1);
    EXPECT_TRUE(stored.hasAttachment(QStringLiteral("a.png")));
    EXPECT_TRUE(stored.hasAttachment(QStringLiteral("cover.png")));
    EXPECT_FALSE(stored.hasAttachment(QStringLiteral("b.png")));
    EXPECT_FALSE(stored.hasAttachment(QStringLiteral("c.png")));
}

TEST_F(LWFlashcardsDocumentFilesTest, StaleUnpackedCopiesAreSweptAtStartUp)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck()));
    auto doc = openDocument(path);
    doc->addNewAttachmentWithData("x", QStringLiteral("x.png")); // unpacks the document
    const std::optional<QUrl> live = doc->zipBackedPersistence().cachedFilePackageURL();
    ASSERT_TRUE(live);
    // The live copy lies directly in the folder being swept, so the sweep does come across it.
    ASSERT_EQ(QFileInfo(live->toLocalFile()).absolutePath(), QDir(cache).absolutePath());

    // Three more folders: an old one with a fitting name, a new one with a fitting name and an old
    // one with a foreign name. Only the first meets both conditions for removal.
    const QString orphan = cache + QLatin1Char('/') + bundleName();
    const QString fresh = cache + QLatin1Char('/') + bundleName();
    const QString foreign = cache + QStringLiteral("/Not-ours.bundle");
    for (const QString& folder : { orphan, fresh, foreign })
        ASSERT_TRUE(makeFolderWithFile(folder));
    // The live copy is made just as old as the orphan, so that its survival is due to its being in
    // use and not to its age.
    for (const QString& folder : { orphan, foreign, live->toLocalFile() })
        ageTree(folder, 3600);

    // The result is the number of folders removed, here the orphan alone.
    EXPECT_EQ(LWFlashcardsDocument::removeStaleCachedFilePackages(), 1);
    EXPECT_FALSE(QFileInfo::exists(orphan));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(QFileInfo::exists(live->toLocalFile()));

    EXPECT_TRUE(doc->close());
    // The two folders that the sweep rightly left are cleared by hand, so they do not remain in
    // the cache for later tests.
    QDir(fresh).removeRecursively();
    QDir(foreign).removeRecursively();
}
