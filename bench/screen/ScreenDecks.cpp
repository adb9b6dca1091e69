// lernwick-screen-decks FOLDER COUNT...: writes the decks the screen benchmark opens, one
// "deck-<count>.flashcards" of dictionary-like study cards per count, and prints their paths.

#include "../BenchSupport.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

// Handles one count at a time, checking it, writing the deck and printing its path, so a bad count
// returns 2 and a failed write 1 after the decks before it are already on disk.
int main(int argc, char** argv)
{
    // Qt picks its platform when the application object is made, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s FOLDER COUNT...\n", argv[0]);
        return 2;
    }
    // Keeps the settings in a temporary folder that is removed on return.
    QTemporaryDir settings;
    UserDefaults defaults(QDir(settings.path()).filePath(QStringLiteral("defaults.json")));
    for (qsizetype i = 2; i < arguments.size(); ++i) {
        bool isNumber = false;
        const int count = arguments[i].toInt(&isNumber);
        if (!isNumber || count < 1) {
            std::fprintf(stderr, "not a card count: %s\n", qPrintable(arguments[i]));
            return 2;
        }
        const QString path = benchWriteDictionaryDeck(arguments[1], count, defaults);
        if (path.isEmpty()) {
            std::fprintf(stderr, "could not write the deck of %d cards\n", count);
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
