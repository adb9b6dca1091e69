/*
 * Reads and writes the legacy deck package, a folder tree with small text and JSON files at its
 * root, one file per card, one per studied card's statistics, and a table of contents that gives
 * the nesting. Reading checks sizes, version and structure before it builds the deck, and keeps
 * the tree it was given. Saving is incremental: the change hooks remove entries that have become
 * stale, and updateFileWrapperForDeck writes just the entries it finds missing. A change to the
 * deck without its hook is therefore not saved. Attachments live in a folder of the same tree and
 * are not part of the deck object.
 */
#include "LWCDeckDocumentPersistence.h"

#include "LWCUniqueId.h"
#include "LWCardHTML.h"
#include "LWCardWalk.h"
#include "LWCoverStyle.h"
#include "LWFileWrapperAdditions.h"
#include "LWJSONDate.h"
#include "LWLegacyJSON.h"
#include "LWLocalizedStrings.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"
#include "PMLogger.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QSet>
#include <vector>

namespace {

// Names of the entries in the package root. Reader, writer and change hooks share them, so a hook
// removes exactly the entry that the next save looks for.
const QString kVersion = QStringLiteral("version");
const QString kTitle = QStringLiteral("title");
const QString kProgress = QStringLiteral("progress");
const QString kStudyDirection = QStringLiteral("studydirection");
const QString kLanguages = QStringLiteral("languages.json");
const QString kCover = QStringLiteral("cover.json");
const QString kToc = QStringLiteral("toc.json");
// The two folders whose files are named after card identifiers.
const QString kCards = QStringLiteral("cards");
const QString kStats = QStringLiteral("stats");
const QString kCardExtension = QStringLiteral(".card");
const QString kTopicExtension = QStringLiteral(".topic");

// The extension carries the type: identifier "ab" gives "ab.topic" for a topic and "ab.card" for a
// study card. Writing and removing must both come through here to hit the same file.
QString cardFileName(const QString& identifier, bool isTopic)
{
    return identifier + (isTopic ? kTopicExtension : kCardExtension);
}

// A card without an identifier yields an empty string, which the save takes as a sign to assign a
// new one.
QString identifierOf(const LWCard& card)
{
    return card.legacyIdentifier().value_or(QString());
}

// Decides whether a direction is worth a statistics file. Null, or no ratings and no study date,
// counts as nothing to store.
bool hasStudyData(const LWStudyStats* stats)
{
    return stats && (stats->numberOfRatings() > 0 || stats->lastStudied());
}

QJsonArray versionHistoryJSON(const LWCard& card)
{
    QJsonArray history;
    for (const QString& stamp : card.versionHistory())
        history.append(stamp);
    return history;
}

} // namespace

// Stamps that are not strings are skipped, and a missing or wrongly typed history reads as empty,
// so a damaged history does not stop the card from loading.
QStringList LWCDeckDocumentPersistence::_versionHistoryFromCardJSON(const QJsonObject& cardFile)
{
    QStringList history;
    for (const QJsonValue& stamp : cardFile.value(QStringLiteral("versionhistory")).toArray())
        if (stamp.isString())
            history << stamp.toString();
    return history;
}

