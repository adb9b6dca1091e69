/*
 * Runs deck uploads and shared-deck downloads against an HTTP server on the loopback interface, so
 * each test picks the replies and can read the raw requests. The fixture supplies a saved deck,
 * service endpoints that point at the stub and a key path in a temporary folder. Operations run on
 * a worker with a recording reporter, and the tests then read its failure, its progress values and
 * its cancel flag. One test feeds the uploaded parts back as download replies, which ties the two
 * formats together. Routes must be set before an operation starts, and the stub's request list
 * keeps growing within a test.
 */
#include "LWDeckUpload.h"
#include "LWExchangeTestSupport.h"
#include "LWFlashcardsDocumentTestSupport.h"
#include "LWLocalizedStrings.h"
#include "LWLoopbackHttpStub.h"
#include "LWMainBundleStrings.h"
#include "LWSharedDeckDownload.h"
#include "LWSharedDeckReplies.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QRandomGenerator>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// One part of a form body. An absent fileName means the header had no filename at all, which
// differs from an empty one.
struct ReceivedPart {
    QByteArray name;
    std::optional<QByteArray> fileName;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data body, as a service reads them.
QList<ReceivedPart> formParts(const LWLoopbackHttpStub::Request& request)
{
    const QByteArray type = request.headers.value("content-type");
    const QByteArray prefix = "multipart/form-data; boundary=";
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a list.
    EXPECT_TRUE(type.startsWith(prefix)) << type.toStdString();
    // In the body each delimiter is the boundary with two hyphens in front. Everything after the
    // prefix is taken as the boundary, so it must be unquoted and the last parameter.
    const QByteArray boundary = "--" + type.mid(prefix.size());
    QList<ReceivedPart> parts;
    QList<QByteArray> chunks;
    // The opening delimiter is searched without a line break in front, since it may be the very
    // first bytes of the body.
    qsizetype from = request.body.indexOf(boundary);
    while (from >= 0) {
        const qsizetype start = from + boundary.size();
        // Later delimiters are searched together with the CRLF before them, which belongs to the
        // delimiter and must not end up in the part's data.
        const qsizetype next = request.body.indexOf("\r\n" + boundary, start);
        // Nothing follows the closing delimiter, so the loop ends here without making a part of
        // it.
        if (next < 0)
            break;
        // Skips the CRLF after the delimiter. With a delimiter of 10 bytes at 0 and the next CRLF
        // at 50, start is 10 and the chunk is the 38 bytes from 12 to 49.
        chunks.append(request.body.mid(start + 2, next - start - 2));
        // Steps over the CRLF so that from points at the hyphens again, as it did on the first
        // pass.
        from = next + 2;
    }
    // The filename group is optional, and it is found only when it directly follows the name.
    static const QRegularExpression disposition(
        QStringLiteral("name=\"([^\"]*)\"(?:; filename=\"([^\"]*)\")?"));
    for (const QByteArray& chunk : chunks) {
        // A blank line ends the headers. Only the first one counts, so binary data that holds the
        // same four bytes stays whole.
        const qsizetype end = chunk.indexOf("\r\n\r\n");
        ReceivedPart part;
        // Splitting at the line feed leaves a carriage return on the line, which trimmed()
        // removes.
        for (const QByteArray& line : chunk.left(end).split('\n')) {
            const QByteArray header = line.trimmed();
            if (header.toLower().startsWith("content-disposition:")) {
                // Lower case is used only for recognising the header; the values come from the
                // original line and keep their case.
                const QRegularExpressionMatch match = disposition.match(QString::fromUtf8(header));
                part.name = match.captured(1).toUtf8();
                if (match.hasCaptured(2))
                    part.fileName = match.captured(2).toUtf8();
            } else if (header.toLower().startsWith("content-type:")) {
                // 13 is the length of "content-type:".
                part.contentType = header.mid(13).trimmed();
            }
        }
        part.data = chunk.mid(end + 4);
        parts.append(part);
    }
    return parts;
}

} // namespace

