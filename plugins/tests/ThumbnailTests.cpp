// Thumbnails through the real loader, and the thumbnailer command as file managers run it.

#include "LWPluginTestSupport.h"

#include <QImage>
#include <QStandardPaths>

namespace {

// Thumbnails are requested in two ways: directly from the loaded generator plug-in, through the
// fixture's thumbnail(), and from the lernwick-thumbnailer program run as a separate process, once
// inside a bubblewrap sandbox. Both ways must give a picture as wide as asked, with the height
// following from the cover's shape. The last test draws nothing and examines which shared
// libraries the programs and plug-ins depend on. Tests needing an external tool skip when it is
// not installed.
class ThumbnailTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Tests that call thumbnail() assert this first, because the helper dereferences it. The
    // command tests run a program of their own and do not use it.
    std::unique_ptr<LWPluginInterface> plugin
        = loadTestPlugin("QuickLookGenerator", kQLGeneratorTypeID, kQLGeneratorCallbacksInterfaceID);

    QString path(const QString& name) const { return dir.filePath(name); }

    // A deck that cannot be drawn still returns status 0; the sign of failure is a request whose
    // flushedImage is empty.
    LWThumbnailRequest thumbnail(const QString& file, LWSize maxSize) const
    {
        LWThumbnailRequest request;
        const LWOSStatus status
            = plugin->table<QLGeneratorInterfaceStruct>()->GenerateThumbnailForURL(plugin->interface(), &request,
                fileURLText(file).toUtf8().constData(), kTestDeckContentType, nullptr, maxSize);
        EXPECT_EQ(status, 0);
        return request;
    }
};

} // namespace

TEST_F(ThumbnailTest, WidthSetsTheSizeAndTheCoverRatioTheHeight)
{
    ASSERT_TRUE(plugin);
    const QString deck = path(QStringLiteral("Deck.flashcards"));
    ASSERT_TRUE(writeDeckFile(deck, testDeck(testStudyCards(3))));
    // The height is the width times 320/455, rounded: 128 gives 90.02 and so 90, and 512 gives
    // 360.09 and so 360. The row with a maximum height of 10 shows that this bound is not applied.
    const struct {
        LWSize maxSize;
        QSize expected;
    } cases[] = {
        { { 128, 128 }, { 128, 90 } },
        { { 256, 256 }, { 256, 180 } },
        { { 512, 10 }, { 512, 360 } },
        { { 455, 1000 }, { 455, 320 } },
        { { 1024, 1024 }, { 1024, 720 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxSize.width);
        const LWThumbnailRequest request = thumbnail(deck, c.maxSize);
        // Fatal, because the lines below read the optional image.
        ASSERT_TRUE(request.flushedImage);
        EXPECT_EQ(request.flushedImage->size(), c.expected);
        // The cover is drawn: the middle of the picture is not transparent.
        EXPECT_GT(qAlpha(request.flushedImage->pixel(c.expected.width() / 2, c.expected.height() / 2)), 0);
    }
}

TEST_F(ThumbnailTest, HostileDecksGiveNoThumbnailAndStaySmall)
{
    ASSERT_TRUE(plugin);
    // The peak is a high-water mark of the whole process, so earlier tests have already raised it
    // and only the growth from here on counts. Since it never falls, one reading after the loop
    // covers all the decks.
    const qint64 peakBefore = testPeakResidentKiB();
    for (const LWHostileDeck& hostile : writeHostileDecks(dir.path())) {
        SCOPED_TRACE(hostile.name);
        const LWThumbnailRequest request = thumbnail(hostile.path, { 256, 256 });
        // Only the metadata record is read: damage elsewhere leaves the cover drawn.
        EXPECT_EQ(request.flushedImage.has_value(), hostile.metadataIntact);
    }
    // Nothing a hostile deck claims is allocated.
    if (peakBefore > 0) {
        // The limit is 256 MiB, expressed in KiB. A first reading of zero or less means the peak
        // is not available, and the check is left out.
        EXPECT_LT(testPeakResidentKiB() - peakBefore, qint64(256) * 1024);
    }
}

TEST_F(ThumbnailTest, CommandWritesAPngOrFailsWithoutOne)
{
    // The space in the name has to survive the way through the file URL.
    const QString deck = path(QStringLiteral("My Deck.flashcards"));
    ASSERT_TRUE(writeDeckFile(deck, testDeck(testStudyCards(2))));
    const QString png = path(QStringLiteral("thumb.png"));
    LWCommandResult result = runCommand(QStringLiteral("lernwick-thumbnailer"),
        { QStringLiteral("-s"), QStringLiteral("256"), fileURLText(deck), png });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The picture is read back from disk; a missing or broken PNG would load as a null image with
    // an empty size and fail here.
    EXPECT_EQ(QImage(png).size(), QSize(256, 180));

    const QString damaged = path(QStringLiteral("damaged.flashcards"));
    // The temporary QFile creates the file and closes it at the end of the statement, leaving a
    // deck of zero bytes.
    QFile(damaged).open(QIODevice::WriteOnly);
    const QString none = path(QStringLiteral("none.png"));
    result = runCommand(QStringLiteral("lernwick-thumbnailer"),
        { QStringLiteral("-s"), QStringLiteral("128"), fileURLText(damaged), none });
    // Exit code 1 stands for a deck that gives no picture, and 2 below for arguments the command
    // refuses.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(QFileInfo::exists(none));

    // The rows hold a size that is too small, one that is too large, a URL that is not a local
    // file, and a size without its -s.
    const QStringList wrongArguments[] = {
        { QStringLiteral("-s"), QStringLiteral("0"), deck, none },
        { QStringLiteral("-s"), QStringLiteral("100000"), deck, none },
        { QStringLiteral("-s"), QStringLiteral("128"), QStringLiteral("http://example.com/a.flashcards"), none },
        { QStringLiteral("128"), deck, none },
    };
    for (const QStringList& arguments : wrongArguments) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(runCommand(QStringLiteral("lernwick-thumbnailer"), arguments).exitCode, 2);
    }
}

