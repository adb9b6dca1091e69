// Fuzz target: tagged binary records read with the deck document's schemas.
//
// The first byte picks the reader, the rest is its input:
//   0  card records (LWCCardsDocumentSchema), a delimited stream
//   1  the deck's metadata record (LWDeckMetadataSchema)
//   2  the document settings record (LWCUserDocumentSettingsSchema)
//   3  a whole "All cards.lwick" (metadata, settings, snappy-compressed cards) read from a package
//      tree in memory, as a deck file's contents are
// Property: whatever decodes encodes again, and decoding that encoding and encoding once more gives
// the same bytes (decode -> encode -> decode is stable). Card records read in two runs from the places
// counting finds read as in one piece, and so does a card section decoded first run first.

#include "FileWrapper.h"
#include "LWCBinaryDocumentPersistence.h"
#include "LWCCardsDocumentSchema.h"
#include "LWCUserDocumentSettingsSchema.h"
#include "LWDeckMetadataSchema.h"
#include "LWFuzzSupport.h"

#include <QByteArray>

namespace {

// Encodes a decoded value and checks that the encoding reads back to an encoding of the same bytes.
void checkRoundTrip(const RVDocumentSchema& schema, const rv::Value& decoded)
{
    const std::optional<QByteArray> encoded = schema.serialize(decoded);
    LW_FUZZ_CHECK(encoded.has_value());
    const std::optional<rv::Value> again = schema.parse(encoded);
    LW_FUZZ_CHECK(again.has_value());
    LW_FUZZ_CHECK(schema.serialize(*again) == encoded);
}

// Big card sections are read in runs on several threads, from the places counting finds: runs that
// all read must give what reading the stream in one piece gives.
void checkReadingInRuns(const RVDocumentSchema& schema, const QByteArray& data, const std::optional<rv::Array>& records)
{
    const std::optional<std::vector<quint64>> starts = schema.delimitedRecordStarts(data);
    if (!starts)
        return;
    const size_t half = starts->size() / 2;
    const quint64 middle = half < starts->size() ? (*starts)[half] : quint64(data.size());
    std::optional<rv::Array> runs = schema.parseRecordsAt(data, *starts, 0, half, middle);
    const std::optional<rv::Array> second = schema.parseRecordsAt(data, *starts, half, starts->size(), data.size());
    if (!runs || !second)
        return;
    runs->insert(runs->end(), second->begin(), second->end());
    LW_FUZZ_CHECK(records.has_value() && records->size() == runs->size());
    LW_FUZZ_CHECK(schema.serializeDelimited(*runs) == schema.serializeDelimited(*records));
}

void readCardRecords(const QByteArray& data)
{
    static const LWCCardsDocumentSchema schema;
    const std::optional<rv::Array> records = schema.parseDelimited(data);
    checkReadingInRuns(schema, data, records);
    if (!records)
        return;
    const std::optional<QByteArray> encoded = schema.serializeDelimited(*records);
    LW_FUZZ_CHECK(encoded.has_value());
    const std::optional<rv::Array> again = schema.parseDelimited(encoded);
    LW_FUZZ_CHECK(again.has_value() && again->size() == records->size());
    LW_FUZZ_CHECK(schema.serializeDelimited(*again) == encoded);
}

void readMetadataRecord(const QByteArray& data)
{
    static const LWDeckMetadataSchema schema;
    if (const std::optional<rv::Value> decoded = schema.parse(data))
        checkRoundTrip(schema, *decoded);
}

void readSettingsRecord(const QByteArray& data)
{
    static const LWCUserDocumentSettingsSchema schema;
    quint64 cursor = 0;
    const std::shared_ptr<LWCUserDocumentSettings> settings = schema.parseSettingsAsNextObjectIn(data, cursor);
    if (!settings)
        return;
    LW_FUZZ_CHECK(cursor <= quint64(data.size()));
    const std::optional<QByteArray> encoded = schema.serializeUserDocumentSettings(*settings);
    LW_FUZZ_CHECK(encoded.has_value());
    quint64 againCursor = 0;
    const std::shared_ptr<LWCUserDocumentSettings> again = schema.parseSettingsAsNextObjectIn(encoded, againCursor);
    LW_FUZZ_CHECK(again && againCursor == quint64(encoded->size()));
    LW_FUZZ_CHECK(schema.serializeUserDocumentSettings(*again) == encoded);
}

// A version 1 package holding the bytes as its "All cards.lwick".
std::shared_ptr<FileWrapper> packageWithAllCards(const QByteArray& allCards)
{
    auto data = FileWrapper::initDirectoryWithFileWrappers(
        { { LWCBinaryDocumentPersistence::kVersionFileName, FileWrapper::initRegularFileWithContents("1") } });
    return FileWrapper::initDirectoryWithFileWrappers({
        { LWCBinaryDocumentPersistence::kDataFolderName, data },
        { LWCBinaryDocumentPersistence::kAllCardsFileName, FileWrapper::initRegularFileWithContents(allCards) },
    });
}

// The "All cards.lwick" bytes that a fresh package writes for the deck and settings.
std::optional<QByteArray> writtenAllCards(
    const std::shared_ptr<LWDeck>& deck, const std::shared_ptr<LWCUserDocumentSettings>& settings)
{
    LWCBinaryDocumentPersistence persistence;
    const std::shared_ptr<FileWrapper> tree = persistence.updateFileWrapperForDeck(deck, settings.get());
    if (!tree)
        return std::nullopt;
    const std::shared_ptr<FileWrapper> entry
        = tree->fileWrappers().value(LWCBinaryDocumentPersistence::kAllCardsFileName);
    return entry ? entry->regularFileContents() : std::nullopt;
}

// A document's open reads the deck without its cards and decodes the card section after, a first run
// of cards before the rest: together they must be the cards of the read in one piece, or fail alike.
void checkReadingInTwoSteps(const QByteArray& data, const std::shared_ptr<LWDeck>& whole)
{
    LWCBinaryDocumentPersistence persistence;
    LWCBinaryDocumentPersistence::CardSection section;
    const std::shared_ptr<LWDeck> deck
        = persistence.readDeckWithoutCardsFromFileWrapper(packageWithAllCards(data), nullptr, &section);
    if (!deck) {
        LW_FUZZ_CHECK(!whole);
        return;
    }
    LWCardList cards;
    std::optional<LWCardList> rest
        = persistence.decodeCardSection(section, 2, [&cards](LWCardList firstRun) { cards = std::move(firstRun); });
    LW_FUZZ_CHECK(rest.has_value() == (whole != nullptr));
    if (!rest)
        return;
    cards += *rest;
    static const LWCCardsDocumentSchema schema;
    rv::Array read, expected;
    for (const auto& card : cards)
        read.emplace_back(rv::ObjectPtr(card));
    for (const auto& card : whole->cards())
        expected.emplace_back(rv::ObjectPtr(card));
    LW_FUZZ_CHECK(schema.serializeDelimited(read) == schema.serializeDelimited(expected));
}

void readAllCards(const QByteArray& data)
{
    std::shared_ptr<LWCUserDocumentSettings> settings;
    std::shared_ptr<LWDeck> deck;
    {
        LWCBinaryDocumentPersistence persistence;
        deck = persistence.readFromFileWrapper(packageWithAllCards(data), &settings);
        checkReadingInTwoSteps(data, deck);
        // The metadata alone, as previews read it, must agree on whether there is a deck at all.
        LWCBinaryDocumentPersistence preview;
        const bool hasMetadata = preview.readDeckMetadataFromFileWrapper(packageWithAllCards(data)) != nullptr;
        LW_FUZZ_CHECK(!deck || hasMetadata);
    }
    if (!deck)
        return;
    LW_FUZZ_CHECK(settings != nullptr);
    const std::optional<QByteArray> written = writtenAllCards(deck, settings);
    LW_FUZZ_CHECK(written.has_value());

    std::shared_ptr<LWCUserDocumentSettings> againSettings;
    LWCBinaryDocumentPersistence persistence;
    const std::shared_ptr<LWDeck> again
        = persistence.readFromFileWrapper(packageWithAllCards(*written), &againSettings);
    LW_FUZZ_CHECK(again && againSettings);
    LW_FUZZ_CHECK(writtenAllCards(again, againSettings) == written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Decks render their cover icon when its name is set.
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray data(reinterpret_cast<const char*>(bytes) + 1, qsizetype(size - 1));
    switch (bytes[0] % 4) {
    case 0:
        readCardRecords(data);
        break;
    case 1:
        readMetadataRecord(data);
        break;
    case 2:
        readSettingsRecord(data);
        break;
    default:
        readAllCards(data);
        break;
    }
    return 0;
}
