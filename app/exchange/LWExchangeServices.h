#pragma once
// LWExchangeServices: the activities and print jobs that the deck window's commands start but that are
// built in other parts of the exchange layer (the web imports, the upload, printing and PDF). Each is a
// single function, empty until that part registers it at start-up; the deck window disables a command
// whose function is missing, so no command pretends to work.
//
// Main thread only: register before deck windows are made; the functions run on the main thread.

#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class LWDocumentModalActivity;
class LWFlashcardsDocument;
class QWidget;

struct LWExchangeServices {
    // The Cram (true) or Quizlet (false) import.
    std::function<std::shared_ptr<LWDocumentModalActivity>(bool importFromCram)> makeCramOrQuizletImportActivity;
    // The shared-deck import: with a short identifier it starts without asking for a link.
    std::function<std::shared_ptr<LWDocumentModalActivity>(const std::optional<QString>& sharedDeckShortId)>
        makeSharedDeckImportActivity;
    // The upload with the names of the images the deck's cards use.
    std::function<std::shared_ptr<LWDocumentModalActivity>(const QSet<QString>& cardImageNames)> makeUploadActivity;
    // Prints the document's deck with the print dialog on `window`; `completion` runs once at the end.
    std::function<void(LWFlashcardsDocument* document, QWidget* window, std::function<void(bool)> completion)>
        printDeck;
    // Writes the deck as PDF cards with a cover page (lectureNotes false) or as lecture notes to `path`,
    // with the cover image when given; `completion` runs once at the end.
    std::function<void(LWFlashcardsDocument* document, bool lectureNotes, const QString& path,
        const std::optional<QString>& coverImagePath, std::function<void(bool)> completion)>
        saveDeckAsPDF;

    static LWExchangeServices& shared();
};
