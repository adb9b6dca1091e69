/*
 * Works out the data folder from whichever folder the user picked, then checks which old libraries
 * it holds.
 */
#include "LWOldDeckLibraryImport.h"

#include "LWDeckStoreV1.h"

#include <QDir>
#include <QFileInfo>

std::optional<LWOldDeckLibraryLocation> LWLocateOldDeckLibrary(const QString& chosenFolder)
{
    QFileInfo chosen(QDir::cleanPath(chosenFolder));
    if (!chosen.isDir())
        return std::nullopt;
    QString base = chosen.absoluteFilePath();
    // Picking "/old/decks" or the first version's store inside "/old" moves the base up to "/old";
    // with other folders the base stays as chosen.
    if (chosen.fileName() == QLatin1String("decks")
        || base == LWDeckStoreV1::storePathForParentPath(chosen.absolutePath()))
        base = chosen.absolutePath();
    LWOldDeckLibraryLocation location;
    location.applicationDataPath = base;
    location.decksPath = base + QStringLiteral("/decks");
    location.hasVersionOneLibrary = LWDeckStoreV1::openExistingDeckStoreInDirectory(base) != nullptr;
    location.hasStudyDecks = QFileInfo(location.decksPath).isDir();
    if (!location.hasVersionOneLibrary && !location.hasStudyDecks)
        return std::nullopt;
    return location;
}
