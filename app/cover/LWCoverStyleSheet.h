#pragma once
// LWCoverStyleSheet: the cover editor, a sheet over a deck window: a live preview of the cover, the
// colour control, two rows of icons, a button to choose a picture of one's own and "Done". Each
// click changes the deck's cover at once (the card page behind follows), as one undoable step;
// Undo and Redo work inside the sheet as well. The sheet runs as one of the document's activities
// (DocumentSheet), so the document saves its changes once the sheet is done.
//
// The controls are driven by an LWCoverStyleBehavior that the sheet attaches to the editor view (the
// LWCoverStyleHost) while it is open and detaches when it ends (the view stops it when its window
// closes first).
//
// Main thread only.

#include <QDialog>

class LWCoverPreviewView;
class LWCoverSegmentedControl;
class LWCoverStyleBehavior;
class LWCoverStyleHost;
class QPushButton;

class LWCoverStyleSheet : public QDialog {
    Q_OBJECT
public:
    // Icons per row of the icon controls.
    static constexpr int kIconsPerRow = 7;

    // Shows the sheet for the editor's document as an activity of that document; nothing without a
    // document. Answers the sheet (owned by its window, deleted when it ends), or null.
    static LWCoverStyleSheet* begin(LWCoverStyleHost& editor);

    // Puts the button that opens the sheet into the editor's cover sidebar page.
    static void installOpeningButton(LWCoverStyleHost& editor);

    LWCoverSegmentedControl* colorControl() const { return m_colorControl; }
    LWCoverSegmentedControl* firstIconsControl() const { return m_firstIconsControl; }
    LWCoverSegmentedControl* secondIconsControl() const { return m_secondIconsControl; }
    LWCoverPreviewView* previewView() const { return m_previewView; }
    QPushButton* chooseImageButton() const { return m_chooseImageButton; }

private:
    explicit LWCoverStyleSheet(QWidget* parent);
    void wire(LWCoverStyleBehavior& behavior) const;

    LWCoverPreviewView* m_previewView;
    LWCoverSegmentedControl* m_colorControl;
    LWCoverSegmentedControl* m_firstIconsControl;
    LWCoverSegmentedControl* m_secondIconsControl;
    QPushButton* m_chooseImageButton;
};
