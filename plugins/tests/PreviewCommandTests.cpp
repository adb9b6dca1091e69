// The preview command end to end: a PDF rendered offscreen by the web engine, counted with pdfinfo.

#include "LWFlashcardsDocumentTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test writes a deck into a temporary folder, runs the built lernwick-preview program on it
// as a child process, and judges the resulting PDF from outside. runPreview turns every way the
// child can end into one exit code, and pdfInfo then reads the page count and paper size back from
// the PDF. The exit code is asserted before the PDF is examined, so a failed run reports the
// child's error text instead of a puzzling page count. Without pdfinfo on the machine the tests
// skip.
struct PdfInfo {
    // Stays -1 when the tool prints no page count, so an absent or unreadable PDF fails an
    // equality check and cannot pass for one with zero pages.
    int pages = -1;
    QString pageSize;
};

// Picks the two values out of the tool's text output: a line "Pages: 6" gives 6, and "Page size:
// 455.04 x 319.92 pts" gives "455.04 x 319.92".
PdfInfo pdfInfo(const QString& pdfinfo, const QString& file)
{
    QProcess process;
    process.start(pdfinfo, { file });
    process.waitForFinished(30000);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    PdfInfo info;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    // The class [^\n] keeps the match on one line, and the closing " pts" drops the unit and a
    // paper name that may follow it.
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]*) pts")).match(out);
    if (size.hasMatch())
        info.pageSize = size.captured(1).trimmed();
    return info;
}