namespace {

// Keeps an empty string apart from a missing or wrongly typed value: the first is valid text, the
// second makes callers report a malformed card.
std::optional<QString> optionalText(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

// The contents of the regular file `name` in `folder`, read no further than `maximumBytes`; nothing
// when it is missing or unreadable; `tooLarge` set (and nothing) when it holds more.
std::optional<QByteArray> boundedContents(const FileWrapper* folder, const QString& name, qint64 maximumBytes, bool* tooLarge)
{
    *tooLarge = false;
    // A null folder is treated like a missing file, so a package without a statistics folder can
    // still be read.
    const auto child = folder ? folder->fileWrappers().value(name) : nullptr;
    if (!child || !child->isRegularFile())
        return std::nullopt;
    // Asks for one byte past the limit, which is enough to tell a file that just fits from one
    // that is too large. With a limit of 10, a 10-byte file passes, and a longer one comes back as
    // 11 bytes and is refused without reading the rest.
    std::optional<QByteArray> data = child->regularFileContentsPrefix(qsizetype(maximumBytes) + 1);
    if (data && data->size() > maximumBytes) {
        *tooLarge = true;
        return std::nullopt;
    }
    return data;
}

QString tooLargeText(const QString& name, qint64 maximumBytes)
{
    return QStringLiteral("%1 is larger than %2 bytes").arg(name).arg(maximumBytes);
}

// The entries of a table of contents, its topics' entries included, counted no further than past
// `maximum`. Recursion follows the JSON nesting, which the parser bounds.
qsizetype countTableOfContentsEntries(const QJsonArray& entries, qsizetype maximum)
{
    // Starts with the entries of this level and then adds the nested ones. With a maximum of 5,
    // three entries whose first holds four children give 3 + 4 = 7, and the loop stops at the
    // second entry. The result is exact up to the maximum; beyond it, it just says "too many".
    qsizetype count = entries.size();
    for (const QJsonValue& entry : entries) {
        if (count > maximum)
            break;
        // An entry that is not an object has no children here; the tree reader rejects it later
        // with a proper error.
        const QJsonValue children = entry.toObject().value(QStringLiteral("cards"));
        if (children.isArray())
            count += countTableOfContentsEntries(children.toArray(), maximum - count);
    }
    return count;
}

// Reads the card tree of the table of contents. Recursion follows the JSON nesting, which the
// parser bounds.
class CardTreeReader {
public:
    // The folders are borrowed, so the caller must keep them alive while reading. Either may be
    // null: missing cards then fail, missing statistics do not.
    CardTreeReader(const FileWrapper* cards, const FileWrapper* stats) : m_cards(cards), m_stats(stats) { }

    // Appends the cards of one level to the list in file order and calls itself for the entries of
    // a topic. The byte total and the set of seen identifiers belong to the reader, so they span
    // all levels. On failure the list may be partly filled and must be thrown away.
    bool read(const QJsonArray& entries, LWCardList& into, Error* error)
    {
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            const QJsonValue identifierValue = entry.value(QStringLiteral("identifier"));
            const QJsonValue typeValue = entry.value(QStringLiteral("type"));
            // The identifier becomes part of a file name, so it is checked before any name is
            // built from it.
            if (!value.isObject() || !identifierValue.isString() || !typeValue.isString()
                || !LWCDeckDocumentPersistence::isSafeCardIdentifier(identifierValue.toString()))
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Invalid toc entry")) && false;
            const QString identifier = identifierValue.toString();
            const QString type = typeValue.toString();
            // The type must be exactly "s" or "t". Treating an unknown one as a study card would
            // look for the wrong file.
            if (type != QLatin1String("s") && type != QLatin1String("t"))
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Unknown card type: %1").arg(identifier))
                    && false;
            const bool isTopic = type == QLatin1String("t");
            const QString fileName = cardFileName(identifier, isTopic);
            // Each entry is a file of its own: a name given twice would multiply one file's card.
            if (m_seen.contains(identifier))
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Duplicate toc entry: %1").arg(identifier))
                    && false;
            // Keyed by identifier and not by file name, so a card and a topic may not share one
            // either, although "ab.card" and "ab.topic" would be different files. The save keeps
            // identifiers unique in the same way.
            m_seen.insert(identifier);
            bool tooLarge = false;
            const std::optional<QByteArray> data
                = contentsOf(m_cards, fileName, LWCDeckDocumentPersistence::kMaximumCardFileBytes, &tooLarge);
            if (tooLarge)
                return LWCDeckDocumentPersistence::fillReadError(
                           error, tooLargeText(fileName, LWCDeckDocumentPersistence::kMaximumCardFileBytes))
                    && false;
            // Counted before parsing, so the package limit stops the work before the next file is
            // turned into JSON.
            if (data && !count(*data, error))
                return false;
            if (!data)
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Missing card: %1").arg(fileName))
                    && false;
            // Card files go through the lenient parser, while statistics and the table of contents
            // use the strict one.
            const std::optional<QJsonDocument> parsed = lwLenientJSON(*data);
            if (!parsed || !parsed->isObject())
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Malformed card: %1").arg(fileName))
                    && false;
            const QJsonObject cardFile = parsed->object();
            // The type from the table of contents decides; the one stored in the card file is not
            // looked at.
            if (!isTopic) {
                const std::optional<QString> top = optionalText(cardFile.value(QStringLiteral("top")));
                const std::optional<QString> bottom = optionalText(cardFile.value(QStringLiteral("bottom")));
                // Both sides must be present as strings, though they may be empty. The writer
                // stores unset text as "" to meet this rule.
                if (!top || !bottom)
                    return LWCDeckDocumentPersistence::fillReadError(
                               error, QStringLiteral("Malformed card: %1").arg(fileName))
                        && false;
                auto card = LWStudyCard::studyCardWithTop(top, bottom, 0);
                // Set before readStats, which takes the name of the statistics file from the
                // card's identifier.
                card->setLegacyIdentifier(identifier);
                card->setVersionHistory(LWCDeckDocumentPersistence::_versionHistoryFromCardJSON(cardFile));
                if (!readStats(*card, error))
                    return false;
                into.append(card);
                continue;
            }
            // A topic is put together from two places: its title comes from its own file, its
            // children from the table of contents entry.
            const std::optional<QString> title = optionalText(cardFile.value(QStringLiteral("title")));
            const QJsonValue children = entry.value(QStringLiteral("cards"));
            if (!title || !children.isArray())
                return LWCDeckDocumentPersistence::fillReadError(error, QStringLiteral("Malformed card: %1").arg(fileName))
                    && false;
            auto topic = LWTopicCard::topicCardWithTitle(title, 0);
            topic->setLegacyIdentifier(identifier);
            topic->setVersionHistory(LWCDeckDocumentPersistence::_versionHistoryFromCardJSON(cardFile));
            LWCardList childCards;
            // The children are read into a list of their own first, so the topic joins the deck
            // when its whole subtree has been read.
            if (!read(children.toArray(), childCards, error))
                return false;
            topic->setCards(std::move(childCards));
            into.append(topic);
        }
        return true;
    }

private:
    static std::optional<QByteArray> contentsOf(const FileWrapper* folder, const QString& name, qint64 maximumBytes, bool* tooLarge)
    {
        return boundedContents(folder, name, maximumBytes, tooLarge);
    }

    // Adds the bytes read to the package's total; false (with the error) past its limit.
    bool count(const QByteArray& data, Error* error)
    {
        // Covers card and statistics files alike and runs on across the whole tree. Many files
        // that each stay below their own limit can still exceed this one.
        m_bytes += data.size();
        if (m_bytes <= LWCDeckDocumentPersistence::kMaximumPackageBytes)
            return true;
        return LWCDeckDocumentPersistence::fillReadError(error,
                   QStringLiteral("The cards and statistics are larger than %1 bytes").arg(LWCDeckDocumentPersistence::kMaximumPackageBytes))
            && false;
    }

    // Fills in both study directions of a card. A missing file means that the card was not
    // studied, but one that is present and malformed fails the whole read.
    bool readStats(LWStudyCard& card, Error* error)
    {
        const QString identifier = identifierOf(card);
        const QString statsName = LWCDeckDocumentPersistence::statsFileNameForCardIdentifier(identifier);
        bool tooLarge = false;
        const std::optional<QByteArray> data
            = contentsOf(m_stats, statsName, LWCDeckDocumentPersistence::kMaximumStatsFileBytes, &tooLarge);
        if (tooLarge)
            return LWCDeckDocumentPersistence::fillReadError(
                       error, tooLargeText(statsName, LWCDeckDocumentPersistence::kMaximumStatsFileBytes))
                && false;
        if (data && !count(*data, error))
            return false;
        if (!data) {
            // Sets fresh, empty statistics for both directions, the counterpart to the save
            // leaving out files without study data.
            card.setStudyStats(std::make_shared<LWStudyStats>());
            card.setReverseStudyStats(std::make_shared<LWStudyStats>());
            return true;
        }
        // Unparsable data and a root that is not an object both end as an empty object, so the
        // check below catches them along with missing keys.
        const std::optional<QJsonDocument> parsed = lwStrictJSON(*data);
        const QJsonObject object = parsed ? parsed->object() : QJsonObject();
        const QJsonValue forward = object.value(QStringLiteral("default"));
        const QJsonValue reverse = object.value(QStringLiteral("reverse"));
        // One direction alone is not accepted; the writer puts both keys in each file, even when
        // one direction is empty.
        if (!forward.isObject() || !reverse.isObject())
            return LWCDeckDocumentPersistence::fillReadError(
                       error, QStringLiteral("Malformed study statistics for card: %1").arg(identifier))
                && false;
        card.setStudyStats(LWCDeckDocumentPersistence::_studyStatsFromJSON(forward.toObject()));
        card.setReverseStudyStats(LWCDeckDocumentPersistence::_studyStatsFromJSON(reverse.toObject()));
        return true;
    }

    const FileWrapper* m_cards;
    const FileWrapper* m_stats;
    // Running total for one package, so a reader object serves a single read.
    qint64 m_bytes = 0;
    // Identifiers met so far at any depth.
    QSet<QString> m_seen;
};

// Turns the card tree into the nested entries that CardTreeReader reads. A topic's entry is added
// to its parent once its children are finished, since the finished array goes into it.
QJsonArray tocFor(const LWCardList& cards)
{
    // Built bottom-up with an explicit stack, so any nesting is safe.
    struct Level {
        const LWCardList* list;
        // Index of the card to visit next. While a child level is open, the topic it belongs to is
        // therefore at next - 1 in the parent.
        qsizetype next;
        QJsonArray entries;
    };
    std::vector<Level> stack;
    stack.push_back({ &cards, 0, {} });
    while (true) {
        // Refers into the stack, so it is no longer valid after a push or pop; both branches that
        // change the stack go back to the loop head without using it again.
        Level& level = stack.back();
        if (level.next >= level.list->size()) {
            if (stack.size() == 1)
                return level.entries;
            // Moved out before the pop destroys the level that holds it.
            QJsonArray finished = std::move(level.entries);
            stack.pop_back();
            Level& parent = stack.back();
            // For a topic at index 0, next went to 1 when it was visited, so index 1 - 1 = 0 finds
            // it again.
            const LWCard& topic = *parent.list->at(parent.next - 1);
            parent.entries.append(QJsonObject { { QStringLiteral("identifier"), identifierOf(topic) },
                { QStringLiteral("type"), QStringLiteral("t") }, { QStringLiteral("cards"), finished } });
            continue;
        }
        // Advances the index before a child level can be opened, which is what the lookup by next
        // - 1 relies on. Null cards are passed over and leave no entry.
        const std::shared_ptr<LWCard>& card = level.list->at(level.next++);
        if (!card)
            continue;
        // The pointer, not the number of children, marks a topic, so an empty topic still gets a
        // level and an entry with an empty array.
        if (const LWCardList* children = card->cards()) {
            stack.push_back({ children, 0, {} });
            continue;
        }
        level.entries.append(QJsonObject {
            { QStringLiteral("identifier"), identifierOf(*card) }, { QStringLiteral("type"), QStringLiteral("s") } });
    }
}

} // namespace

