// lw_fuzz_seeds: writes the seed inputs of the fuzz targets, one folder per target, from the decks,
// cards and texts that the tests use (richDeck and newUntitledDeck of the model tests) and from the
// sample deck's source, through the program's own writers, so the seeds always have the current
// formats.
//
// Usage: lw_fuzz_seeds <output folder> <sample deck source .json>

#include "../model/testsupport/LWDeckDocumentTestSupport.h"
#include "LWCBinaryDocumentPersistence.h"
#include "LWCardJSONSerialization.h"
#include "LWCopiedCardsPasteboardInfo.h"
#include "LWCoverStyle.h"
#include "LWFlashcardsDocument.h"
#include "LWZipArchive.h"
#include "LWZipBackedBinaryDocumentPersistence.h"
#include "RVSnappy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace {

// The transient identifier that the page callback target rewrites links for.
const QString kTransientIdentifier = QStringLiteral("0D5B8C1E-3F2A-4E8B-9C7D-1A2B3C4D5E6F");
// A tiny PNG-like attachment: its bytes only matter to the zip entries.
const QByteArray kPicture = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489");

// writeDeck() takes a delegate, but this tool has no user interaction to unblock, so the call is
// ignored.
class UnblockingDelegate final : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

// Ends the whole run with status 1 at the first problem. Since it never returns, callers can use
// the checked value right after the test. Seeds written before the failure stay on disk.
[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "lw_fuzz_seeds: %s\n", qPrintable(message));
    std::exit(1);
}

class SeedWriter {
public:
    explicit SeedWriter(QString root)
        : m_root(std::move(root))
    {
    }

    // The target names the folder and the name the file in it. An existing folder is fine, and a
    // seed with the same name is replaced, so the tool can be run again into the same output;
    // seeds under names no longer written are left there.
    void write(const QString& target, const QString& name, const QByteArray& bytes) const
    {
        const QDir folder(QDir(m_root).filePath(target));
        if (!folder.mkpath(QStringLiteral(".")))
            fail(QStringLiteral("cannot create %1").arg(folder.path()));
        QFile file(folder.filePath(name));
        // Comparing the count with the size also catches a short write, which would otherwise
        // leave a cut-off seed.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }

private:
    QString m_root;
};

// A file that cannot be opened ends the run, so an empty result is not used as a sign of failure.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return file.readAll();
}

// The deck file a save writes for the deck, with the attachments.
QByteArray deckFileBytes(const std::shared_ptr<LWDeck>& deck, const QMap<QString, QByteArray>& attachments)
{
    // The folder is deleted when the function returns, so the deck file has to be read into memory
    // before that.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Seed.flashcards"));
    UnblockingDelegate delegate;
    LWZipBackedBinaryDocumentPersistence storage;
    for (auto it = attachments.cbegin(); it != attachments.cend(); ++it)
        storage.addNewAttachmentWithData(it.value(), it.key());
    LWCUserDocumentSettings settings;
    // One flag and one text make sure the saved file carries settings as well as cards.
    settings.setBoolSetting(true, QStringLiteral("LWSeedSetting"));
    settings.setStringSetting(QStringLiteral("de_DE"), QStringLiteral("LWSeedText"));
    Error error;
    if (!storage.writeDeck(deck, &settings, QUrl::fromLocalFile(path), LWFlashcardsDocument::flashcardsDocumentUTI(),
            std::nullopt, &delegate, &error))
        fail(QStringLiteral("cannot write a deck: %1").arg(error.toString()));
    // Closes the storage and drops its cached file before the saved deck is read; the deck at path
    // is a separate file and remains.
    storage.closeAndRemoveCachedFile();
    return fileBytes(path);
}