// GNOME runs thumbnailers under bubblewrap: a read-only system, no network, no home, only the input
// file and the output's folder visible.
TEST_F(ThumbnailTest, CommandWorksInABubblewrapSandbox)
{
    const QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    if (bwrap.isEmpty())
        GTEST_SKIP() << "bwrap is not installed";
    const QString deck = path(QStringLiteral("Deck.flashcards"));
    ASSERT_TRUE(writeDeckFile(deck, testDeck(testStudyCards(2))));
    // The output gets a folder of its own, so it can be writable in the sandbox while the deck is
    // bound as a single read-only file.
    QTemporaryDir outDir;
    const QString png = outDir.filePath(QStringLiteral("out.png"));
    // The build tree holds the program, its libraries and the plug-ins; it is visible read-only.
    const QString buildTree = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalPath();
    QStringList arguments { QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr") };
    // Where these directories are links into /usr, the links are made again inside the sandbox;
    // without them the program's loader and libraries would not be found. symLinkTarget is empty
    // for a path that is no link, and such a path is left out.
    for (const char* link : { "lib", "lib64", "bin", "sbin" }) {
        const QString target = QFileInfo(QStringLiteral("/") + QLatin1String(link)).symLinkTarget();
        if (!target.isEmpty())
            arguments << QStringLiteral("--symlink") << QStringLiteral("usr/") + QLatin1String(link)
                      << QStringLiteral("/") + QLatin1String(link);
    }
    // bwrap carries out its mounts in the order given. The empty /tmp has to come before the deck
    // and the output folder, which usually lie under /tmp and would otherwise be hidden by it. The
    // -try form tolerates a system without /etc/fonts.
    arguments << QStringLiteral("--ro-bind-try") << QStringLiteral("/etc/fonts") << QStringLiteral("/etc/fonts")
              << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev")
              << QStringLiteral("/dev") << QStringLiteral("--tmpfs") << QStringLiteral("/tmp")
              << QStringLiteral("--ro-bind") << buildTree << buildTree << QStringLiteral("--ro-bind") << deck << deck
              << QStringLiteral("--bind") << outDir.path() << outDir.path() << QStringLiteral("--unshare-all")
              << QStringLiteral("--die-with-parent") << QStringLiteral("--clearenv") << QStringLiteral("--setenv")
              << QStringLiteral("HOME") << QStringLiteral("/nonexistent")
              << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lernwick-thumbnailer"))
              << QStringLiteral("-s") << QStringLiteral("128") << fileURLText(deck) << png;
    QProcess process;
    process.start(bwrap, arguments);
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray errors = process.readAllStandardError();
    // Some systems and containers forbid the namespaces bwrap needs. Its own messages start with
    // "bwrap:", which tells that case from an error printed by the thumbnailer.
    if (process.exitCode() != 0 && errors.contains("bwrap:"))
        GTEST_SKIP() << "bubblewrap cannot make a sandbox here: " << errors.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(QImage(png).size(), QSize(128, 90));
}

// File managers and indexers start these programs for every deck they meet: neither the widgets nor
// the web engine (a browser of its own) may come with them.
TEST(PluginPrograms, ThumbnailerAndExtractorNeverLoadWidgetsOrTheWebEngine)
{
    const QString ldd = QStandardPaths::findExecutable(QStringLiteral("ldd"));
    if (ldd.isEmpty())
        GTEST_SKIP() << "ldd is not installed";
    const QDir bin(QCoreApplication::applicationDirPath());
    // ldd follows linked dependencies but does not see what a program loads while running, so the
    // plug-ins are examined as files of their own.
    const QStringList files { bin.filePath(QStringLiteral("lernwick-thumbnailer")),
        bin.filePath(QStringLiteral("lernwick-extract")),
        QDir(LWPluginFolder()).filePath(QStringLiteral("libQuickLookGenerator.so")),
        QDir(LWPluginFolder()).filePath(QStringLiteral("libSpotlightImporter.so")) };
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        QProcess process;
        process.start(ldd, { file });
        ASSERT_TRUE(process.waitForFinished(30000));
        const QByteArray libraries = process.readAllStandardOutput();
        // Proves that ldd really listed libraries; with empty output the negative checks below
        // would pass without testing anything.
        EXPECT_TRUE(libraries.contains("libQt6Gui"));
        EXPECT_FALSE(libraries.contains("WebEngine")) << libraries.toStdString();
        EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
        // An unresolved library would also hide its own dependencies from the checks above.
        EXPECT_FALSE(libraries.contains("not found")) << libraries.toStdString();
    }
}
