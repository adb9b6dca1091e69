// lw_make_sample_deck: writes the deck file that the program carries as its sample deck, from a
// readable source of cards, at build time.
//
// Usage: lw_make_sample_deck <source.json> <output.flashcards>
// The source is one JSON object: "coverStyle" in the cover style's JSON form and "cards" in the card
// JSON form (topic cards with their children, study cards without statistics).

#include "LWCardJSONSerialization.h"
#include "LWCoverStyle.h"
#include "LWDeck.h"
#include "LWFlashcardsDocument.h"
#include "LWZipBackedBinaryDocumentPersistence.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace {

class UnblockingDelegate final : public LWZipBackedBinaryDocumentPersistenceDelegate {
public:
    void isReadyToUnblockUserInteractionNow() override { }
};

int fail(const QString& message)
{
    std::fprintf(stderr, "lw_make_sample_deck: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The save passes through an unpacked copy in the user's cache folder: keep it out of the
    // builder's home. Icons are rendered, which needs a GUI application but no display.
    QTemporaryDir cache;
    if (!cache.isValid())
        return fail(QStringLiteral("no temporary folder"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: lw_make_sample_deck <source.json> <output.flashcards>"));

    QFile source(QFile::decodeName(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1").arg(source.fileName()));
    QJsonParseError parseError;
    const QJsonDocument json = QJsonDocument::fromJson(source.readAll(), &parseError);
    if (!json.isObject())
        return fail(QStringLiteral("%1 is no JSON object: %2").arg(source.fileName(), parseError.errorString()));
    const QJsonObject root = json.object();

    auto deck = std::make_shared<LWDeck>();
    deck->setCoverStyle(LWCoverStyle::coverStyleForJSONDictionary(root.value(QStringLiteral("coverStyle"))));
    deck->setCards(LWCardJSONSerialization::_cardsArrayFromPrimitiveArray(root.value(QStringLiteral("cards"))));
    if (deck->cards().isEmpty())
        return fail(QStringLiteral("%1 holds no cards").arg(source.fileName()));
    deck->finishInitialization();

    const QString output = QFile::decodeName(argv[2]);
    UnblockingDelegate delegate;
    LWZipBackedBinaryDocumentPersistence storage;
    LWCUserDocumentSettings settings;
    Error error;
    const bool ok = storage.writeDeck(deck, &settings, QUrl::fromLocalFile(output),
        LWFlashcardsDocument::flashcardsDocumentUTI(), std::nullopt, &delegate, &error);
    storage.closeAndRemoveCachedFile();
    if (!ok)
        return fail(QStringLiteral("cannot write %1: %2").arg(output, error.toString()));
    return 0;
}
