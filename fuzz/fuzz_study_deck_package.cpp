// Fuzz target: the study-deck package of the second version (LWCDeckDocumentPersistence), read from
// an in-memory package tree.
//
// The input is split at NUL bytes into the contents of, in order: "version", "title", "toc.json",
// "cards/a.card", "cards/b.topic", "stats/a.stats", "languages.json", "cover.json"; missing parts
// are missing entries. Properties: a package that reads names no card twice, keeps no card more than
// kLWLegacyMaximumRatingsPerCard ratings, and writes a package that reads back to the same cards
// (kind and texts in order) and title. scripts/fuzz.sh runs it with a lower -malloc_limit_mb.

#include "LWCDeckDocumentPersistence.h"
#include "LWFuzzSupport.h"
#include "LWLegacyJSON.h"
#include "LWStudyCard.h"
#include "LWTopicCard.h"

#include <QList>
#include <QSet>

namespace {

const char* const kEntries[] = { "version", "title", "toc.json", "cards/a.card", "cards/b.topic", "stats/a.stats",
    "languages.json", "cover.json" };

std::shared_ptr<FileWrapper> folderNamed(FileWrapper& root, const QString& name)
{
    if (auto existing = root.fileWrappers().value(name))
        return existing;
    auto folder = FileWrapper::initDirectoryWithFileWrappers();
    folder->setPreferredFilename(name);
    root.addFileWrapper(folder);
    return folder;
}

QStringList describe(const LWCardList& cards)
{
    QStringList lines;
    LWDeck::traverseAllCards(cards, [&](const std::shared_ptr<LWCard>& card, bool isTopic, bool&) {
        if (isTopic)
            lines << QStringLiteral("t:") + static_cast<const LWTopicCard&>(*card).title().value_or(QString());
        else
            lines << QStringLiteral("s:") + static_cast<const LWStudyCard&>(*card).top().value_or(QString()) + QLatin1Char('|')
                    + static_cast<const LWStudyCard&>(*card).bottom().value_or(QString());
    });
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QList<QByteArray> parts = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes), qsizetype(size)).split('\0');
    auto root = FileWrapper::initDirectoryWithFileWrappers();
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(kEntries)); ++i) {
        const QString path = QString::fromLatin1(kEntries[i]);
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        FileWrapper& folder = slash < 0 ? *root : *folderNamed(*root, path.left(slash));
        folder.addRegularFileWithContents(QByteArray(parts[i].constData(), parts[i].size()), path.mid(slash + 1));
    }

    LWCDeckDocumentPersistence reader;
    const std::shared_ptr<LWDeck> deck = reader.readFromFileWrapper(root, QStringLiteral("deck"));
    if (!deck)
        return 0;
    const QStringList cards = describe(deck->cards());
    LW_FUZZ_CHECK(cards.size() <= LWCDeckDocumentPersistence::kMaximumTableOfContentsEntries);
    QSet<QString> identifiers;
    LWDeck::traverseAllCards(deck->cards(), [&](const std::shared_ptr<LWCard>& card, bool isTopic, bool&) {
        const QString identifier = card->legacyIdentifier().value_or(QString());
        LW_FUZZ_CHECK(!identifiers.contains(identifier));
        identifiers.insert(identifier);
        if (!isTopic) {
            const auto& study = static_cast<const LWStudyCard&>(*card);
            LW_FUZZ_CHECK(study.studyStats()->pastResults().size() <= kLWLegacyMaximumRatingsPerCard);
            LW_FUZZ_CHECK(study.reverseStudyStats()->pastResults().size() <= kLWLegacyMaximumRatingsPerCard);
        }
    });

    LWCDeckDocumentPersistence writer;
    const std::shared_ptr<FileWrapper> written = writer.updateFileWrapperForDeck(*deck);
    LW_FUZZ_CHECK(written != nullptr);
    LWCDeckDocumentPersistence again;
    const std::shared_ptr<LWDeck> reread = again.readFromFileWrapper(written, QStringLiteral("deck"));
    LW_FUZZ_CHECK(reread != nullptr);
    LW_FUZZ_CHECK(describe(reread->cards()) == cards);
    LW_FUZZ_CHECK(reread->legacyTitle().value_or(QString()) == deck->legacyTitle().value_or(QString()));
    LW_FUZZ_CHECK(reread->studyCardsCount() == deck->studyCardsCount());
    return 0;
}