// Returns the child's exit code, or -1 when it did not start, ran out of time or crashed. On a
// failed wait, errors keeps whatever it held before the call.
int runPreview(const QStringList& arguments, QByteArray* errors)
{
    QProcess process;
    // setProcessEnvironment replaces the whole environment, so the inherited one is copied first
    // and then extended.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("lernwick-preview")), arguments);
    if (!process.waitForFinished(180000))
        return -1;
    *errors = process.readAllStandardError();
    // exitCode means something only after a normal exit, hence the separate value for a crash.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

TEST(PreviewCommand, RendersOnePdfPagePerPlannedPage)
{
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString deck = dir.filePath(QStringLiteral("Deck.flashcards"));
    LWCardList cards;
    auto topic = LWTopicCard::topicCardWithTitle(QStringLiteral("Topic <script>alert(1)</script>"), 0);
    topic->setCards({ LWStudyCard::studyCardWithTop(QStringLiteral("<img src=\"card-attachment://Pic.png\">"),
        QStringLiteral("<img src=\"https://example.com/track.png\">"), 0) });
    cards.append(topic);
    for (int i = 0; i < 3; ++i)
        cards.append(LWStudyCard::studyCardWithTop(QStringLiteral("Q%1").arg(i), QStringLiteral("A%1").arg(i), 0));
    auto fullDeck = std::make_shared<LWDeck>();
    fullDeck->setCards(cards);
    fullDeck->finishInitialization();
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The buffer writes straight into this array, which therefore has to outlive it.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    // The attachment's name must equal the one in the topic's card, since the link finds the
    // picture by name.
    ASSERT_TRUE(writeDeckFile(deck, fullDeck, { { QStringLiteral("Pic.png"), png } }));

    const QString pdf = dir.filePath(QStringLiteral("Deck.pdf"));
    QByteArray errors;
    ASSERT_EQ(runPreview({ deck, pdf }, &errors), 0) << errors.toStdString();
    const PdfInfo info = pdfInfo(pdfinfo, pdf);
    // Cover, topic, its card and three more cards; no closing page.
    EXPECT_EQ(info.pages, 6);
    // Chromium rounds the paper to its own units: 455.04 x 319.92.
    const QStringList size = info.pageSize.split(QStringLiteral(" x "));
    // value() gives an empty string when the size was not found; that converts to 0 and fails the
    // check without an out-of-range access.
    EXPECT_NEAR(size.value(0).toDouble(), 455, 0.5) << info.pageSize.toStdString();
    EXPECT_NEAR(size.value(1).toDouble(), 320, 0.5) << info.pageSize.toStdString();

    // The card's picture is served from the open deck: its page shows the red square.
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (!pdftoppm.isEmpty()) {
        QProcess raster;
        // At 72 dpi one pixel is one point. Page 3 is the topic's card, after the cover and the
        // topic, and it is the only page drawn.
        raster.start(pdftoppm,
            { QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("3"),
                QStringLiteral("-l"), QStringLiteral("3"), QStringLiteral("-png"), pdf,
                dir.filePath(QStringLiteral("page")) });
        ASSERT_TRUE(raster.waitForFinished(30000));
        // pdftoppm appends the page number to the prefix, with padding that depends on the
        // document, so the name is matched by pattern.
        const QStringList rendered = QDir(dir.path()).entryList({ QStringLiteral("page*.png") });
        ASSERT_EQ(rendered.size(), 1);
        const QImage page(dir.filePath(rendered.first()));
        // Only pure red counts, so blended edge pixels are left out; the threshold stays well
        // below the 400 pixels of the 20 x 20 source.
        int red = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x)
                red += page.pixel(x, y) == qRgb(255, 0, 0) ? 1 : 0;
        }
        EXPECT_GT(red, 100);
    }

    // A file that is no deck previews as its cover alone; a missing one gives no PDF.
    const QString damaged = dir.filePath(QStringLiteral("damaged.flashcards"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no deck");
    // Closing flushes the text to disk before another process opens the file.
    file.close();
    const QString damagedPdf = dir.filePath(QStringLiteral("damaged.pdf"));
    ASSERT_EQ(runPreview({ damaged, damagedPdf }, &errors), 0) << errors.toStdString();
    EXPECT_EQ(pdfInfo(pdfinfo, damagedPdf).pages, 1);
    const QString missingPdf = dir.filePath(QStringLiteral("missing.pdf"));
    EXPECT_EQ(runPreview({ dir.filePath(QStringLiteral("missing.flashcards")), missingPdf }, &errors), 1);
    EXPECT_FALSE(QFileInfo::exists(missingPdf));
}

TEST(PreviewCommand, CardsHoldingObjectsAndFramesPreviewWithoutWaitingForThem)
{
    // Each card's <object> or <iframe> would keep its page loading until the time limit ran out, for
    // every page in turn (over five minutes for this deck); the filtered cards leave nothing to wait for.
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    QTemporaryDir dir;
    const QString deck = dir.filePath(QStringLiteral("Objects.flashcards"));
    LWCardList cards;
    // A hundred is the most study cards a preview shows, so this deck fills the plan without
    // adding a closing page.
    for (int i = 0; i < 100; ++i) {
        cards.append(LWStudyCard::studyCardWithTop(
            QStringLiteral("Q%1 <object data=\"card-attachment://f.html\" type=\"text/html\"></object>").arg(i),
            QStringLiteral("A%1 <object type=\"application/pdf\"></object><iframe src=\"card-attachment://f.html\">"
                           "</iframe><meta http-equiv=\"refresh\" content=\"0;url=card-attachment://f.html\">")
                .arg(i),
            0));
    }
    auto fullDeck = std::make_shared<LWDeck>();
    fullDeck->setCards(cards);
    fullDeck->finishInitialization();
    // The attachment exists in the deck, so the links in the cards name a real file.
    ASSERT_TRUE(writeDeckFile(deck, fullDeck, { { QStringLiteral("f.html"), QByteArray("<h1>page</h1>") } }));

    const QString pdf = dir.filePath(QStringLiteral("Objects.pdf"));
    QByteArray errors;
    // runPreview gives up after three minutes.
    ASSERT_EQ(runPreview({ deck, pdf }, &errors), 0) << errors.toStdString();
    // The cover and the hundred cards.
    EXPECT_EQ(pdfInfo(pdfinfo, pdf).pages, 101);
}