// --- Names -------------------------------------------------------------------------------------------

QUrl LWCDeckDocumentPersistence::previewFileURLforDeckURL(const QUrl& deckURL)
{
    // Trailing slashes go first; otherwise the extension would be added after the slash and name a
    // file inside the deck folder rather than one beside it.
    QString path = deckURL.toLocalFile();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QUrl::fromLocalFile(path + QLatin1Char('.') + defaultPreviewPathExtension());
}

// Takes off up to two extensions, the preview's and the package's, without checking what they are:
// "Bio.x.y" becomes "Bio".
std::optional<QString> LWCDeckDocumentPersistence::deckIdentifierFromPreviewFileURL(const QUrl& previewURL)
{
    QString name = QFileInfo(previewURL.toLocalFile()).fileName();
    for (int i = 0; i < 2; ++i) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // A dot at the very start is not treated as an extension, so ".x.y" ends as ".x" and not
        // as an empty name.
        if (dot > 0)
            name.truncate(dot);
    }
    return name;
}

// Accepts the name of a package or of its preview file and gives nothing for other names. Unlike
// the function above, it compares the extensions.
std::optional<QString> LWCDeckDocumentPersistence::deckIdentifierFromFilename(const QString& fileName)
{
    const QString preview = QLatin1Char('.') + defaultPreviewPathExtension();
    const QString package = QLatin1Char('.') + defaultPathExtension();
    if (fileName.endsWith(preview)) {
        const QString rest = fileName.chopped(preview.size());
        // When the package extension is not there, whatever follows the last dot is cut instead.
        // The lower bound matters if no dot is left: left(-1) would return the whole string,
        // left(0) gives an empty one.
        return rest.endsWith(package) ? rest.chopped(package.size()) : rest.left(std::max<qsizetype>(0, rest.lastIndexOf(QLatin1Char('.'))));
    }
    if (fileName.endsWith(package))
        return fileName.chopped(package.size());
    return std::nullopt;
}

