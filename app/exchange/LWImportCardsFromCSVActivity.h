#pragma once
// LWImportCardsFromCSVActivity: the delimited-text import of a deck window. An open panel (a sheet on
// the deck window) picks one .csv, .tsv or .txt file; the import sheet (ImportCsvSheetController)
// previews it; on Import every row becomes a study card, handed to the window controller's
// addExternalCards as one undoable change ("UndoActionImportingCards"), inserted after the selection.
// An empty preview inserts nothing (the window still shows the editor). The completion runs once: when
// the panel is cancelled, or when the sheet has ended.
//
// The open panel is LWExchangePanels' chooseFileToOpen. Main thread only.

#include "ImportedCard.h"
#include "LWCard.h"
#include "LWDocumentModalActivity.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ImportCsvSheetController;
class QWidget;

class LWImportCardsFromCSVActivity : public LWDocumentModalActivity {
public:
    LWImportCardsFromCSVActivity();
    ~LWImportCardsFromCSVActivity() override;

    void performActivityFor(
        LWDeckWindowServices* windowController, std::function<void()> completion) override;

    // A new study card (key -1: the insertion gives the key) for each [question, answer] pair.
    static LWCardList studyCardsForSides(const QList<ImportedCardSides>& sides);

    ImportCsvSheetController* importSheetController() const { return m_importSheetController.get(); }

private:
    void _presentOpenFilePanelWithWindowController(
        LWDeckWindowServices* windowController, std::function<void()> completion);
    void _importCardsFromCSVorTSVFile(
        const QString& path, LWDeckWindowServices* windowController, std::function<void()> completion);

    std::unique_ptr<ImportCsvSheetController> m_importSheetController;
    // Set while the activity lives, so late callbacks of a dropped activity do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
