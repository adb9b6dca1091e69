#pragma once
// Finding the decks of an earlier version in a folder the user chose (File ▸ Import Old Deck
// Library…): someone moving from another computer copies the old application-data folder and points
// the upgrades at it. The chosen folder may be that data folder itself, or the "DeckLibrary_v1" or
// "decks" folder inside it. Pure file checks; any thread.

#include <QString>
#include <optional>

struct LWOldDeckLibraryLocation {
    QString applicationDataPath; // holds the libraries, the backups go there too
    QString decksPath; // the study decks of the second version ("decks")
    bool hasVersionOneLibrary = false; // "DeckLibrary_v1" is there
    bool hasStudyDecks = false; // "decks" is there
};

// Where the old decks in or around `chosenFolder` are; nothing when there are none.
std::optional<LWOldDeckLibraryLocation> LWLocateOldDeckLibrary(const QString& chosenFolder);