// Cuts at the last dot, so an identifier may contain dots itself: "a.b.card" gives "a.b". A name
// without a dot is returned whole.
QString LWCDeckDocumentPersistence::cardIdentifierFromCardURL(const QUrl& cardURL)
{
    const QString name = QFileInfo(cardURL.toLocalFile()).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

std::optional<QUrl> LWCDeckDocumentPersistence::fileURLforAttachmentWithFileName(
    const QString& fileName, const QUrl& documentURL)
{
    // Checked before the path is built, because the name is appended to it as it stands.
    if (!FileWrapper::isSafeFileName(fileName))
        return std::nullopt;
    return QUrl::fromLocalFile(documentURL.toLocalFile() + QLatin1Char('/') + _filesFolderName() + QLatin1Char('/') + fileName);
}

QString LWCDeckDocumentPersistence::statsFileNameForCardIdentifier(const QString& identifier)
{
    return identifier + QStringLiteral(".stats");
}

// Looks at the last path component alone, so an item called "cards" in some other folder matches
// as well.
bool LWCDeckDocumentPersistence::isInternalFolderItem(const QUrl& url)
{
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    return name == kCards || name == kStats;
}

// Stores the error if the caller wants one, and returns true in every case. That is why callers
// write "&& false" after it: it lets them report and return failure in one statement.
bool LWCDeckDocumentPersistence::fillReadError(Error* error, const std::optional<QString>& description)
{
    if (error)
        *error = Error::make(kErrorDomain, kReadErrorCode, description.value_or(QStringLiteral("n/a")));
    return true;
}

// Rejects separators, null characters, the two special folder names and identifiers that are too
// long. Length is measured in UTF-8 bytes, not characters, so "é" counts as 2. An empty identifier
// passes here; the save tests for that separately.
bool LWCDeckDocumentPersistence::isSafeCardIdentifier(const QString& identifier)
{
    return !identifier.contains(QLatin1Char('/')) && !identifier.contains(QChar(0)) && identifier != QLatin1String(".")
        && identifier != QLatin1String("..") && identifier.toUtf8().size() <= kMaximumIdentifierBytes;
}

// --- Statistics --------------------------------------------------------------------------------------

QJsonObject LWCDeckDocumentPersistence::_studyStatsToJSON(const LWStudyStats* stats)
{
    // Null statistics become an empty result list with no dates. Ratings outside 1 to 3 are stored
    // as 3, so a 7 is written as 3, matching what the reader does with such values.
    QJsonArray results;
    if (stats)
        for (qint64 rating : stats->pastResults())
            results.append(QJsonObject { { QStringLiteral("rating"), rating >= 1 && rating <= 3 ? rating : 3 } });
    // An invalid date is written as null, like a missing one, so the reader sees no study date in
    // either case.
    const std::optional<QDateTime> last = stats ? stats->lastStudied() : std::nullopt;
    return QJsonObject { { QStringLiteral("pastresults"), results }, { QStringLiteral("firststudied"), QJsonValue() },
        { QStringLiteral("laststudied"), last && last->isValid() ? QJsonValue(lwJSONRepresentation(*last)) : QJsonValue() } };
}

// The reverse of _studyStatsToJSON, but tolerant: missing or odd values are replaced and not
// reported.
std::shared_ptr<LWStudyStats> LWCDeckDocumentPersistence::_studyStatsFromJSON(const QJsonObject& object)
{
    QList<qint64> ratings;
    // The most recent ratings come last; only so many are kept.
    const QJsonArray results = object.value(QStringLiteral("pastresults")).toArray();
    // Keeps the end of the list. With a limit of 3 and five results, reading starts at 5 - 3 = 2
    // and takes indexes 2, 3 and 4.
    const qsizetype first = std::max<qsizetype>(0, results.size() - kLWLegacyMaximumRatingsPerCard);
    for (qsizetype i = first; i < results.size(); ++i) {
        const QJsonValue result = results.at(i);
        const std::optional<qint64> rating = lwLegacyInt(result.toObject().value(QStringLiteral("rating")));
        // A missing or unreadable rating also counts as 3, so the number of results stays the
        // same.
        ratings << (rating && *rating >= 1 && *rating <= 3 ? *rating : 3);
    }
    auto stats = std::make_shared<LWStudyStats>(ratings);
    // The unsure flag is not stored by itself but derived from the newest rating. The test for an
    // empty list must come first, as last() needs an element.
    stats->setUnsureAboutMostRecentResult(!ratings.isEmpty() && ratings.last() == 3);
    const QJsonValue last = object.value(QStringLiteral("laststudied"));
    if (last.isString())
        stats->setLastStudied(lwDateFromJSONRepresentation(last.toString()));
    return stats;
}

// Uses the deck's cached progress and count, so these must be up to date before the call.
QByteArray LWCDeckDocumentPersistence::previewDataForDeck(const LWDeck& deck)
{
    return lwCompactJSON(_previewJSON(deck.legacyTitle(), deck.coverStyle(), deck.studyProgress(), deck.studyCardsCount()));
}

// --- Reading -----------------------------------------------------------------------------------------

std::shared_ptr<LWDeck> LWCDeckDocumentPersistence::readFromFileWrapper(
    std::shared_ptr<FileWrapper> tree, const std::optional<QString>& deckIdentifier, Error* error)
{
    // The tree is kept even when reading fails further down, and a later save updates this same
    // tree instead of building a new one.
    m_mainFileWrapper = std::move(tree);
    if (!m_mainFileWrapper || !m_mainFileWrapper->isDirectory()) {
        fillReadError(error, QStringLiteral("Missing table of contents"));
        return nullptr;
    }
    const FileWrapper& root = *m_mainFileWrapper;
    // Checks the sizes of the small files up front, because the helpers that read them below are
    // given no limit. The contents read here are dropped; just the flag matters.
    for (const QString& name : { kVersion, kTitle, kProgress, kStudyDirection, kLanguages, kCover }) {
        bool tooLarge = false;
        boundedContents(&root, name, kMaximumSmallFileBytes, &tooLarge);
        if (tooLarge) {
            fillReadError(error, tooLargeText(name, kMaximumSmallFileBytes));
            return nullptr;
        }
    }
    // Checked before titles, cards or statistics are interpreted, since another version may lay
    // them out differently.
    const qint64 version = lwNSIntegerFromTextFileWrapperWithName(root, kVersion);
    if (version != binaryVersion) {
        if (error)
            *error = Error::make(kErrorDomain, kVersionErrorCode,
                // The format is the compiled-in string table's, never text from the file.
                QString::asprintf(LWPersistenceLocalizedString(QStringLiteral("UnsupportedDocumentVersionFormat")).toUtf8().constData(),
                    long(version), long(binaryVersion)));
        return nullptr;
    }
    if (!deckIdentifier) {
        fillReadError(error, QStringLiteral("Missing deck identifier"));
        return nullptr;
    }
    // A package without a title (written by a save of an untitled deck) reads as untitled.
    std::optional<QString> title = lwStringForFileWrapperNamed(root, kTitle);
    // Separates a missing title, which is allowed, from an entry that exists but yields no text,
    // which is an error.
    if (!title && lwHasFileWrapperNamed(root, kTitle)) {
        fillReadError(error, QStringLiteral("Missing title"));
        return nullptr;
    }
    auto deck = LWDeck::legacyDeckWithTitle(title.value_or(QString()), deckIdentifier);
    // Takes the stored figure; it is not worked out from the cards at this point.
    deck->setStudyProgress(lwDoubleFromTextFileWrapperWithName(root, kProgress));

    bool tocTooLarge = false;
    const std::optional<QByteArray> tocData = boundedContents(&root, kToc, kMaximumTableOfContentsBytes, &tocTooLarge);
    if (tocTooLarge) {
        fillReadError(error, tooLargeText(kToc, kMaximumTableOfContentsBytes));
        return nullptr;
    }
    const std::optional<QJsonDocument> toc = tocData ? lwStrictJSON(*tocData) : std::nullopt;
    // A file that is missing, malformed or not an array gives the same error, because without it
    // the cards have neither order nor nesting.
    if (!toc || !toc->isArray()) {
        fillReadError(error, QStringLiteral("Missing table of contents"));
        return nullptr;
    }
    // Done before any card is created, so an oversized table is refused without opening its card
    // files.
    if (countTableOfContentsEntries(toc->array(), kMaximumTableOfContentsEntries) > kMaximumTableOfContentsEntries) {
        fillReadError(error, QStringLiteral("More than %1 toc entries").arg(kMaximumTableOfContentsEntries));
        return nullptr;
    }
    // These two shared pointers keep the folders alive while the reader works with raw pointers to
    // them.
    const auto cards = root.fileWrappers().value(kCards);
    const auto stats = root.fileWrappers().value(kStats);
    LWCardList deckCards;
    // The reader has already filled in the error. Its partly filled list is dropped here and does
    // not reach the deck.
    if (!CardTreeReader(cards.get(), stats.get()).read(toc->array(), deckCards, error))
        return nullptr;
    // Untouched new cards of those versions hold their placeholders as text.
    LWCardHTML::emptyCardsStoredWithPlaceholders(deckCards);
    deck->setCards(std::move(deckCards));

    // Languages are optional: a missing file leaves the deck's values alone, and a malformed one
    // clears both.
    if (const auto languages = root.fileWrappers().value(kLanguages)) {
        const std::optional<QByteArray> data = languages->regularFileContents();
        const std::optional<QJsonDocument> parsed = data ? lwStrictJSON(*data) : std::nullopt;
        const QJsonObject object = parsed ? parsed->object() : QJsonObject();
        deck->setTopPreferredLocaleIdentifier(optionalText(object.value(QStringLiteral("top"))));
        deck->setBottomPreferredLocaleIdentifier(optionalText(object.value(QStringLiteral("bottom"))));
    }
    // Stays null when the cover file is missing or does not hold an object, so a bad cover does
    // not make the deck unreadable.
    QJsonValue coverJSON;
    if (const auto cover = root.fileWrappers().value(kCover)) {
        const std::optional<QByteArray> data = cover->regularFileContents();
        const std::optional<QJsonDocument> parsed = data ? lwStrictJSON(*data) : std::nullopt;
        if (parsed && parsed->isObject())
            coverJSON = parsed->object();
    }
    deck->setCoverStyle(LWCoverStyle::coverStyleForJSONDictionary(coverJSON));
    deck->setPreferredStudyDirection(lwNSIntegerFromTextFileWrapperWithName(root, kStudyDirection));
    // Comes after the cards and all stored properties have been set, so it sees the complete deck.
    deck->finishInitialization();
    // Reached by a complete read alone; the error paths above return earlier and leave the flag as
    // it was.
    m_hasUnsavedChanges = false;
    return deck;
}

// --- Saving ------------------------------------------------------------------------------------------

std::shared_ptr<FileWrapper> LWCDeckDocumentPersistence::childFolder(const QString& name, bool create)
{
    // Without create, this is a pure lookup that changes nothing and may return null. With create,
    // it returns a folder in every case and makes the root first if needed.
    if (!m_mainFileWrapper) {
        if (!create)
            return nullptr;
        m_mainFileWrapper = FileWrapper::initDirectoryWithFileWrappers();
    }
    std::shared_ptr<FileWrapper> folder = m_mainFileWrapper->fileWrappers().value(name);
    // A regular file that has the folder's name counts as no folder. It is replaced when creating,
    // since cards could not be stored inside it.
    if (folder && !folder->isDirectory()) {
        if (!create)
            return nullptr;
        m_mainFileWrapper->removeFileWrapper(folder);
        folder.reset();
    }
    if (!folder && create) {
        folder = FileWrapper::initDirectoryWithFileWrappers();
        // The name must be set before adding, because addFileWrapper is given nothing else to file
        // it under.
        folder->setPreferredFilename(name);
        m_mainFileWrapper->addFileWrapper(folder);
    }
    return folder;
}

// Brings the tree in line with the deck by adding what is missing. The order matters: identifiers
// first, then card and statistics files named after them, then the table of contents that lists
// them. Existing entries are taken as current, which holds as long as the change hooks are called.
std::shared_ptr<FileWrapper> LWCDeckDocumentPersistence::updateFileWrapperForDeck(LWDeck& deck, Error*)
{
    if (!m_mainFileWrapper)
        m_mainFileWrapper = FileWrapper::initDirectoryWithFileWrappers();
    FileWrapper& root = *m_mainFileWrapper;
    lwAddFileIfItDoesNotExistWithNSIntegerAsText(root, kVersion, binaryVersion);
    lwAddFileIfItDoesNotExistWithText(root, kTitle, deck.legacyTitle().value_or(QString()));
    lwAddFileIfItDoesNotExistWithCGFloatAsText(root, kProgress, deck.studyProgress());
    lwAddFileIfItDoesNotExistWithNSIntegerAsText(root, kStudyDirection, deck.preferredStudyDirection());

    // Created even for a deck without cards, so both pointers can be used below without a check.
    const std::shared_ptr<FileWrapper> cards = childFolder(kCards, true);
    const std::shared_ptr<FileWrapper> stats = childFolder(kStats, true);

    // Every card gets an identifier of its own that is safe as a file name stem before any file is
    // named after it; a changed identifier makes the card's files missing, so they are written.
    QSet<QString> used;
    bool identifiersChanged = false;
    // Goes over the whole tree in order, so the first card with a given identifier keeps it. Of
    // two cards named "a", the second gets a fresh one.
    lwWalkCards(deck.cards(), [&](const std::shared_ptr<LWCard>& card) {
        const QString identifier = identifierOf(*card);
        if (identifier.isEmpty() || !isSafeCardIdentifier(identifier) || used.contains(identifier)) {
            QString fresh;
            // Repeats until the new identifier differs from those already met. A later card that
            // happens to have the same one is replaced in its turn.
            do
                fresh = LWCUniqueId::makeUniqueId();
            while (used.contains(fresh));
            card->setLegacyIdentifier(fresh);
            identifiersChanged = true;
            used.insert(fresh);
        } else {
            used.insert(identifier);
        }
        return true;
    });
    // The table of contents refers to cards by identifier, so the old one would point to files
    // under the former names.
    if (identifiersChanged)
        lwRemoveFileWrapperWithName(root, kToc);

    // A second walk, because a file must not be named before its card's identifier is final.
    lwWalkCards(deck.cards(), [&](const std::shared_ptr<LWCard>& card) {
        const QString identifier = identifierOf(*card);
        const bool isTopic = card->isTopicCard();
        const QString fileName = cardFileName(identifier, isTopic);
        // A file that is present is left as it is. This makes a small edit cheap, and it is also
        // why didUpdateContentsForCard has to remove the file first.
        if (!lwHasFileWrapperNamed(*cards, fileName)) {
            // Runs before the JSON is built, so a version recorded now is part of the history
            // written with it.
            card->recordVersionIfNeeded();
            QJsonObject json { { QStringLiteral("type"), isTopic ? QStringLiteral("t") : QStringLiteral("s") },
                { QStringLiteral("versionhistory"), versionHistoryJSON(*card) } };
            if (isTopic) {
                json.insert(QStringLiteral("title"), static_cast<const LWTopicCard&>(*card).title().value_or(QString()));
            } else {
                // The static casts rely on isTopicCard telling the real class.
                const auto& study = static_cast<const LWStudyCard&>(*card);
                json.insert(QStringLiteral("top"), study.top().value_or(QString()));
                json.insert(QStringLiteral("bottom"), study.bottom().value_or(QString()));
            }
            lwAddRegularFileNamed(*cards, fileName, lwCompactJSON(json));
        }
        if (!isTopic) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            const QString statsName = statsFileNameForCardIdentifier(identifier);
            const auto forward = study.studyStats();
            const auto reverse = study.reverseStudyStats();
            // A card without study data gets no file, and readStats turns the missing file back
            // into empty statistics. If either direction has data, both are written, as the reader
            // demands both keys.
            if (!lwHasFileWrapperNamed(*stats, statsName) && (hasStudyData(forward.get()) || hasStudyData(reverse.get())))
                lwAddRegularFileNamed(*stats, statsName,
                    lwCompactJSON(QJsonObject { { QStringLiteral("default"), _studyStatsToJSON(forward.get()) },
                        { QStringLiteral("reverse"), _studyStatsToJSON(reverse.get()) } }));
        }
        return true;
    });

    // Written after the identifier walk, so it holds the final names.
    if (!lwHasFileWrapperNamed(root, kToc))
        lwAddRegularFileNamed(root, kToc, lwCompactJSON(tocFor(deck.cards())));
    if (!lwHasFileWrapperNamed(root, kCover)) {
        // A deck may have no cover style; the default is then written so that the entry exists.
        const std::shared_ptr<LWCoverStyle> cover = deck.coverStyle();
        lwAddRegularFileNamed(root, kCover, lwCompactJSON((cover ? cover : LWCoverStyle::defaultStyle())->JSONDictionary()));
    }
    if (!lwHasFileWrapperNamed(root, kLanguages)) {
        // An unset language is stored as null, which the reader turns back into no value and does
        // not confuse with an empty string.
        const auto locale = [](const std::optional<QString>& value) { return value ? QJsonValue(*value) : QJsonValue(); };
        lwAddRegularFileNamed(root, kLanguages,
            lwCompactJSON(QJsonObject { { QStringLiteral("top"), locale(deck.topPreferredLocaleIdentifier()) },
                { QStringLiteral("bottom"), locale(deck.bottomPreferredLocaleIdentifier()) } }));
    }
    // This is the kept tree and not a copy, so later hooks change what the caller received. The
    // unsaved flag is left alone here.
    return m_mainFileWrapper;
}