// "All cards.lwick" of the deck with a setting of each kind.
QByteArray allCardsBytes(const std::shared_ptr<LWDeck>& deck)
{
    // The tree is built in memory, so this needs no temporary folder, unlike deckFileBytes.
    LWCBinaryDocumentPersistence persistence;
    LWCUserDocumentSettings settings;
    settings.setIntegerSetting(3, QStringLiteral("LWSeedInteger"));
    settings.setDateSetting(QDateTime::fromSecsSinceEpoch(1614834367, Qt::UTC), QStringLiteral("LWSeedDate"));
    settings.setStringSetting(QStringLiteral("text"), QStringLiteral("LWSeedText"));
    const std::shared_ptr<FileWrapper> tree = persistence.updateFileWrapperForDeck(deck, &settings);
    // A missing tree, a missing entry and an entry without file contents all end up as an empty
    // optional, so the single check below covers the three cases.
    const std::shared_ptr<FileWrapper> entry
        = tree ? tree->fileWrappers().value(LWCBinaryDocumentPersistence::kAllCardsFileName) : nullptr;
    const std::optional<QByteArray> contents = entry ? entry->regularFileContents() : std::nullopt;
    if (!contents)
        fail(QStringLiteral("cannot encode a deck"));
    return *contents;
}

// Puts one raw byte in front of the data to tell the records target which kind follows: 0 for card
// records, 1 for metadata, 2 for settings and 3 for a whole card file. The bytes 0A 00 00 with
// selector 2 become 02 0A 00 00.
QByteArray withSelector(char selector, const QByteArray& bytes)
{
    return QByteArray(1, selector) + bytes;
}

// For each deck, writes its cards, its metadata and the complete card file for the records target,
// and the card records again for the snappy target. Settings do not depend on a deck, so their two
// seeds are written once after the loop.
void writeRecordSeeds(const SeedWriter& seeds, const QList<std::shared_ptr<LWDeck>>& decks)
{
    // Used only for its schemas; nothing is saved through it.
    LWCBinaryDocumentPersistence persistence;
    int index = 0;
    for (const std::shared_ptr<LWDeck>& deck : decks) {
        // The schema takes a generic object array, so the typed card pointers are copied into one,
        // in deck order.
        rv::Array cards;
        for (const std::shared_ptr<LWCard>& card : deck->cards())
            cards.push_back(rv::ObjectPtr(card));
        // The number is taken once per deck, so all seeds of the first deck end in 0, those of the
        // second in 1, and so on.
        const QString suffix = QString::number(index++);
        const std::optional<QByteArray> records = persistence.cardsSchema().serializeDelimited(cards);
        const std::optional<QByteArray> metadata = persistence.metadataSchema().serialize(rv::ObjectPtr(deck));
        if (!records || !metadata)
            fail(QStringLiteral("cannot encode records"));
        seeds.write(QStringLiteral("records"), QStringLiteral("cards-") + suffix, withSelector(0, *records));
        seeds.write(QStringLiteral("records"), QStringLiteral("metadata-") + suffix, withSelector(1, *metadata));
        const QByteArray allCards = allCardsBytes(deck);
        seeds.write(QStringLiteral("records"), QStringLiteral("all-cards-") + suffix, withSelector(3, allCards));
        // The snappy target gets the same records twice, plain here and compressed below, so that
        // both forms are in its starting set.
        seeds.write(QStringLiteral("snappy"), QStringLiteral("records-") + suffix, *records);
        seeds.write(
            QStringLiteral("snappy"), QStringLiteral("compressed-") + suffix, *RVSnappy::compressData(*records));
    }
    LWCUserDocumentSettings settings;
    settings.setIntegerSetting(3, QStringLiteral("LWSeedInteger"));
    settings.setDateSetting(QDateTime::fromSecsSinceEpoch(1614834367, Qt::UTC), QStringLiteral("LWSeedDate"));
    settings.setStringSetting(QStringLiteral("text"), QStringLiteral("LWSeedText"));
    const std::optional<QByteArray> settingsRecord
        = persistence.userSettingsSchema().serializeUserDocumentSettings(settings);
    if (!settingsRecord)
        fail(QStringLiteral("cannot encode settings"));
    seeds.write(QStringLiteral("records"), QStringLiteral("settings"), withSelector(2, *settingsRecord));
    // An empty settings container: 0A 00 00.
    seeds.write(
        QStringLiteral("records"), QStringLiteral("settings-empty"), withSelector(2, QByteArray::fromHex("0a0000")));
}