TEST(LWDeckUpload, LanguagesTitlesAndAgent)
{
    // The weight falls by 0.1 for each language in order of preference, and the list stops after
    // six: of eight languages "g" and "h" are dropped and the lowest weight is 0.5.
    const std::pair<QStringList, QByteArray> languages[] = {
        { { QStringLiteral("de-DE") }, "de-DE;q=1" },
        { { QStringLiteral("de-DE"), QStringLiteral("en-US"), QStringLiteral("fr") }, "de-DE;q=1, en-US;q=0.9, fr;q=0.8" },
        { { "a", "b", "c", "d", "e", "f", "g", "h" }, "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5" },
    };
    for (const auto& [list, header] : languages)
        EXPECT_EQ(LWDeckUpload::acceptLanguageHeader(list), header);

    // The title is the document name without its extension; a document with no name gets a fixed
    // title instead.
    EXPECT_EQ(LWDeckUpload::_titleFromDocument(QStringLiteral("Verbs.flashcards")), QStringLiteral("Verbs"));
    EXPECT_EQ(LWDeckUpload::_titleFromDocument(QStringLiteral("Verbs")), QStringLiteral("Verbs"));
    EXPECT_EQ(LWDeckUpload::_titleFromDocument(std::nullopt), QStringLiteral("Cards"));
    // Printable ASCII, a slash, a version without spaces, then a comment in parentheses that
    // starts with Linux. Reading the header as Latin-1 turns each byte into one character, so a
    // byte above 0x7e in the name fails the match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[\\x20-\\x7e]+/[^ ]* \\(Linux [^)]*\\)$"))
                    .match(QString::fromLatin1(LWDeckUpload::userAgentHeader()))
                    .hasMatch());
}

TEST(LWDeckUpload, KeyFileIsMadeOnceOwnerOnlyAndNeverReplaced)
{
    QTemporaryDir dir;
    // Neither data nor folder exists yet, so the call has to make the directories as well as the
    // file.
    const QString path = dir.filePath(QStringLiteral("data/folder/apidata"));
    const std::optional<QString> key = LWDeckUpload::_loadOrMakeSharingApiKeyAtPath(path);
    ASSERT_TRUE(key);
    // The form is a UUID in upper case without braces.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
                    .match(*key)
                    .hasMatch());
    // The file holds the bare key, with no line break after it.
    EXPECT_EQ(fileBytes(path), key->toUtf8());
    struct stat info;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask removes the file type bits, leaving read and write for the owner and nothing for
    // group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600);
    // The second call must read the stored key; a newly made one would differ.
    EXPECT_EQ(LWDeckUpload::_loadOrMakeSharingApiKeyAtPath(path), key);

    const QString empty = dir.filePath(QStringLiteral("empty"));
    // The temporary QFile closes at the end of the statement, leaving an existing file of zero
    // bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    // An existing file without a key gives no key and is left as it is, rather than being filled
    // with a new one.
    EXPECT_EQ(LWDeckUpload::_loadOrMakeSharingApiKeyAtPath(empty), std::nullopt);
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

class LWDeckSharingTest : public LWDocumentTestFolder {
protected:
    void SetUp() override
    {
        LWDocumentTestFolder::SetUp();
        // The stub is a member, so it is already constructed here and its base address can go into
        // the endpoints.
        endpoints = stubEndpoints(stub.base());
        // Keeps the key inside the test's own folder, where it is made by the first upload that
        // needs it.
        keyPath = dir.filePath(QStringLiteral("app/apidata"));
    }