// --- Change hooks ------------------------------------------------------------------------------------

void LWCDeckDocumentPersistence::dropEntries(const QStringList& names)
{
    // Removing an entry is how it is marked as stale: the next save finds it missing and writes it
    // from the deck. Without a tree there is nothing to remove, since a save would write
    // everything anyway.
    if (m_mainFileWrapper)
        for (const QString& name : names)
            lwRemoveFileWrapperWithName(*m_mainFileWrapper, name);
    // Set even when the list is empty or no tree exists, so a hook can call this just to mark the
    // change.
    m_hasUnsavedChanges = true;
}

void LWCDeckDocumentPersistence::didModifyTitle() { dropEntries({ kTitle }); }
void LWCDeckDocumentPersistence::didModifyCoverStyle() { dropEntries({ kCover }); }
void LWCDeckDocumentPersistence::didModifyPreferredLanguages() { dropEntries({ kLanguages }); }
void LWCDeckDocumentPersistence::didModifyPreferredStudyDirection() { dropEntries({ kStudyDirection }); }
// The new cards' own files need no attention, as they are missing and will be written. Progress
// changes because it is a share of all cards.
void LWCDeckDocumentPersistence::didAddCards() { dropEntries({ kProgress, kToc }); }
// Order lives in the table of contents alone, so card files and progress stay valid.
void LWCDeckDocumentPersistence::didReorderCards() { dropEntries({ kToc }); }

