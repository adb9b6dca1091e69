// The developer tools of the application: the document icon set (the small cover and the ten icon
// files of a generated white deck) and the cover style sheet made from the icon files it carries.
#include "Alert.h"
#include "LWCoverProducerPanels.h"
#include "LWFlashcardsDocument.h"
#include "LWThumbnailCoverIconProducer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ThumbnailCoverIconProducer, WritesTheSmallCoverAndTheIconSetOfAGeneratedWhiteDeck)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir folder;
    const QStringList written = LWThumbnailCoverIconProducer::sharedInstance()._exportThumbnailsTo(folder.path());
    EXPECT_EQ(written.size(), 11);
    EXPECT_EQ(QImage(folder.filePath(QStringLiteral("our16x16.png"))).size(), QSize(16, 11));
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("generated_document.flashcards"))));
    for (const auto& [name, pixels] : LWThumbnailCoverIconProducer::iconSetEntries()) {
        const QImage icon(folder.filePath(QStringLiteral("icon_%1.png").arg(name)));
        EXPECT_EQ(icon.size(), QSize(pixels, pixels)) << name.toStdString();
    }
    // A white cover (360 high, centred) left of its icon; clear above and below it.
    const QImage large(folder.filePath(QStringLiteral("icon_512x512.png")));
    EXPECT_EQ(qAlpha(large.pixel(0, 0)), 0);
    const QRgb top = large.pixel(30, 100);
    EXPECT_GT(qRed(top), 240);
    EXPECT_GT(qBlue(top), 240);
}

// The style sheet made from the icon files the program carries is the one the card page loads.
TEST(CoverStylesheetFromTheProgramsIcons, IsTheCardPagesCoverStyleSheet)
{
    Q_INIT_RESOURCE(lwcoverweb);
    QFile bundled(QStringLiteral(":/web/cards/cover/cover.css"));
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    const std::optional<QString> made
        = LWCoverStylesheetProducer(LWCoverProducerPanels::bundledIconImageSizes()).stylesheetText();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->toUtf8(), bundled.readAll());
    EXPECT_TRUE(made->contains(QStringLiteral(".cover.icon-Target:after {")));
}

TEST(CoverStylesheetFromTheProgramsIcons, MissingIconsAreListedInOneAlertAndNothingIsWritten)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("cover.css"));
    const auto bundled = LWCoverProducerPanels::bundledIconImageSizes();
    // Two icons lack their high-resolution image, one lacks both.
    const QStringList gone { QStringLiteral("LeafCoverIconTemplate_2x"), QStringLiteral("GlobeCoverIconTemplate_2x"),
        QStringLiteral("WrenchCoverIconTemplate_1x"), QStringLiteral("WrenchCoverIconTemplate_2x") };
    const LWCoverStylesheetProducer::ImageSizeLookup lookup = [&](const QString& name) -> std::optional<QSize> {
        return gone.contains(name) ? std::nullopt : bundled(name);
    };
    QList<AlertContent> alerts;
    EXPECT_FALSE(LWCoverProducerPanels::produceCoverStylesheetAt(
        path, lookup, [&](const AlertContent& content) { alerts << content; }));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Cover icon with correct size not found."));
    const QString text = alerts[0].informativeText;
    for (const QString& entry : { QStringLiteral("Icon: LeafCoverIconTemplate\nExpected size: 480"),
             QStringLiteral("Icon: GlobeCoverIconTemplate\nExpected size: 480"),
             QStringLiteral("Icon: WrenchCoverIconTemplate\nExpected size: 240"),
             QStringLiteral("Icon: WrenchCoverIconTemplate\nExpected size: 480") })
        EXPECT_TRUE(text.contains(entry)) << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("Icon: ")), 4);

    // With every icon there: no alert, and the file.
    alerts.clear();
    EXPECT_TRUE(LWCoverProducerPanels::produceCoverStylesheetAt(path, bundled, [&](const AlertContent& c) { alerts << c; }));
    EXPECT_TRUE(alerts.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
}
