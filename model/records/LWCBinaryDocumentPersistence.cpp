#include "LWCBinaryDocumentPersistence.h"

#include "LWCard.h"
#include "LWCardHTML.h"
#include "LWCardWalk.h"
#include "LWStudyCard.h"
#include "LWFileWrapperAdditions.h"
#include "LWLocalizedStrings.h"
#include "LWParallel.h"
#include "LWPersistenceErrors.h"
#include "PMLogger.h"
#include "RVRecordCodec.h" // rv::countRecords: counting with a limit of our own
#include "RVSnappy.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <typeinfo>

namespace {

// The record format's own error form, for a card stream that holds something other than cards.
Error recordFormatError(const QString& description)
{
    return Error::make(QStringLiteral("RVRuvanet"), -1, description);
}

QString elapsedMilliseconds(const QElapsedTimer& timer)
{
    return QString::asprintf("%.2f", double(timer.nsecsElapsed()) / 1e6);
}

// The child folder of that name, or null when it is missing or a regular file.
std::shared_ptr<FileWrapper> childFolder(const FileWrapper& folder, const QString& name)
{
    std::shared_ptr<FileWrapper> child = folder.fileWrappers().value(name);
    return child && child->isDirectory() ? child : nullptr;
}

// The child folder of that name, created when missing; null when a regular file holds the name.
std::shared_ptr<FileWrapper> ensureChildFolder(FileWrapper& folder, const QString& name)
{
    if (const std::shared_ptr<FileWrapper> existing = folder.fileWrappers().value(name))
        return existing->isDirectory() ? existing : nullptr;
    std::shared_ptr<FileWrapper> created = FileWrapper::initDirectoryWithFileWrappers();
    created->setPreferredFilename(name);
    return folder.addFileWrapper(created) ? created : nullptr;
}

bool isUsableAttachmentName(const std::optional<QString>& fileName)
{
    return fileName && FileWrapper::isSafeFileName(*fileName);
}

qsizetype sizeOfPieces(const QList<QByteArray>& pieces)
{
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    return size;
}

// Decoding a big deck's card records takes most of its opening; with a few thousand cards per
// thread, runs of them are decoded on several threads.
constexpr size_t kMinimumRecordsPerThread = 4096;
constexpr int kMostDecodingThreads = 8;
constexpr size_t kRunsPerThread = 4;
constexpr size_t kMinimumBytesForThreads = 256 * 1024;

// The whole stream through parseDelimited, for the records from `skip` on (and their boundaries,
// the end included); it reports a damaged stream as it always has.
std::optional<rv::Array> parseDelimitedFrom(const RVDocumentSchema& schema, const QByteArray& records, size_t skip,
    Error* error, std::vector<quint64>* recordBoundaries)
{
    std::optional<rv::Array> objects = schema.parseDelimited(records, error, recordBoundaries);
    if (!objects || skip == 0)
        return objects;
    skip = std::min(skip, objects->size());
    objects->erase(objects->begin(), objects->begin() + qsizetype(skip));
    if (recordBoundaries)
        recordBoundaries->erase(recordBoundaries->begin(), recordBoundaries->begin() + qsizetype(skip));
    return objects;
}

// The top-level records of the card stream from record `skip` on, as parseDelimited gives them;
// `starts` are the places delimitedRecordStarts found, when already counted. A big stream is decoded
// in runs on several threads from the places counting found; should any run fail (a damaged stream),
// the whole stream goes through parseDelimited, which reports the failure as it always has.
std::optional<rv::Array> parseCardRecords(const RVDocumentSchema& schema, const QByteArray& records, size_t skip,
    std::optional<std::vector<quint64>> starts, int mostThreads, Error* error, std::vector<quint64>* recordBoundaries)
{
    // Small streams are not worth counting twice.
    if (!starts && (skip > 0 || size_t(records.size()) >= kMinimumBytesForThreads))
        starts = schema.delimitedRecordStarts(records);
    if (!starts || skip > starts->size())
        return parseDelimitedFrom(schema, records, skip, error, recordBoundaries);
    const size_t count = starts->size() - skip;
    // The run before `skip` was decoded up to the stream's end: nothing is left.
    if (count == 0 && skip > 0) {
        if (recordBoundaries)
            *recordBoundaries = { quint64(records.size()) };
        return rv::Array();
    }
    const int threads = lwThreadsFor(qsizetype(count), kMinimumRecordsPerThread, kMostDecodingThreads, mostThreads);
    if (threads < 2 && skip == 0)
        return schema.parseDelimited(records, error, recordBoundaries);

    const size_t runs
        = std::max<size_t>(1, std::min(count / kMinimumRecordsPerThread, size_t(threads) * kRunsPerThread));
    std::vector<rv::Array> decoded(runs);
    std::atomic<bool> failed { false };
    lwRunInParallel(runs, std::max(threads, 1), [&](size_t run) {
        if (failed.load(std::memory_order_relaxed))
            return;
        const size_t first = skip + count * run / runs;
        const size_t last = skip + count * (run + 1) / runs;
        const quint64 end = last < starts->size() ? (*starts)[last] : quint64(records.size());
        std::optional<rv::Array> objects = schema.parseRecordsAt(records, *starts, first, last, end);
        if (objects)
            decoded[run] = std::move(*objects);
        else
            failed = true;
    });
    if (failed)
        return parseDelimitedFrom(schema, records, skip, error, recordBoundaries);
    rv::Array objects;
    objects.reserve(count);
    for (rv::Array& run : decoded)
        std::move(run.begin(), run.end(), std::back_inserter(objects));
    if (recordBoundaries) {
        recordBoundaries->assign(starts->begin() + qsizetype(skip), starts->end());
        recordBoundaries->push_back(quint64(records.size()));
    }
    return objects;
}

// Copies the sides of the study cards in and below `cards` that share the records' buffer.
void keepCardTextApartFrom(const LWCardList& cards, const QByteArray& records)
{
    lwWalkCards(cards, [&records](const std::shared_ptr<LWCard>& card) {
        const LWCard& exact = *card;
        if (card->isStudyCard() && typeid(exact) == typeid(LWStudyCard))
            static_cast<LWStudyCard&>(*card).sidesAsHeld().keepApartFrom(records.constData(), records.size());
        return true;
    });
}

// The records as cards; `firstIndex` is the place of the first in the card list, for the error.
std::optional<LWCardList> cardsOfRecords(const rv::Array& records, qsizetype firstIndex, Error* error)
{
    LWCardList cards;
    cards.reserve(qsizetype(records.size()));
    for (const rv::Value& record : records) {
        std::shared_ptr<LWCard> card = rv::objectAs<LWCard>(record);
        // Dropping a foreign record would let the next save write a shortened deck.
        if (!card) {
            setOutError(error,
                recordFormatError(QStringLiteral("Error parsing binary data: record %1 of the card list is not a card.")
                                      .arg(firstIndex + cards.size())));
            return std::nullopt;
        }
        cards.append(std::move(card));
    }
    return cards;
}

} // namespace

const QString& LWCBinaryDocumentPersistence::_cardImagesFolderSubpath()
{
    static const QString path = kDataFolderName + QLatin1Char('/') + kFilesFolderName;
    return path;
}

LWCBinaryDocumentPersistence::LWCBinaryDocumentPersistence() = default;

bool LWCBinaryDocumentPersistence::_setError(Error* error, const std::optional<QString>& localizedRecoverySuggestion)
{
    setOutError(error, lwPersistenceErrorWithRecoverySuggestion(localizedRecoverySuggestion));
    return true;
}

bool LWCBinaryDocumentPersistence::_needsHowToOpenFile(const FileWrapper& folder)
{
    const FileWrapper::Children& children = folder.fileWrappers();
    for (auto it = children.cbegin(); it != children.cend(); ++it) {
        // The last dot starts the extension, as for any path; ".txt" alone is a hidden file, not one.
        if (QFileInfo(it.key()).suffix() == QLatin1String("txt") && !it.key().startsWith(QLatin1Char('.')))
            return false;
    }
    return true;
}

std::optional<QList<QByteArray>> LWCBinaryDocumentPersistence::_allCardsContentPieces(
    const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error)
{
    if (!deck) {
        setOutError(error, recordFormatError(QStringLiteral("Nothing to encode: no deck.")));
        return std::nullopt;
    }
    const std::optional<QByteArray> metadata = m_metadataSchema.serialize(rv::Value(rv::ObjectPtr(deck)), error);
    if (!metadata)
        return std::nullopt;
    const LWCUserDocumentSettings noSettings;
    const std::optional<QByteArray> settings = m_userSettingsSchema.serializeUserDocumentSettings(
        userDocumentSettings ? *userDocumentSettings : noSettings, error);
    if (!settings)
        return std::nullopt;
    if (!m_cardRecordSlices.update(deck->cards(), m_cardsSchema, 0, error))
        return std::nullopt;
    return QList<QByteArray> { *metadata, *settings } + m_cardRecordSlices.compressedRecordPieces();
}

std::optional<QByteArray> LWCBinaryDocumentPersistence::_allCardsContents(
    const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error)
{
    const std::optional<QList<QByteArray>> pieces = _allCardsContentPieces(deck, userDocumentSettings, error);
    if (!pieces)
        return std::nullopt;
    QByteArray buffer;
    buffer.reserve(sizeOfPieces(*pieces));
    for (const QByteArray& piece : *pieces)
        buffer.append(piece);
    return buffer;
}

std::shared_ptr<FileWrapper> LWCBinaryDocumentPersistence::updateFileWrapperForDeck(
    const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error)
{
    if (!deck) {
        setOutError(error, recordFormatError(QStringLiteral("Nothing to encode: no deck.")));
        return nullptr;
    }
    QElapsedTimer timer;
    timer.start();
    if (!m_mainFileWrapper)
        m_mainFileWrapper = FileWrapper::initDirectoryWithFileWrappers();

    if (const std::shared_ptr<FileWrapper> data = ensureChildFolder(*m_mainFileWrapper, kDataFolderName))
        lwAddFileIfItDoesNotExistWithNSIntegerAsText(*data, kVersionFileName, binaryVersion);

    const std::optional<QByteArray> contents = _allCardsContents(deck, userDocumentSettings, error);
    if (!contents)
        return nullptr;
    const QByteArray& buffer = *contents;
    lwRemoveFileWrapperWithName(*m_mainFileWrapper, kAllCardsFileName);
    m_mainFileWrapper->addRegularFileWithContents(buffer, kAllCardsFileName);

    if (_needsHowToOpenFile(*m_mainFileWrapper)) {
        m_mainFileWrapper->addRegularFileWithContents(
            LWPersistenceLocalizedString(QStringLiteral("HowToFileContents")).toUtf8(),
            LWPersistenceLocalizedString(
                QStringLiteral("HowToFileName"), QStringLiteral("How to open these cards.txt")));
    }
    PMLOG_DEBUG(QStringLiteral("Preparing for save took %1 ms for %2 bytes (%3 of %4 card slices encoded).")
                    .arg(elapsedMilliseconds(timer), QString::number(buffer.size()),
                        QString::number(m_cardRecordSlices.lastEncodedSliceCount()),
                        QString::number(m_cardRecordSlices.sliceCount())));
    return m_mainFileWrapper;
}

std::optional<QList<LWCBinaryDocumentPersistence::PackageEntry>> LWCBinaryDocumentPersistence::packageEntriesForDeck(
    const std::shared_ptr<LWDeck>& deck, const LWCUserDocumentSettings* userDocumentSettings, Error* error)
{
    QElapsedTimer timer;
    timer.start();
    std::optional<QList<QByteArray>> contents = _allCardsContentPieces(deck, userDocumentSettings, error);
    if (!contents)
        return std::nullopt;
    const qsizetype size = sizeOfPieces(*contents);
    QList<PackageEntry> entries { { kAllCardsFileName, std::move(*contents) } };
    const std::shared_ptr<FileWrapper> data
        = m_mainFileWrapper ? m_mainFileWrapper->fileWrappers().value(kDataFolderName) : nullptr;
    if (!data || (data->isDirectory() && !data->fileWrappers().contains(kVersionFileName)))
        entries.append({ kDataFolderName + QLatin1Char('/') + kVersionFileName, { QByteArray::number(binaryVersion) } });
    if (!m_mainFileWrapper || _needsHowToOpenFile(*m_mainFileWrapper)) {
        entries.append({ LWPersistenceLocalizedString(
                             QStringLiteral("HowToFileName"), QStringLiteral("How to open these cards.txt")),
            { LWPersistenceLocalizedString(QStringLiteral("HowToFileContents")).toUtf8() } });
    }
    PMLOG_DEBUG(QStringLiteral("Preparing for save took %1 ms for %2 bytes (%3 of %4 card slices encoded).")
                    .arg(elapsedMilliseconds(timer), QString::number(size),
                        QString::number(m_cardRecordSlices.lastEncodedSliceCount()),
                        QString::number(m_cardRecordSlices.sliceCount())));
    return entries;
}

void LWCBinaryDocumentPersistence::takeEncodedCardsFrom(LWCBinaryDocumentPersistence& other)
{
    if (&other == this)
        return;
    m_cardRecordSlices = std::move(other.m_cardRecordSlices);
    other.m_cardRecordSlices.clear();
}

std::optional<QByteArray> LWCBinaryDocumentPersistence::_compressedCardRecords(
    const LWCardList& cards, int threads, Error* error)
{
    if (!m_cardRecordSlices.update(cards, m_cardsSchema, threads, error))
        return std::nullopt;
    QByteArray records;
    records.reserve(m_cardRecordSlices.compressedSize());
    m_cardRecordSlices.appendCompressedRecords(records);
    return records;
}

std::shared_ptr<LWDeck> LWCBinaryDocumentPersistence::readFromFileWrapper(
    const std::shared_ptr<FileWrapper>& fileWrapper, std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings,
    Error* error)
{
    return _readFromFileWrapper(fileWrapper, outUserDocumentSettings, false, error);
}

std::shared_ptr<LWDeck> LWCBinaryDocumentPersistence::readDeckMetadataFromFileWrapper(
    const std::shared_ptr<FileWrapper>& fileWrapper, Error* error)
{
    return _readFromFileWrapper(fileWrapper, nullptr, true, error);
}

std::shared_ptr<LWDeck> LWCBinaryDocumentPersistence::_readFromFileWrapper(
    const std::shared_ptr<FileWrapper>& fileWrapper, std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings,
    bool readOnlyMetadata, Error* error, CardSection* outCardSection)
{
    auto fail = [error](const char* key) -> std::shared_ptr<LWDeck> {
        _setError(error, LWPersistenceLocalizedString(QString::fromLatin1(key)));
        return nullptr;
    };
    qint64 version = 0;
    if (fileWrapper) {
        if (const std::shared_ptr<FileWrapper> data = childFolder(*fileWrapper, kDataFolderName))
            version = lwNSIntegerFromTextFileWrapperWithName(*data, kVersionFileName);
    }
    if (version == 0)
        return fail("ErrorDocumentVersionCouldNotBeDetermined");
    if (version != binaryVersion)
        return fail("ErrorUnsupportedDocumentFormatDownloadLatest");

    m_mainFileWrapper = fileWrapper;
    QElapsedTimer timer;
    timer.start();

    const std::shared_ptr<FileWrapper> entry = fileWrapper->fileWrappers().value(kAllCardsFileName);
    // The metadata record comes first and is small: a thumbnail keeps none of the cards' bytes.
    std::optional<QByteArray> contents;
    if (entry && entry->isRegularFile())
        contents
            = readOnlyMetadata ? entry->regularFileContentsPrefix(kMetadataReadLimit) : entry->regularFileContents();
    // Zero bytes are a file cut off before its first record, not an empty deck.
    if (!contents || contents->isEmpty())
        return fail("ErrorNoDataInDocument");

    quint64 cursor = 0;
    Error recordError;
    const std::optional<rv::Value> metadata = m_metadataSchema.parseNextObjectIn(contents, cursor, &recordError);
    if (!metadata) {
        // A lone end byte is no record and gives no error of its own.
        if (recordError.domain().isEmpty())
            return fail("ErrorNoDataInDocument");
        setOutError(error, recordError);
        return nullptr;
    }
    std::shared_ptr<LWDeck> deck = rv::objectAs<LWDeck>(*metadata);
    if (!deck) {
        setOutError(error, recordFormatError(QStringLiteral("The first record of the document is not a deck.")));
        return nullptr;
    }
    if (readOnlyMetadata)
        return deck;

    // Reports an error for every missing record, the end of the data included.
    std::shared_ptr<LWCUserDocumentSettings> settings
        = m_userSettingsSchema.parseSettingsAsNextObjectIn(contents, cursor, error);
    if (!settings)
        return nullptr;
    if (outUserDocumentSettings)
        *outUserDocumentSettings = settings;
    const std::optional<quint64> storedBytes = entry->storedSize();
    if (outCardSection) {
        outCardSection->contents = std::move(*contents);
        outCardSection->offset = cursor;
        outCardSection->studyCardsCount = deck->studyCardsCount();
        outCardSection->storedBytes = storedBytes;
        return deck;
    }

    const CardSection section { std::move(*contents), cursor, deck->studyCardsCount(), storedBytes };
    std::optional<LWCardList> cards = decodeCardSection(section, 0, {}, 0, error);
    if (!cards)
        return nullptr;
    deck->setCards(std::move(*cards));
    deck->finishInitialization();
    PMLOG_DEBUG(QStringLiteral("Reading deck data took %1 ms for %2 bytes.")
                    .arg(elapsedMilliseconds(timer), QString::number(section.contents.size())));
    return deck;
}

std::shared_ptr<LWDeck> LWCBinaryDocumentPersistence::readDeckWithoutCardsFromFileWrapper(
    const std::shared_ptr<FileWrapper>& fileWrapper, std::shared_ptr<LWCUserDocumentSettings>* outUserDocumentSettings,
    CardSection* cardSection, Error* error)
{
    CardSection ignored;
    return _readFromFileWrapper(
        fileWrapper, outUserDocumentSettings, false, error, cardSection ? cardSection : &ignored);
}

std::optional<LWCardList> LWCBinaryDocumentPersistence::decodeCardSection(const CardSection& section,
    qsizetype firstRunCount, const std::function<void(LWCardList)>& firstRun, int threads, Error* error)
{
    quint64 cursor = section.offset;
    const std::optional<QByteArray> uncompressed = RVSnappy::uncompressData(section.contents, cursor, error);
    if (!uncompressed)
        return std::nullopt;
    // Counted before anything is made, nested records included: a small file may not expand into a
    // huge deck.
    const quint64 maximumRecords = maximumRecordsForStoredBytes(section.storedBytes);
    if (maximumRecords < RVDocumentSchema::kMaxRecordsPerStream
        && rv::countRecords(m_cardsSchema, *uncompressed, maximumRecords) > maximumRecords) {
        // As the record format words its own limit.
        setOutError(error,
            Error::make(QStringLiteral("RVRuvanet"), -1,
                QStringLiteral("Error parsing binary data: the stream holds more than %1 records for %2 stored bytes")
                    .arg(maximumRecords)
                    .arg(section.storedBytes.value_or(0))));
        return std::nullopt;
    }

    // The first run, decoded on its own and handed over at once; its records are never adopted, as
    // its cards may change from then on while the rest is still being read.
    qsizetype handedOver = 0;
    std::optional<std::vector<quint64>> starts;
    if (firstRunCount > 0 && firstRun) {
        starts = m_cardsSchema.delimitedRecordStarts(*uncompressed);
        const size_t count = starts ? std::min(starts->size(), size_t(firstRunCount)) : 0;
        const quint64 end = count < (starts ? starts->size() : 0) ? (*starts)[count] : quint64(uncompressed->size());
        std::optional<rv::Array> records
            = count > 0 ? m_cardsSchema.parseRecordsAt(*uncompressed, *starts, 0, count, end) : std::nullopt;
        // A damaged run is left to the whole decode below, which reports it as it always has.
        std::optional<LWCardList> cards = records ? cardsOfRecords(*records, 0, nullptr) : std::nullopt;
        if (cards) {
            handedOver = cards->size();
            LWCardHTML::emptyCardsStoredWithPlaceholders(*cards);
            // Text of its own: these few cards must not keep the whole decoded stream alive.
            keepCardTextApartFrom(*cards, *uncompressed);
            firstRun(std::move(*cards));
        }
    }

    std::vector<quint64> recordBoundaries;
    const bool adopts = m_adoptsReadCardRecords;
    std::optional<rv::Array> records = parseCardRecords(m_cardsSchema, *uncompressed, handedOver, std::move(starts),
        threads, error, adopts ? &recordBoundaries : nullptr);
    if (!records)
        return std::nullopt;
    std::optional<LWCardList> cards = cardsOfRecords(*records, handedOver, error);
    if (!cards)
        return std::nullopt;
    if (handedOver == 0 && cards->isEmpty() && section.studyCardsCount > 0) {
        _setError(error, LWPersistenceLocalizedString(QStringLiteral("ErrorNoDataInDocument")));
        return std::nullopt;
    }
    // Before anything can change the cards: a change from here on shows in their stamps.
    const bool adopted = adopts && m_cardRecordSlices.adoptRecords(*cards, *uncompressed, recordBoundaries, threads);
    // After adopting: the cards emptied here show it in their stamps, so their records are written anew
    // at the next save.
    LWCardHTML::emptyCardsStoredWithPlaceholders(*cards);
    // Then the cards read their text from the adopted records, compressed, and the decoded stream
    // goes when this returns. (Cards read without adopting share the stream, as long as they live.)
    if (adopted)
        m_cardRecordSlices.moveCardTextIntoBlocks(*cards, *uncompressed, recordBoundaries, threads);
    return cards;
}

quint64 LWCBinaryDocumentPersistence::maximumRecordsForStoredBytes(std::optional<quint64> storedBytes)
{
    if (!storedBytes)
        return RVDocumentSchema::kMaxRecordsPerStream;
    const quint64 perByte = *storedBytes > RVDocumentSchema::kMaxRecordsPerStream ? RVDocumentSchema::kMaxRecordsPerStream
                                                                                   : *storedBytes * kMaximumRecordsPerStoredByte;
    return std::min<quint64>(RVDocumentSchema::kMaxRecordsPerStream, kRecordsInAnyCardSection + perByte);
}

std::shared_ptr<FileWrapper> LWCBinaryDocumentPersistence::_filesFolderWrapper() const
{
    if (!m_mainFileWrapper)
        return nullptr;
    const std::shared_ptr<FileWrapper> data = childFolder(*m_mainFileWrapper, kDataFolderName);
    return data ? childFolder(*data, kFilesFolderName) : nullptr;
}