    // A saved deck with a topic, two study cards (rated) and two images.
    std::unique_ptr<LWFlashcardsDocument> savedDeck()
    {
        std::shared_ptr<LWDeck> deck = documentTestDeck();
        LWStudyCardList cards;
        // The list holds shared pointers to the deck's own cards, so the rating set below lands in
        // the deck that is written to disk.
        LWTopicCard::findAllStudyCardsIn(deck->cards(), cards);
        auto rated = std::make_shared<LWStudyStats>();
        // One past result makes numberOfRatings() 1, which lets the tests tell a card with
        // statistics from one whose statistics were removed.
        rated->setPastResults({ 1 });
        cards.first()->setStudyStats(rated);
        EXPECT_TRUE(writeDeckFile(path, deck,
            { { QStringLiteral("a.png"), imageBytes(30, 20, "PNG") }, { QStringLiteral("b.png"), imageBytes(10, 10, "PNG") } }));
        return openDocument(path);
    }

    // Runs one upload to its end and overwrites link with the result, empty or not. The return
    // value only says whether the worker ended; whether the upload succeeded is in the reporter
    // and the link.
    bool upload(LWFlashcardsDocument* document, RecordingReporter& reporter, std::optional<QString>* link,
        std::optional<QString> authorName = std::nullopt)
    {
        // "missing.png" is not in the deck, so every upload through this helper also covers an
        // attachment name that has no data.
        LWDeckUpload operation(endpoints, document, { QStringLiteral("a.png"), QStringLiteral("b.png"),
            QStringLiteral("missing.png") }, keyPath);
        operation.setAuthorName(std::move(authorName));
        const bool ended = runOnWorker([&] { operation.run(reporter); });
        *link = operation.sharedLink();
        return ended;
    }

    LWLoopbackHttpStub stub;
    LWServiceEndpoints endpoints;
    QString keyPath;
};

