// lernwick-extract FILE: the search attributes of a deck file as one JSON object on standard output,
// for indexers and scripts:
//   {"kMDItemTextContent": "...", "com_lernwick_cards": 5, "com_lernwick_unstudied_cards": 2,
//    "kMDItemKind": {"de": "karteikarten", "en": "flashcards"}, "readable": true}
// A damaged deck file is reported with empty text, counts of 0 and "readable": false. Exits 0 when
// the importer answered YES, 1 when it answered NO (no file) or a bound was reached, 2 for wrong
// arguments. It keeps its own time and memory bounds (kLWExtractLimits, stated by --help).

#include "FlashcardsDocumentSpotlightImporter.h"
#include "LWPluginCommandSupport.h"
#include "LWPluginRequests.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

int run(const QStringList& arguments);

} // namespace

int main(int argc, char** argv)
{
    // The model draws nothing here, but its cover styles load icons: no display is ever needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return LWRunBoundedCommand({ "lernwick-extract [--max-seconds N] [--max-memory-mb N] FILE",
                                    "Prints the search attributes of a deck file as one JSON object.", kLWExtractLimits },
        run);
}

namespace {

int run(const QStringList& arguments)
{
    const std::optional<QString> input
        = arguments.size() == 2 ? LWLocalPathFromArgument(arguments.at(1)) : std::nullopt;
    if (!input) {
        std::fprintf(stderr, "usage: lernwick-extract FILE\n");
        return 2;
    }
    const std::unique_ptr<LWPluginInterface> plugin
        = LWLoadPluginOrComplain(QStringLiteral("SpotlightImporter"), kMDImporterTypeID, kMDImporterInterfaceID);
    if (!plugin)
        return 1;
    LWAttributes attributes;
    const bool imported = plugin->table<MDImporterInterfaceStruct>()->ImporterImportData(
        plugin->interface(), &attributes, kLWDeckContentType, input->toUtf8().constData());
    if (!imported) {
        LWCommandComplain(QStringLiteral("cannot read %1").arg(*input));
        return 1;
    }
    QVariantMap values = attributes.values;
    const bool readable = values.take(QString::fromLatin1(kLWReadableAttribute)).toLongLong() == 1;
    QJsonObject json = QJsonObject::fromVariantMap(values);
    json.insert(QStringLiteral("readable"), readable);
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace
