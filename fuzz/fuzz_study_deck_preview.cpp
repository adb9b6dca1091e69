// Fuzz target: the preview sidecar of a study-deck package read back (LWCDeckDocumentPersistence's
// sidecar readers), from memory and from a file, and the recovery operations over card files.
//
// The whole input is the sidecar's JSON; it is also read as a card file's version history, and its
// NUL-separated pieces name the files of a "cards" folder whose table of contents is rebuilt.
// Properties: a sidecar that reads, written again from its preview, reads back to the same title and
// count; the file reader agrees with the memory reader; a rebuilt table of contents has one entry per
// safe name.

#include "LWCDeckDocumentPersistence.h"
#include "LWFuzzSupport.h"
#include "LWLegacyJSON.h"

#include <QFile>
#include <QJsonArray>
#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size));

    const std::shared_ptr<LWCDeckPreview> preview
        = LWCDeckDocumentPersistence::previewFromJSONData(input, QStringLiteral("deck"));
    if (preview) {
        const QByteArray again
            = lwCompactJSON(LWCDeckDocumentPersistence::_previewJSONDictionaryForDeckPreview(*preview));
        const std::shared_ptr<LWCDeckPreview> reread
            = LWCDeckDocumentPersistence::previewFromJSONData(again, QStringLiteral("deck"));
        LW_FUZZ_CHECK(reread != nullptr);
        LW_FUZZ_CHECK(reread->title() == preview->title());
        LW_FUZZ_CHECK(reread->studyCardsCount() == preview->studyCardsCount());
        if (std::isfinite(preview->studyProgress()))
            LW_FUZZ_CHECK(reread->studyProgress() == preview->studyProgress());
    }

    const QString path = lwFuzzScratchFolder() + QStringLiteral("/deck.studydeck.deckpreview");
    LW_FUZZ_CHECK(lwFuzzWriteFile(path, bytes, size));
    const std::shared_ptr<LWCDeckPreview> fromFile
        = LWCDeckDocumentPersistence::_loadPreviewFromURL(QUrl::fromLocalFile(path));
    LW_FUZZ_CHECK((fromFile != nullptr) == (preview != nullptr));
    if (fromFile)
        LW_FUZZ_CHECK(fromFile->identifier() == QStringLiteral("deck") && fromFile->title() == preview->title());
    QFile::remove(path);

    LWCDeckDocumentPersistence::_versionHistoryFromCardData(input);

    auto cards = FileWrapper::initDirectoryWithFileWrappers();
    qsizetype added = 0;
    for (const QByteArray& name : input.split('\0')) {
        const QString fileName = QString::fromUtf8(name);
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot < 0 ? fileName : fileName.left(dot);
        if (!cards->fileWrappers().contains(fileName) && cards->addRegularFileWithContents({}, fileName) == fileName
            && LWCDeckDocumentPersistence::isSafeCardIdentifier(stem))
            ++added;
    }
    LW_FUZZ_CHECK(LWCDeckDocumentPersistence::_rebuildTableOfContentsFromCardsFolderWrapper(*cards).size() == added);
    return 0;
}