TEST_F(LWDeckSharingTest, UploadSendsTheSharingCopyAndSharedDeckComesBack)
{
    std::unique_ptr<LWFlashcardsDocument> document = savedDeck();
    // Read before the upload, so that the comparison further down shows the open deck was not
    // rewritten for sharing.
    const QString openTopBefore = *firstStudyCard(*document)->top();
    // The reply has blanks around the link, a line end and an upper-case scheme; the operation
    // still has to find the link and return it without the blanks.
    stub.setRoute("POST", "/cards/upload.php",
        { 200, "text/plain", "  " + stub.base().toUtf8().replace("http", "HTTP") + "/c/ABC123 \r\n" });
    RecordingReporter reporter;
    std::optional<QString> link;
    ASSERT_TRUE(upload(document.get(), reporter, &link));
    ASSERT_FALSE(reporter.failed) << reporter.failure.value_or(QString()).toStdString();
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->endsWith(QStringLiteral("/c/ABC123")));
    EXPECT_EQ(reporter.progresses.last(), 1.0);

    ASSERT_EQ(stub.requests().size(), 1);
    const LWLoopbackHttpStub::Request& request = stub.requests().first();
    // The announced length must match the bytes that really arrived.
    EXPECT_EQ(request.headers.value("content-length").toLongLong(), request.body.size());
    const QList<ReceivedPart> parts = formParts(request);
    QByteArrayList names;
    // Names are kept in order of arrival, because the numbered parts below rely on that order.
    for (const ReceivedPart& part : parts)
        names.append(part.name);
    // No account name without the user's agreement; the missing attachment is left out.
    EXPECT_EQ(names,
        QByteArrayList({ "title", "ak", "av", "deckid", "numCards", "apiKey", "appLanguage", "deckInfo", "cards",
            "firstCards", "cardImages[]", "cardImages[]" }));
    EXPECT_EQ(parts[0].data, "Deck");
    // The deck id is 32 lower-case hexadecimal digits followed by "_l".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}_l$")).match(QString::fromUtf8(parts[3].data)).hasMatch());
    // Only study cards count; the topic that holds them does not.
    EXPECT_EQ(parts[4].data, "2");
    EXPECT_EQ(parts[5].data, fileBytes(keyPath));
    EXPECT_EQ(parts[7].fileName, QByteArray("deck.json"));
    EXPECT_EQ(parts[7].contentType, "application/json");
    const QJsonObject deckInfo = QJsonDocument::fromJson(parts[7].data).object();
    // The deck info describes the deck without its cards, which travel in a part of their own.
    EXPECT_FALSE(deckInfo.contains(QStringLiteral("cards")));
    // The deck's identifier is replaced by "_blank", the same word that stands in the picture
    // links of the cards.
    EXPECT_EQ(deckInfo.value(QStringLiteral("identifier")).toString(), QStringLiteral("_blank"));
    const QByteArray cardsJSON = parts[8].data;
    EXPECT_TRUE(cardsJSON.contains("card-attachment:_blank/a.png"));
    // The local form of a link, with two slashes, must not be left in any card.
    EXPECT_FALSE(cardsJSON.contains("card-attachment://"));
    // Looks for statistics written as an object, so the rating set in savedDeck() must not show up
    // here.
    EXPECT_FALSE(cardsJSON.contains("\"studystats\":{"));
    QSet<QByteArray> imageNames;
    // Parts 0 to 9 are the fields and JSON files, so pictures start at 10. Their order is not
    // fixed, hence the set here and the lookup by name in the picture routes below.
    for (qsizetype i = 10; i < parts.size(); ++i) {
        imageNames.insert(*parts[i].fileName);
        EXPECT_EQ(parts[i].contentType, "image/png");
    }
    EXPECT_EQ(imageNames, QSet<QByteArray>({ "a.png", "b.png" }));
    // The open deck keeps its links and statistics.
    EXPECT_EQ(*firstStudyCard(*document)->top(), openTopBefore);
    EXPECT_EQ(firstStudyCard(*document)->studyStats()->numberOfRatings(), 1);

    // What the service received comes back as a shared deck.
    const QString base = stub.base();
    // The id asked for is the last piece of the shared link, ABC123.
    stub.setRoute("GET", "/cards/api/?cmd=deckindex&pid=ABC123",
        { 200, "application/json",
            QStringLiteral(R"({"cards":"%1/d/cards.json","deckInfo":"%1/d/deck.json","files":["%1/f/a.png","%1/f/b.png"]})")
                .arg(base)
                .toUtf8() });
    stub.setRoute("GET", "/d/deck.json", { 200, "application/json", parts[7].data });
    stub.setRoute("GET", "/d/cards.json", { 200, "application/json", parts[8].data });
    stub.setRoute("GET", "/f/a.png", { 200, "image/png", parts[10].fileName == "a.png" ? parts[10].data : parts[11].data });
    stub.setRoute("GET", "/f/b.png", { 200, "image/png", parts[10].fileName == "b.png" ? parts[10].data : parts[11].data });

    LWSharedDeckDownload download(endpoints, *link);
    download.setTemporaryFolder(dir.filePath(QStringLiteral("session")));
    LWCardList imported;
    QMap<QString, QByteArray> images;
    // The callback writes to locals by reference, which works because runOnWorker returns only
    // after the operation has ended.
    download.setDidDownloadCards([&](const LWCardList& cards, const QMap<QString, QByteArray>& map) {
        imported = cards;
        images = map;
    });
    RecordingReporter importReporter;
    ASSERT_TRUE(runOnWorker([&] { download.run(importReporter); }));
    ASSERT_FALSE(importReporter.failed) << importReporter.failure.value_or(QString()).toStdString();
    EXPECT_EQ(importReporter.mainThreadRuns, 1);
    // Pictures share the range from 0.3 to 0.7 equally: with two of them each adds 0.2, giving 0.5
    // and 0.7. The second 0.7 is the step that follows the pictures and is reported even when
    // there are none.
    EXPECT_EQ(importReporter.progresses,
        QList<double>({ 0.05, 0.1, 0.2, 0.3, 0.5, 0.7, 0.7, 0.75, 0.8 }));

    LWStudyCardList original;
    LWTopicCard::findAllStudyCardsIn(document->deck()->cards(), original);
    LWStudyCardList received;
    LWTopicCard::findAllStudyCardsIn(imported, received);
    // ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(received.size(), original.size());
    for (qsizetype i = 0; i < original.size(); ++i) {
        // Equal texts mean that the picture links were turned back to their local form on the way
        // in.
        EXPECT_EQ(received[i]->top(), original[i]->top());
        EXPECT_EQ(received[i]->bottom(), original[i]->bottom());
        // The first card had one rating in the original, and an imported card starts with none.
        EXPECT_EQ(received[i]->studyStats()->numberOfRatings(), 0);
    }
    EXPECT_EQ(images.value(QStringLiteral("a.png")), document->dataForAttachmentWithName(QStringLiteral("a.png")));
    // QMap returns its keys sorted, so this order does not depend on which picture arrived first.
    EXPECT_EQ(images.keys(), QStringList({ QStringLiteral("a.png"), QStringLiteral("b.png") }));
}