// Saves every deck as a real deck file and gives the same bytes to three targets, since a deck
// file is also a zip archive. One more archive, built from plain files, goes to the unzip target
// alone.
void writeFileSeeds(const SeedWriter& seeds, const QList<std::shared_ptr<LWDeck>>& decks)
{
    const QMap<QString, QByteArray> attachments { { QStringLiteral("pic.png"), kPicture },
        { QStringLiteral("cover.png"), kPicture } };
    int index = 0;
    for (const std::shared_ptr<LWDeck>& deck : decks) {
        // Only the first deck gets the two attachments; the others are saved without any. The
        // list's order in main therefore decides which deck carries pictures.
        const QByteArray file = deckFileBytes(deck, index == 0 ? attachments : QMap<QString, QByteArray>());
        const QString name = QStringLiteral("deck-%1.flashcards").arg(index++);
        seeds.write(QStringLiteral("deck_file"), name, file);
        seeds.write(QStringLiteral("plugin_decks"), name, file);
        seeds.write(QStringLiteral("unzip"), name, file);
    }
    // A plain archive with nested folders and a name beyond ASCII.
    QTemporaryDir folder;
    // QFile::open() does not create folders, so both levels must exist before the nested files are
    // written.
    QDir(folder.path()).mkpath(QStringLiteral("a/b"));
    for (const auto& [name, bytes] : { std::pair { QStringLiteral("a/b/c.txt"), QByteArray("nested") },
             std::pair { QStringLiteral("Grüße.txt"), QByteArray("hello") },
             std::pair { QStringLiteral("a/empty"), QByteArray() } }) {
        QFile file(folder.filePath(name));
        // For "a/empty" the write returns 0, which equals the size, so the empty file passes the
        // check and adds a zero-length entry.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            fail(QStringLiteral("cannot write %1").arg(file.fileName()));
    }
    // The archive is created in a second folder, so that it does not lie inside the folder being
    // packed.
    QTemporaryDir output;
    const QString zip = output.filePath(QStringLiteral("nested.zip"));
    if (!LWZipArchive::createZipFileAtPath(zip, folder.path()))
        fail(QStringLiteral("cannot write a zip archive"));
    seeds.write(QStringLiteral("unzip"), QStringLiteral("nested.zip"), fileBytes(zip));
}

// Writes card arrays in two layouts: the sample's own cards unchanged and compact, and each deck's
// cards serialized by the program and indented. The legacy seed differs in shape too, being a
// single card object and not an array.
void writeJsonSeeds(const SeedWriter& seeds, const QJsonObject& sample, const QList<std::shared_ptr<LWDeck>>& decks)
{
    // Taken straight from the source file, not from the deck built out of it, so fields that
    // loading and writing again might change stay as they are.
    seeds.write(QStringLiteral("card_json"), QStringLiteral("sample"),
        QJsonDocument(sample.value(QStringLiteral("cards")).toArray()).toJson(QJsonDocument::Compact));
    int index = 0;
    for (const std::shared_ptr<LWDeck>& deck : decks) {
        seeds.write(QStringLiteral("card_json"), QStringLiteral("deck-%1").arg(index++),
            QJsonDocument(LWCardJSONSerialization::_primitiveArrayForCards(deck->cards())).toJson());
    }
    // A card in the legacy form, with statistics.
    seeds.write(QStringLiteral("card_json"), QStringLiteral("legacy-card"),
        R"({"type":"card","identifier":"A1","top":"Q","bottom":"A",)"
        R"("studystats":{"laststudied":"2021-03-04T05:06:07.000+0100","pastresults":"0110","unsure":true},)"
        R"("reversestudystats":null})");
}