void LWCBinaryDocumentPersistence::addNewAttachmentWithData(
    const std::optional<QByteArray>& data, const std::optional<QString>& fileName)
{
    if (!data || !fileName)
        return;
    if (!FileWrapper::isSafeFileName(*fileName)) {
        PMLOG_WARN(QStringLiteral("Refusing attachment with an unusable file name: %1").arg(*fileName));
        return;
    }
    if (!m_mainFileWrapper)
        m_mainFileWrapper = FileWrapper::initDirectoryWithFileWrappers();
    const std::shared_ptr<FileWrapper> dataFolder = ensureChildFolder(*m_mainFileWrapper, kDataFolderName);
    const std::shared_ptr<FileWrapper> files = dataFolder ? ensureChildFolder(*dataFolder, kFilesFolderName) : nullptr;
    if (!files) {
        PMLOG_WARN(QStringLiteral("Cannot add attachment %1: the package holds a file where its folder belongs.")
                       .arg(*fileName));
        return;
    }
    lwAddRegularFileNamed(*files, fileName, data);
}

void LWCBinaryDocumentPersistence::removeAttachmentWithName(const std::optional<QString>& fileName)
{
    if (!isUsableAttachmentName(fileName))
        return;
    if (const std::shared_ptr<FileWrapper> files = _filesFolderWrapper())
        lwRemoveFileWrapperWithName(*files, fileName);
}

bool LWCBinaryDocumentPersistence::hasCardAttachmentWithName(const std::optional<QString>& fileName) const
{
    if (!isUsableAttachmentName(fileName))
        return false;
    const std::shared_ptr<FileWrapper> files = _filesFolderWrapper();
    return files && lwHasFileWrapperNamed(*files, fileName);
}

std::optional<QByteArray> LWCBinaryDocumentPersistence::dataForAttachmentWithName(
    const std::optional<QString>& fileName) const
{
    if (!isUsableAttachmentName(fileName))
        return std::nullopt;
    const std::shared_ptr<FileWrapper> files = _filesFolderWrapper();
    const std::shared_ptr<FileWrapper> entry = files ? files->fileWrappers().value(*fileName) : nullptr;
    if (!entry || !entry->isRegularFile())
        return std::nullopt;
    return entry->regularFileContents();
}

bool LWCBinaryDocumentPersistence::hasImagesToPruneBasedOnFileNamesToKeep(const QStringList& fileNamesToKeep) const
{
    const std::shared_ptr<FileWrapper> files = _filesFolderWrapper();
    if (!files)
        return false;
    const QSet<QString> keep(fileNamesToKeep.cbegin(), fileNamesToKeep.cend());
    const QList<QString> names = files->fileWrappers().keys();
    return std::any_of(names.cbegin(), names.cend(), [&keep](const QString& name) { return !keep.contains(name); });
}

void LWCBinaryDocumentPersistence::pruneAttachmentsOnlyKeepingFilesWithNames(
    const std::optional<QStringList>& fileNamesToKeep)
{
    if (!fileNamesToKeep)
        return;
    const std::shared_ptr<FileWrapper> files = _filesFolderWrapper();
    if (!files)
        return;
    const QSet<QString> keep(fileNamesToKeep->cbegin(), fileNamesToKeep->cend());
    const QList<QString> all = files->fileWrappers().keys();
    QStringList unused;
    for (const QString& name : all) {
        if (!keep.contains(name))
            unused.append(name);
    }
    PMLOG_INFO(QStringLiteral("Pruning %1 unused images (total: %2, still used: %3)")
                   .arg(QString::number(unused.size()), QString::number(all.size()),
                       QString::number(all.size() - unused.size())));
    for (const QString& name : unused) {
        PMLOG_DEBUG(QStringLiteral("Removing unused card image: %1").arg(name));
        lwRemoveFileWrapperWithName(*files, name);
    }
}

std::optional<QUrl> LWCBinaryDocumentPersistence::fileURLforSharingAttachmentWithFileName(
    const std::optional<QString>& fileName, const QUrl& documentURL)
{
    if (!isUsableAttachmentName(fileName))
        return std::nullopt;
    QString base = documentURL.toLocalFile();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return QUrl::fromLocalFile(base + _cardImagesFolderSubpath() + QLatin1Char('/') + *fileName);
}