TEST_F(LWDeckSharingTest, UploadFailuresAndCancel)
{
    std::unique_ptr<LWFlashcardsDocument> document = savedDeck();
    // The first answer carries something like a link but has an error status; the second has a
    // good status but is a page. Status and content must both be right.
    const std::pair<LWLoopbackHttpStub::Route, const char*> answers[] = {
        { { 500, "text/plain", "http://127.0.0.1/c/X" }, "server error" },
        { { 200, "text/html", "<html><body>Sorry</body></html>" }, "HTML page" },
    };
    for (const auto& [route, name] : answers) {
        SCOPED_TRACE(name);
        stub.setRoute("POST", "/cards/upload.php", route);
        RecordingReporter reporter;
        std::optional<QString> link;
        ASSERT_TRUE(upload(document.get(), reporter, &link));
        // A failure without a message of its own shows the operation's generic one.
        EXPECT_TRUE(reporter.failed);
        // The failure flag is set while the message stays empty, so the two have to be checked
        // separately.
        EXPECT_EQ(reporter.failure, std::nullopt);
        EXPECT_FALSE(link);
    }

    // The account name goes only when given; a Cancel stops a request that never ends.
    stub.setRoute("POST", "/cards/upload.php", { 200, "text/plain", "", -1 });
    RecordingReporter reporter;
    QTimer poll;
    // The timer fires on the test's thread while the worker waits for its answer.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Two failed uploads came before, so the third request is the one to cancel. Waiting for
        // it makes sure that the cancel meets a running request and that its body can be read
        // afterwards.
        if (stub.requests().size() == 3)
            reporter.cancelled = true;
    });
    poll.start(5);
    std::optional<QString> link;
    ASSERT_TRUE(upload(document.get(), reporter, &link, QStringLiteral("learner")));
    // A cancel is neither a failure nor a success: no error is reported and no link is set.
    EXPECT_FALSE(reporter.failed);
    EXPECT_FALSE(link);
    bool sentName = false;
    for (const ReceivedPart& part : formParts(stub.requests().last()))
        sentName = sentName || (part.name == "authorName" && part.data == "learner");
    EXPECT_TRUE(sentName);

    // A deck never saved fails before anything is sent.
    LWFlashcardsDocument untitled;
    RecordingReporter unsaved;
    ASSERT_TRUE(upload(&untitled, unsaved, &link));
    EXPECT_EQ(unsaved.failure, LWMainBundleLocalizedString(QStringLiteral("UploadDeckSaveOnceError")));
    // Still the three requests from before, so the check for a saved file comes ahead of the
    // network.
    EXPECT_EQ(stub.requests().size(), 3);
}

TEST_F(LWDeckSharingTest, SharedDeckImportKeepsOnlyPicturesAnsweredWith2xx)
{
    const QString base = stub.base();
    stub.setRoute("GET", "/d/deck.json", { 200, "application/json", R"({"identifier":"_blank","title":"T"})" });
    stub.setRoute("GET", "/d/cards.json",
        { 200, "application/json", R"([{"type":"studycard","top":"<img src='card-attachment:_blank/good.png'>","bottom":"b"}])" });
    stub.setRoute("GET", "/f/good.png", { 200, "image/png", imageBytes(5, 5, "PNG") });
    // An HTML file and an SVG named as pictures, and a 404 whose body is an image.
    stub.setRoute("GET", "/f/page.png",
        { 200, "image/png", "<html><meta http-equiv=\"refresh\" content=\"0;url=card-attachment://page.png\"></html>" });
    // These replies also call themselves image/png and have picture names, so only their content
    // gives them away.
    stub.setRoute("GET", "/f/vector.png",
        { 200, "image/png", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>" });
    // Here the content is a real picture, and the status alone has to rule it out.
    stub.setRoute("GET", "/f/gone.png", { 404, "image/png", imageBytes(5, 5, "PNG") });

    // A bad file is listed after the good one, so the failure comes when one picture has already
    // been accepted. A null badFile is the control case, which must succeed.
    const struct {
        const char* pid;
        const char* badFile;
    } cases[] = { { "PAGE", "page.png" }, { "VECTOR", "vector.png" }, { "GONE", "gone.png" }, { "GOOD", nullptr } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pid);
        QString files = QStringLiteral("\"%1/f/good.png\"").arg(base);
        if (c.badFile)
            files += QStringLiteral(",\"%1/f/%2\"").arg(base, QString::fromUtf8(c.badFile));
        // Each case has its own index but shares the deck and card replies, so the list of files
        // is the only difference.
        stub.setRoute("GET", QByteArray("/cards/api/?cmd=deckindex&pid=") + c.pid,
            { 200, "application/json",
                QStringLiteral(R"({"cards":"%1/d/cards.json","deckInfo":"%1/d/deck.json","files":[%2]})")
                    .arg(base, files)
                    .toUtf8() });
        // A new folder for each case, so that files left by one cannot show up in the listing of
        // the next.
        QTemporaryDir temporary;
        ASSERT_TRUE(temporary.isValid());
        LWSharedDeckDownload download(endpoints, base + QStringLiteral("/c/") + QString::fromUtf8(c.pid));
        download.setTemporaryFolder(temporary.path());
        int handOvers = 0;
        QMap<QString, QByteArray> images;
        download.setDidDownloadCards([&](const LWCardList&, const QMap<QString, QByteArray>& map) {
            handOvers++;
            images = map;
        });
        RecordingReporter reporter;
        ASSERT_TRUE(runOnWorker([&] { download.run(reporter); }));
        QStringList stored;
        // Lists what is on disk after the run, in subfolders too, by file name alone.
        for (QDirIterator it(temporary.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            stored << QFileInfo(it.next()).fileName();
        if (c.badFile) {
            // The failed picture is reported, and neither it nor the deck is kept.
            EXPECT_TRUE(reporter.failed);
            EXPECT_EQ(reporter.failure, LWCommonLocalizedString(QStringLiteral("SharedDeckImportImageDownloadError")));
            // One bad picture stops the whole import: the cards are not handed over without it.
            EXPECT_EQ(handOvers, 0);
            EXPECT_FALSE(stored.contains(QString::fromUtf8(c.badFile))) << stored.join(u',').toStdString();
        } else {
            EXPECT_FALSE(reporter.failed);
            EXPECT_EQ(handOvers, 1);
            EXPECT_EQ(images.keys(), QStringList({ QStringLiteral("good.png") }));
        }
    }
}

TEST_F(LWDeckSharingTest, AnUploadOnASlowLineGoesOnWhileBytesMoveAndEndsWhenTheyStop)
{
    // A deck with a big picture (random bytes, so nothing compresses it away), and limits scaled
    // down: nothing may stand still for a second.
    QByteArray big(12 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run. The size is 12582912 bytes, a multiple of
    // 4, so 3145728 numbers fill the array completely.
    QRandomGenerator(29).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    ASSERT_TRUE(writeDeckFile(path, documentTestDeck(), { { QStringLiteral("big.png"), big } }));
    std::unique_ptr<LWFlashcardsDocument> document = openDocument(path);
    LWHTTPLimits limits = LWHTTPLimits::forUpload();
    // Only the idle limit is shortened; the other limits stay as they are for a normal upload.
    limits.inactivityLimit = std::chrono::milliseconds(1000);

    struct Line {
        const char* name;
        int chunkBytes;
        int pauseMs;
        // Number of bytes after which the server stops reading; -1 for a line that never stalls.
        qint64 stallAfterBytes;
        bool arrives;
    };
    // For the slow line, 12 MiB in pieces of 128 KiB are 96 pieces. With 20 ms between them that
    // is about 1.9 s, more than the limit of 1 s, while each single pause is far below it.
    const Line lines[] = {
        // About 6 MiB/s at most: the 12 MiB take well over the limit in all, never that long idle.
        { "trickles", 128 * 1024, 20, -1, true },
        // Takes the first MiB, then reads nothing more and never answers.
        { "stalls", 0, 10, 1 << 20, false },
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name);
        // Each line gets its own server, so neither the reading speed nor the request count
        // carries over.
        LWLoopbackHttpStub server;
        server.setRoute("POST", "/cards/upload.php", { 200, "text/plain", server.base().toUtf8() + "/c/SLOW\n" });
        server.setRequestReading(line.chunkBytes, line.pauseMs, line.stallAfterBytes);
        LWDeckUpload operation(stubEndpoints(server.base()), document.get(), { QStringLiteral("big.png") }, keyPath);
        operation.setLimits(limits);
        RecordingReporter reporter;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(runOnWorker([&] { operation.run(reporter); }, 60000));
        const qint64 elapsed = clock.elapsed();
        QList<double> progresses;
        {
            // Copies the list under the reporter's lock and releases it before the checks, since
            // the values are recorded from another thread.
            QMutexLocker lock(&reporter.mutex);
            progresses = reporter.progresses;
        }
        ASSERT_FALSE(progresses.isEmpty());
        // Equal neighbours are allowed, but progress must not go backwards.
        EXPECT_TRUE(std::is_sorted(progresses.cbegin(), progresses.cend()));
        if (line.arrives) {
            // Longer than a total limit of that size would have allowed, and it got there.
            EXPECT_FALSE(reporter.failed) << reporter.failure.value_or(QString()).toStdString();
            EXPECT_EQ(operation.sharedLink(), server.base() + QStringLiteral("/c/SLOW"));
            // The run took longer than the idle limit and still succeeded, so the limit is
            // measured from the last movement and not from the start.
            EXPECT_GT(elapsed, limits.inactivityLimit.count());
            ASSERT_EQ(server.requests().size(), 1);
            // Larger than the picture alone, because the form fields and the other parts come on
            // top.
            EXPECT_GT(server.requests().first().body.size(), big.size());
            // The sheet's bar moved along the way.
            const qsizetype between = std::count_if(
                progresses.cbegin(), progresses.cend(), [](double p) { return p > 0.05 && p < 0.95; });
            // Several values strictly inside the range show that progress follows the bytes sent,
            // not just the start and the end.
            EXPECT_GE(between, 5);
        } else {
            // Ends soon after the bytes stopped, as a failure, not as the user's stop.
            EXPECT_TRUE(reporter.failed);
            EXPECT_FALSE(operation.sharedLink());
            // A generous bound for a slow machine that still shows the stalled upload was ended by
            // the idle limit.
            EXPECT_LT(elapsed, 20000);
            EXPECT_LT(progresses.last(), 1.0);
        }
    }
}

TEST_F(LWDeckSharingTest, SharedDeckImportFailuresAndCancel)
{
    const QString base = stub.base();
    stub.setRoute("GET", "/d/deck.json", { 200, "application/json", R"({"identifier":"_blank","title":"T"})" });
    stub.setRoute("GET", "/d/cards.json",
        { 200, "application/json", R"([{"type":"studycard","top":"<img src='card-attachment:_blank/x.png'>","bottom":"b"}])" });
    stub.setRoute("GET", "/f/x.png", { 200, "image/png", imageBytes(5, 5, "PNG"), -1 });
    // Registers the index reply for one deck id; the cases differ only in this JSON.
    const auto index = [&](const char* pid, const QString& json) {
        stub.setRoute("GET", QByteArray("/cards/api/?cmd=deckindex&pid=") + pid, { 200, "application/json", json.toUtf8() });
    };
    // The files key is missing here and an empty list in the next index. The first is an error,
    // the second a deck without pictures.
    index("NOKEY", QStringLiteral(R"({"cards":"%1/d/cards.json","deckInfo":"%1/d/deck.json"})").arg(base));
    index("NOFILES", QStringLiteral(R"({"cards":"%1/d/cards.json","deckInfo":"%1/d/deck.json","files":[]})").arg(base));
    // An address with a file scheme in the index must be refused, not read from disk.
    index("LOCAL", QStringLiteral(R"({"cards":"file:///etc/passwd","deckInfo":"%1/d/deck.json","files":[]})").arg(base));
    index("SLOW", QStringLiteral(R"({"cards":"%1/d/cards.json","deckInfo":"%1/d/deck.json","files":["%1/f/x.png"]})").arg(base));

    // A failure without a message of its own shows the general one.
    struct Case {
        // A case expects an empty failure both for success and for the general error, so fails is
        // needed to tell them apart.
        const char* link;
        bool fails;
        std::optional<QString> failure;
        int handOvers;
    };
    const Case cases[] = {
        { "/c/NOKEY", true, std::nullopt, 0 },
        { "/c/NOFILES", false, std::nullopt, 1 },
        { "/c/LOCAL", true, std::nullopt, 0 },
        { "/", true,
            LWCommonLocalizedString(QStringLiteral("SharedDeckImportUnableToIdentifyDeckFormat"))
                .replace(QStringLiteral("%@"), base + QStringLiteral("/")),
            0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        LWSharedDeckDownload download(endpoints, base + QString::fromUtf8(c.link));
        int handOvers = 0;
        LWCardList cards;
        download.setDidDownloadCards([&](const LWCardList& list, const QMap<QString, QByteArray>&) {
            handOvers++;
            cards = list;
        });
        RecordingReporter reporter;
        ASSERT_TRUE(runOnWorker([&] { download.run(reporter); }));
        EXPECT_EQ(reporter.failure, c.failure);
        EXPECT_EQ(reporter.failed, c.fails);
        EXPECT_EQ(handOvers, c.handOvers);
        if (handOvers) {
            // No images: the progress jumps from 0.3 to 0.7; the link is turned back.
            EXPECT_EQ(reporter.progresses, QList<double>({ 0.05, 0.1, 0.2, 0.3, 0.7, 0.75, 0.8 }));
            // Guards the access to the first card on the next line.
            ASSERT_EQ(cards.size(), 1);
            // The cast is unchecked and relies on the reply giving the card the type "studycard".
            EXPECT_EQ(std::static_pointer_cast<LWStudyCard>(cards[0])->top(), QStringLiteral("<img src='card-attachment://x.png'>"));
        }
    }

    // Cancel while an image downloads: nothing handed over, no error.
    LWSharedDeckDownload download(endpoints, base + QStringLiteral("/c/SLOW"));
    int handOvers = 0;
    download.setDidDownloadCards([&](const LWCardList&, const QMap<QString, QByteArray>&) { handOvers++; });
    RecordingReporter reporter;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Only the SLOW index lists this picture, so the count was zero before. At 1 the index,
        // deck and cards are already loaded and the picture is in flight.
        if (stub.requestCount("/f/x.png") == 1)
            reporter.cancelled = true;
    });
    poll.start(5);
    ASSERT_TRUE(runOnWorker([&] { download.run(reporter); }));
    EXPECT_FALSE(reporter.failed);
    EXPECT_EQ(handOvers, 0);
}