// Clipboard payloads of every deck's cards, naming the images they show.
void writeClipboardSeeds(const SeedWriter& seeds, const QList<std::shared_ptr<LWDeck>>& decks)
{
    int index = 0;
    for (const std::shared_ptr<LWDeck>& deck : decks) {
        // Each payload names the same picture and carries the same identifier, whatever the deck
        // shows; only the cards differ.
        const std::optional<QByteArray> payload = LWCopiedCardsPasteboardInfo::pasteboardDataWithCards(deck->cards(),
            QStringList { QStringLiteral("pic.png") }, QStringLiteral("0123456789abcdef0123456789abcdef"));
        if (!payload)
            fail(QStringLiteral("cannot encode a clipboard payload"));
        seeds.write(QStringLiteral("card_clipboard"), QStringLiteral("deck-%1").arg(index++), *payload);
    }
}

// Serves four targets: text conversion, page callbacks, pasted content and card pages. In each the
// input list is fixed, apart from the sample texts added to the first, and a seed's number is its
// position in that list, so inserting an item in the middle renames those after it.
void writeTextSeeds(const SeedWriter& seeds, const QJsonObject& sample)
{
    QStringList texts { QStringLiteral("<p>Hello&nbsp;<b>world</b></p>"), QStringLiteral("<P>x</P><DIV>y</DIV>"),
        QStringLiteral("<ul><li>one</li><li>two &amp; three</li></ul>"),
        QStringLiteral("a<b\nc>d &#x41;&#66;&lt;i&gt;"),
        QStringLiteral("<img src=\"card-attachment://pic.png\"> &eacute;t&eacute; &apos;x&apos;") };
    // The texts of the sample deck's first topic.
    const QJsonArray topics = sample.value(QStringLiteral("cards")).toArray();
    // A missing topic or a missing "cards" value turns into an empty array here, so a sample
    // without them adds no texts and causes no failure.
    for (const QJsonValue& card : topics.at(0).toObject().value(QStringLiteral("cards")).toArray())
        texts << card.toObject().value(QStringLiteral("top")).toString();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The first byte picks the conversion's options in the target.
        const char options = char(i % 4);
        // The options run through 0 to 3 and start again. The five fixed texts have the indexes 0
        // to 4, so the first sample text is text-5 and gets 5 % 4 = 1, stored as a raw byte and
        // not as the digit.
        seeds.write(QStringLiteral("html_text"), QStringLiteral("text-%1").arg(i), options + texts[i].toUtf8());
    }

    // Must use kTransientIdentifier: a link with another identifier would not be one the callback
    // target rewrites.
    const QString pageLink = QStringLiteral("lwdocument://%1/pic.png").arg(kTransientIdentifier);
    // Each inner array is the argument list of one call. The shapes differ on purpose: three
    // arguments, two, a number where others have text, and strings that themselves hold JSON.
    // Those last are escaped once more when the seed is written.
    const QList<QJsonArray> calls {
        { QStringLiteral("c12"), QStringLiteral("<p>x <img src=\"%1\"></p>").arg(pageLink), true },
        { QStringLiteral("c-3"), QStringLiteral("<b>typed</b>"), false },
        { QStringLiteral("c0"), false },
        { 5 },
        { QStringLiteral("{\"sequence\":3,\"top\":\"<ul><li>a</li></ul>\"}") },
        { QStringLiteral("[\"card-attachment://a.png\",\"%1\",\"x\"]").arg(pageLink) },
        { QStringLiteral("log line") },
    };
    for (qsizetype i = 0; i < calls.size(); ++i)
        seeds.write(QStringLiteral("page_callbacks"), QStringLiteral("call-%1").arg(i),
            QJsonDocument(calls[i]).toJson(QJsonDocument::Compact));

    // Pasted content: the first byte picks markup (0), markup with a picture (2), plain text (4) or the
    // page's insertion object (1).
    const QList<std::pair<char, QString>> pastes {
        { 0, QStringLiteral("<html><head><style>p{}</style></head><body><p class=\"MsoNormal lwImgFloatLeft\" "
                            "style=\"text-align: center; color: red\"><span>a<o:p></o:p></span></p><ul><li>b<li>c</ul>"
                            "<table><tr><td>d<td>e</table></body></html>") },
        { 2, QStringLiteral("<a href=x>l</a><img src=\"blob:https://e.org/1\"><img src=\"https://e.org/a.png\" width=3>"
                            "<img src=\"card-attachment://a.png\"><img src=\"file:///etc/passwd\"><script>x</script>") },
        { 4, QStringLiteral("line one\r\nline <two> & three") },
        { 1, QStringLiteral("{\"request\":1,\"markup\":\"<b>x</b>\",\"images\":[\"data:image/png;base64,AA\"]}") },
    };
    // The selector goes in front as a raw byte. It is not the number in the name: paste-1 starts
    // with byte 2, and paste-3 with byte 1.
    for (qsizetype i = 0; i < pastes.size(); ++i)
        seeds.write(QStringLiteral("paste_clean"), QStringLiteral("paste-%1").arg(i), pastes[i].first + pastes[i].second.toUtf8());

    // Card HTML for pages: the first byte's bit 0 asks for the rewrite of picture links.
    const QList<std::pair<char, QString>> cardPages {
        { 1, QStringLiteral("<p>Q <img src=\"card-attachment://a.png\" width=3><a href=\"https://e.org\">l</a></p>"
                            "<div id='cover-icon-container' style='background-image:url(card-attachment://c.png)'></div>") },
        { 0, QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=card-attachment://f.html\"><object data=x>"
                            "</object><svg><script>x</script></svg><a href=\" java\tscript:x\" onclick=y>k</a>"
                            "<!-- c --!><img src=x onerror=y><form><input></form>") },
        { 1, QStringLiteral("<textarea><img src='card-attachment://t.png'></textarea><IMG SRC=card-attachment://u.gif>"
                            "<script>'<img src=\"card-attachment://s.png\">'</script>") },
    };
    // Here card-0 and card-2 start with 1 and ask for the rewrite, while card-1 starts with 0 and
    // does not.
    for (qsizetype i = 0; i < cardPages.size(); ++i)
        seeds.write(QStringLiteral("card_page_html"), QStringLiteral("card-%1").arg(i),
            cardPages[i].first + cardPages[i].second.toUtf8());
}

