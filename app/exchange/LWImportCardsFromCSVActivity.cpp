/*
 * Leads a delimited-text import through two sheets: a file panel, then an import sheet whose rows
 * become study cards added to the deck window. Every step is asynchronous, so each callback first
 * checks that the activity still exists and then that the window does. Completion is passed along
 * the chain and called where the chain ends, whether by cancelling, a closed window or a finished
 * import.
 */
#include "LWImportCardsFromCSVActivity.h"

#include "ImportCsvSheetController.h"
#include "LWExchangePanels.h"
#include "LWDeckWindowServices.h"
#include "LWMainBundleStrings.h"
#include "LWStudyCard.h"
#include "PMLogger.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>


LWImportCardsFromCSVActivity::LWImportCardsFromCSVActivity() = default;

LWImportCardsFromCSVActivity::~LWImportCardsFromCSVActivity() = default;

// Keeps the order of the rows and makes one card for each; no rows give an empty list, which the
// caller handles separately.
LWCardList LWImportCardsFromCSVActivity::studyCardsForSides(const QList<ImportedCardSides>& sides)
{
    LWCardList cards;
    cards.reserve(sides.size());
    for (const auto& [question, answer] : sides)
        cards.append(LWStudyCard::studyCardWithTop(question, answer, -1));
    return cards;
}

void LWImportCardsFromCSVActivity::performActivityFor(
    LWDeckWindowServices* windowController, std::function<void()> completion)
{
    _presentOpenFilePanelWithWindowController(windowController, std::move(completion));
}

void LWImportCardsFromCSVActivity::_presentOpenFilePanelWithWindowController(
    LWDeckWindowServices* windowController, std::function<void()> completion)
{
    LWDeckWindowServicesPointer controller(windowController);
    std::weak_ptr<bool> alive = m_alive;
    auto chosen = [this, alive, controller, completion](std::optional<QString> path) {
        // Must come before any use of this, which is captured as a plain pointer and does not keep
        // the activity alive.
        if (alive.expired())
            return;
        // A cancelled panel and a vanished window end the same way, with nothing imported.
        if (!path || !controller) {
            completion();
            return;
        }
        // The panel is still on its way out: the sheet follows in a later turn.
        QTimer::singleShot(0, [this, alive, controller, completion, path = *path] {
            // Both checks are repeated because the activity or the window can disappear before the
            // timer fires.
            if (alive.expired())
                return;
            if (!controller) {
                completion();
                return;
            }
            _importCardsFromCSVorTSVFile(path, controller, completion);
        });
    };
    QWidget* window = windowController ? windowController->deckWindow() : nullptr;
    LWExchangePanels::shared().chooseFileToOpen(window,
        LWMainBundleLocalizedString(QStringLiteral("ImportDialogPrompt")),
        { QStringLiteral("csv"), QStringLiteral("tsv"), QStringLiteral("txt") }, std::move(chosen));
}

// Needs a non-null windowController, since its deck window is read without a check; the caller has
// just tested it.
void LWImportCardsFromCSVActivity::_importCardsFromCSVorTSVFile(
    const QString& path, LWDeckWindowServices* windowController, std::function<void()> completion)
{
    m_importSheetController = std::make_unique<ImportCsvSheetController>(path);
    LWDeckWindowServicesPointer controller(windowController);
    std::weak_ptr<bool> alive = m_alive;
    // The sheet controller is also the connection's context, so destroying it drops this callback
    // too.
    QObject::connect(m_importSheetController.get(), &ImportCsvSheetController::sheetEnded,
        m_importSheetController.get(), [this, alive, controller, completion](int returnCode) {
            if (alive.expired())
                return;
            // Only return code 1 imports; any other code goes straight to the clean-up and
            // completion.
            if (returnCode == 1 && controller) {
                const LWCardList cards = studyCardsForSides(m_importSheetController->getCardsToImport());
                // With no cards, addExternalCards is not called, and the window just switches to
                // the editor.
                if (cards.isEmpty()) {
                    controller->switchToEditor();
                } else {
                    controller->addExternalCards(
                        cards, {}, LWMainBundleLocalizedString(QStringLiteral("UndoActionImportingCards")));
                }
                PMLOG_DEBUG(QStringLiteral("Imported %1 cards from csv/tsv.").arg(cards.size()));
            }
            // Released later: this runs inside the sheet's own signal.
            m_importSheetController.release()->deleteLater();
            // Comes last because the activity's holder may let go of it in here; no member may be
            // touched afterwards.
            completion();
        });
    QDialog* sheet = m_importSheetController->window();
    QWidget* window = windowController->deckWindow();
    // The Dialog flag keeps the sheet a window of its own; setParent without flags would embed it
    // as a child widget. Modality is set before opening because Qt ignores a change on a visible
    // window.
    sheet->setParent(window, Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}