// Without an identifier this returns before marking anything as changed. Otherwise the card's file
// and the deck's progress go, as both depend on the ratings.
void LWCDeckDocumentPersistence::didUpdateStudyStatsForCardWithIdentifier(const std::optional<QString>& identifier)
{
    if (!identifier)
        return;
    dropEntries({ kProgress });
    if (const auto stats = childFolder(kStats, false))
        lwRemoveFileWrapperWithName(*stats, statsFileNameForCardIdentifier(*identifier));
}

void LWCDeckDocumentPersistence::didUpdateContentsForCard(const std::shared_ptr<LWCard>& card)
{
    if (!card)
        return;
    // Marks the change without touching root entries: the table of contents holds identifiers and
    // types, not text, so it stays valid after an edit.
    dropEntries({});
    if (const auto cards = childFolder(kCards, false))
        lwRemoveFileWrapperWithName(*cards, cardFileName(identifierOf(*card), card->isTopicCard()));
}

// The save adds files but does not look for leftover ones, so the files of deleted cards have to
// be removed here. The walk reaches the children of deleted topics too.
void LWCDeckDocumentPersistence::didDeleteCards(const LWCardList& deleted)
{
    dropEntries({ kProgress, kToc });
    const auto cards = childFolder(kCards, false);
    const auto stats = childFolder(kStats, false);
    lwWalkCards(deleted, [&](const std::shared_ptr<LWCard>& card) {
        const QString identifier = identifierOf(*card);
        if (cards)
            lwRemoveFileWrapperWithName(*cards, cardFileName(identifier, card->isTopicCard()));
        // Topics are included for simplicity; the save writes no statistics for them, so there is
        // normally nothing to remove.
        if (stats)
            lwRemoveFileWrapperWithName(*stats, statsFileNameForCardIdentifier(identifier));
        return true;
    });
}