// Fetched bytes (first byte even) of each supported image type and others, and source addresses
// (first byte odd).
void writeImageSeeds(const SeedWriter& seeds)
{
    // A small image with unequal sides, so swapped width and height would show; the alpha of 200
    // gives formats that support transparency something to store.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 220, 200));
    QByteArray png;
    for (const char* format : { "png", "jpeg", "bmp", "gif", "tiff", "ppm" }) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // save() returns false when Qt has no writer for the format. That format is skipped and is
        // no error, so the set of seeds depends on the image plug-ins installed.
        if (!image.save(&buffer, format))
            continue;
        // Kept for the data address below, so that it holds a complete, decodable picture.
        if (qstrcmp(format, "png") == 0)
            png = bytes;
        // The zero byte is even and marks the rest as fetched bytes; the addresses below start
        // with 1, which is odd.
        seeds.write(QStringLiteral("downloaded_image"), QStringLiteral("bytes-%1").arg(QLatin1String(format)),
            '\0' + bytes);
    }
    const QStringList sources { QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()),
        QStringLiteral("data:image/svg+xml;base64,PHN2Zy8+"), QStringLiteral("data:,a%20b"),
        QStringLiteral("https://example.org/a.png"), QStringLiteral("file:///etc/passwd") };
    for (qsizetype i = 0; i < sources.size(); ++i)
        seeds.write(QStringLiteral("downloaded_image"), QStringLiteral("source-%1").arg(i), '\1' + sources[i].toUtf8());
}

