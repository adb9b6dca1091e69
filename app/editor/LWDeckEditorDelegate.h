#pragma once
// LWDeckEditorDelegate: what the deck tree controller asks of its owner, the editor view, and what
// it tells it. The tree controller holds the delegate by a plain pointer and never deletes it; the
// owner outlives the controller or clears the pointer first. Main thread only.

#include <QMap>
#include <QString>
#include <QStringList>

class LWFlashcardsDocument;
class LWSpeechSupport;

class LWDeckEditorDelegate {
public:
    virtual ~LWDeckEditorDelegate() = default;

    // The page asked to give the keyboard back to the outline.
    virtual void focusTableOfContents() = 0;
    // Inserted content names images that must still be fetched: pending image identifier -> URL text.
    virtual void downloadRemoteImagesInBackgroundAndUpdateDeck(const QMap<QString, QString>& pendingImageURLs) = 0;
    // The file names of the images the page shows, in page order.
    virtual void didFinishImageInventoryWithImageFileNames(const QStringList& imageFileNames) = 0;
    // Whether an attachment of that file name belongs to the open deck.
    virtual bool isImagePartOfDeck(const QString& imageFileName) = 0;
    // The page found a broken list on the study card with this sequence number.
    virtual void handleInvalidListOnCard(qint64 sequenceNumber, const QString& top) = 0;
    // The zoom factor (1.0 = 100 %) at which card HTML is built.
    virtual double zoomLevel() = 0;
    // The speech of the editor's context menu, following the deck's languages; null without a deck.
    virtual LWSpeechSupport* speechSupport() { return nullptr; }
    // The user chose the language item of an editor's context menu; true for the question side.
    virtual void chooseLanguageForCardEditor(bool topEditor) = 0;
    // The formatting state under the cursor as a bit mask; 0 when no editor has the focus.
    virtual void updateTextFormattingWithStyles(quint64 styles) = 0;
    // The open document (cover style, undo, attachments, activities); may be null.
    virtual LWFlashcardsDocument* currentFlashcardsDocument() = 0;
    virtual void didStartEditingCard() = 0;
    virtual void didStartEditingCover() = 0;
};
