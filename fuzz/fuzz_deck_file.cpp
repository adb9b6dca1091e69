// Fuzz target: whole deck files (.flashcards), opened through the deck document's reading path.
//
// The input is written to a deck file in the process's scratch folder and opened as the program opens
// decks (LWFlashcardsDocument: the zip archive, the package version, "All cards.lwick" with its
// records and card section), then read again for a preview (metadata only) and asked for its cover
// picture, which reads an attachment entry.
// Properties: opening always succeeds and, once every card is decoded, ends either with a deck or in
// the error state; a full read with a deck means the preview finds the deck too.

#include "LWFlashcardsDocument.h"
#include "LWFuzzSupport.h"
#include "UserDefaults.h"

#include <QDir>

namespace {

QString deckPath()
{
    return QDir(lwFuzzScratchFolder()).filePath(QStringLiteral("Fuzzed.flashcards"));
}

UserDefaults& fuzzDefaults()
{
    static UserDefaults defaults(QDir(lwFuzzScratchFolder()).filePath(QStringLiteral("defaults.json")));
    return defaults;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QString path = deckPath();
    LW_FUZZ_CHECK(lwFuzzWriteFile(path, bytes, size));
    const QString type = LWFlashcardsDocument::flashcardsDocumentUTI();

    bool hasDeck = false;
    {
        LWFlashcardsDocument document;
        document.setUserDefaults(&fuzzDefaults());
        Error error;
        LW_FUZZ_CHECK(document.initWithContentsOfURL(path, type, &error));
        // The whole open: the cards are decoded after the open returns, and a damaged card section
        // puts the document in the error state only then.
        const bool read = document.deck() != nullptr;
        hasDeck = !document.isErrorState();
        LW_FUZZ_CHECK(hasDeck == read);
        if (hasDeck) {
            const std::shared_ptr<LWCoverStyle> cover = document.coverStyle();
            if (cover && cover->customImageName())
                (void)document.dataForAttachmentWithName(*cover->customImageName());
        }
    }
    {
        LWFlashcardsDocument preview;
        preview.setUserDefaults(&fuzzDefaults());
        const bool hasMetadata = preview.readDeckMetadataFromURL(path, type);
        LW_FUZZ_CHECK(!hasDeck || hasMetadata);
    }
    return 0;
}