// Attachment bytes (first byte even, asked for under the name the byte picks) of each supported
// image type and of content that only claims to be one, and request URLs (first byte odd).
void writeAttachmentSchemeSeeds(const SeedWriter& seeds)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 40, 20, 255));
    // Even numbers only, because an odd first byte would make the target read the rest as a URL.
    char pick = 0;
    for (const char* format : { "png", "jpeg", "gif", "bmp", "tiff", "webp" }) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format))
            continue;
        seeds.write(QStringLiteral("attachment_scheme"), QStringLiteral("bytes-%1").arg(QLatin1String(format)),
            char(pick) + bytes);
        // Moves on only after a seed was written: png gets 0 and jpeg 2; if gif cannot be written,
        // bmp takes 4 in its place. The names the bytes pick can thus differ between machines.
        pick = char(pick + 2);
    }
    // The last two begin with a genuine PNG or GIF signature and go on with markup, so looking at
    // the first bytes alone would take them for images.
    const QList<QByteArray> others { "<html><meta http-equiv=refresh content=\"0;url=https://example.org\"></html>",
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><script>alert(1)</script></svg>",
        QByteArray("\x89PNG\r\n\x1a\n", 8) + "<script>", "GIF89a<script>" };
    // Doubling the index keeps the first byte even: the four entries get 0, 2, 4 and 6.
    for (qsizetype i = 0; i < others.size(); ++i)
        seeds.write(QStringLiteral("attachment_scheme"), QStringLiteral("other-%1").arg(i), char(2 * i) + others[i]);
    // The addresses share one identifier and vary the letter case of name and extension, the name
    // itself, and a path step with an encoded slash.
    const QStringList urls { QStringLiteral("lwdocument://0123456789abcdef0123456789abcdef/Pic.png"),
        QStringLiteral("lwdocument://0123456789abcdef0123456789abcdef/pic.PNG"),
        QStringLiteral("lwdocument://0123456789abcdef0123456789abcdef/page.png"),
        QStringLiteral("lwdocument://0123456789abcdef0123456789abcdef/..%2FPic.png") };
    for (qsizetype i = 0; i < urls.size(); ++i)
        seeds.write(QStringLiteral("attachment_scheme"), QStringLiteral("url-%1").arg(i), '\1' + urls[i].toUtf8());
}

} // namespace

// Prepares the environment, builds the three decks and hands them to the writers. Each writer
// fills target folders of its own, so none replaces a seed of another.
int main(int argc, char** argv)
{
    // Saves pass through an unpacked copy in the cache folder; icons are rendered without a display.
    QTemporaryDir cache;
    // Set before the application object exists, so that no path is looked up earlier. Both
    // variables point to a temporary folder, which keeps the user's own cache and settings out of
    // the run and is removed at the end.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(cache.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application is built, because QGuiApplication takes the options it knows
    // out of argc and argv; what is left must be the program name and the two paths.
    if (argc != 3)
        fail(QStringLiteral("usage: lw_fuzz_seeds <output folder> <sample deck source .json>"));

    const QJsonObject sample = QJsonDocument::fromJson(fileBytes(QFile::decodeName(argv[2]))).object();
    auto sampleDeck = std::make_shared<LWDeck>();
    sampleDeck->setCoverStyle(LWCoverStyle::coverStyleForJSONDictionary(sample.value(QStringLiteral("coverStyle"))));
    sampleDeck->setCards(LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(sample.value(QStringLiteral("cards"))));
    // Called last, when the cover style and the cards are in place.
    sampleDeck->finishInitialization();
    // The order matters: the deck at index 0 is the one saved with attachments, and the positions
    // give the seeds their numbers.
    const QList<std::shared_ptr<LWDeck>> decks { richDeck(), newUntitledDeck(), sampleDeck };

    const SeedWriter seeds(QFile::decodeName(argv[1]));
    writeRecordSeeds(seeds, decks);
    writeFileSeeds(seeds, decks);
    writeJsonSeeds(seeds, sample, decks);
    writeClipboardSeeds(seeds, decks);
    writeTextSeeds(seeds, sample);
    writeImageSeeds(seeds);
    writeAttachmentSchemeSeeds(seeds);
    return 0;
}