void LWCDeckDocumentPersistence::didModifyEverything()
{
    // Drops the whole tree, so the next save writes each entry anew. The attachments held in the
    // tree go with it, and the deck has no copy to restore them from.
    m_mainFileWrapper.reset();
    m_hasUnsavedChanges = true;
}

// --- Attachments -------------------------------------------------------------------------------------

void LWCDeckDocumentPersistence::addNewAttachmentWithData(
    const std::optional<QByteArray>& data, const std::optional<QString>& fileName)
{
    // Missing data or an unsuitable name is ignored without an error and without marking a change.
    if (!data || !fileName || !FileWrapper::isSafeFileName(*fileName))
        return;
    const auto files = childFolder(_filesFolderName(), true);
    // Removes an older file of that name first, so adding a name twice leaves one file with the
    // newer data.
    lwRemoveFileWrapperWithName(*files, *fileName);
    lwAddRegularFileNamed(*files, *fileName, *data);
    m_hasUnsavedChanges = true;
}

bool LWCDeckDocumentPersistence::hasCardAttachmentWithName(const QString& fileName) const
{
    // Looks the folder up directly because this method is const and childFolder is not. Without a
    // tree or a folder the answer is false.
    const auto files = m_mainFileWrapper ? m_mainFileWrapper->fileWrappers().value(_filesFolderName()) : nullptr;
    return files && files->fileWrappers().contains(fileName);
}

