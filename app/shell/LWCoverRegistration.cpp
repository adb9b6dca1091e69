/*
 * Connects the cover tools to the card editor and the debug menu through callbacks: nothing here
 * opens a panel or touches a view until the receiver of a callback runs it.
 */
#include "LWCoverRegistration.h"

#include "LWCardEditorRegistration.h"
#include "LWCoverProducerPanels.h"
#include "LWCoverStyleSheet.h"
#include "LWDebugMenuDelegate.h"
#include "LWTableOfContentsViewController.h"
#include "LWThumbnailCoverIconProducer.h"

#include <QCoreApplication>

void LWRegisterCardEditorWithCover(LWDeckViewRegistry& registry)
{
    // The callback captures nothing, so it may outlive this call.
    LWRegisterCardEditor(
        registry, [](LWTableOfContentsViewController& view) { LWCoverStyleSheet::installOpeningButton(view); });
}

QList<LWDeveloperCommand> LWCoverDeveloperCommands()
{
    // Titles in the debug menu's own translation context.
    const auto title = [](const char* text) { return QCoreApplication::translate("LWDebugMenuDelegate", text); };
    // The shared icon producer is fetched when its command runs, not when this list is built.
    return {
        { title("Produce Shadow Icons…"), [](QWidget* window) { LWCoverProducerPanels::produceIcons(window); } },
        { title("Produce Cover Stylesheet…"),
            [](QWidget* window) { LWCoverProducerPanels::produceCoverStylesheet(window); } },
        { title("Export Thumbnail Cover Images…"),
            [](QWidget* window) { LWThumbnailCoverIconProducer::sharedInstance().exportThumbnailCoverImages(window); } },
    };
}