std::optional<QByteArray> LWCDeckDocumentPersistence::dataForAttachmentWithName(const QString& fileName) const
{
    const auto files = m_mainFileWrapper ? m_mainFileWrapper->fileWrappers().value(_filesFolderName()) : nullptr;
    // Each step passes null on, so a missing tree, folder or file ends in an empty result.
    const auto file = files ? files->fileWrappers().value(fileName) : nullptr;
    return file ? file->regularFileContents() : std::nullopt;
}

// Removes the attachments whose names are not in the list. An empty list removes them all, so the
// caller must pass each name still in use.
void LWCDeckDocumentPersistence::pruneAttachmentsOnlyKeepingFilesWithNames(const QStringList& fileNames)
{
    const auto files = childFolder(_filesFolderName(), false);
    if (!files)
        return;
    const QSet<QString> keep(fileNames.cbegin(), fileNames.cend());
    bool removed = false;
    // Works on its own copy of the child map, because removing a file changes the folder's map
    // during the loop.
    const FileWrapper::Children children = files->fileWrappers();
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        if (keep.contains(it.key()))
            continue;
        PMLOG_DEBUG(QStringLiteral("Removing unused card image: %1").arg(it.key()));
        files->removeFileWrapper(it.value());
        removed = true;
    }
    // A run that removes nothing does not mark the deck as changed, which avoids a needless save.
    if (removed)
        m_hasUnsavedChanges = true;
}
