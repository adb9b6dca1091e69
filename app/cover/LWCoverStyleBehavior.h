#pragma once
// LWCoverStyleBehavior: the object behind the cover editor's controls, attached to the card editor
// view (LWTableOfContentsViewController, known here as an LWCoverStyleHost) as its cover-style
// behaviour. It turns clicks on the colour control, on the two rows of icons and on "choose a
// picture" into changes of the document's cover style, and keeps the controls (and the live
// preview, when there is one) in step with every cover change of the document, undo and redo
// included.
//
// Every change copies the document's current style, changes the copy and hands it to the document's
// setCoverStyle, which registers the undo; the style in use is never changed in place. Colour and
// icon changes are named "Changing Cover" for the undo menu. The editor view itself sends each cover
// change to its card page, so this behaviour does not repeat that.
//
// Outlets (set by whoever builds the controls, before awakeFromNib): the colour control (one
// segment per colour pair of LWCoverStyle::allHexColors()), the first and the second row of icons
// (allIconNames() in order, the second row going on where the first ends) and, optionally, the
// preview. awakeFromNib logs each missing control; a missing control simply does nothing. The
// document observed is the host's document at awakeFromNib; observation ends when the view
// stops the behaviour (stopBehavior).
//
// Choosing a picture: the image-file chooser (a window-modal file dialog over the colour control's
// window by default; tests put in their own) answers a path or nothing. The behaviour is meant to
// live inside a sheet that already runs as one of the document's activities, so the file dialog is
// not queued as an activity of its own: it would wait for the sheet that opened it.
//
// Main thread only. Outlets are held weakly.

#include "LWViewControllerBehavior.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class LWCoverPreviewView;
class LWCoverSegmentedControl;
class LWCoverStyle;
class LWCoverStyleHost;
class LWFlashcardsDocument;

class LWCoverStyleBehavior : public QObject, public LWViewControllerBehavior {
    Q_OBJECT
public:
    // Pictures are scaled to this width: the width of a cover card.
    static constexpr qint64 kCoverImageMaxWidth = 455;

    // Shows a way to pick an image file over `parent` and calls `chosen` once with its path, or
    // with nothing when the user cancelled.
    using ImageFileChooser
        = std::function<void(QWidget* parent, std::function<void(const std::optional<QString>& path)> chosen)>;

    explicit LWCoverStyleBehavior(QObject* parent = nullptr);
    ~LWCoverStyleBehavior() override;

    LWCoverSegmentedControl* coverColorSegmentedControl() const { return m_coverColorSegmentedControl; }
    void setCoverColorSegmentedControl(LWCoverSegmentedControl* control) { m_coverColorSegmentedControl = control; }
    LWCoverSegmentedControl* firstIconsSegmentedControl() const { return m_firstIconsSegmentedControl; }
    void setFirstIconsSegmentedControl(LWCoverSegmentedControl* control) { m_firstIconsSegmentedControl = control; }
    LWCoverSegmentedControl* secondIconsSegmentedControl() const { return m_secondIconsSegmentedControl; }
    void setSecondIconsSegmentedControl(LWCoverSegmentedControl* control) { m_secondIconsSegmentedControl = control; }
    LWCoverPreviewView* coverPreviewView() const { return m_coverPreviewView; }
    void setCoverPreviewView(LWCoverPreviewView* view) { m_coverPreviewView = view; }
    void setImageFileChooser(ImageFileChooser chooser) { m_imageFileChooser = std::move(chooser); }

    // The extended view as the card editor, the cover's host (null when it is none or gone).
    LWCoverStyleHost* tableOfContentsViewController() const;

    // Logs missing controls, connects their clicks, shows the current style and starts observing.
    void awakeFromNib() override;

    // --- Actions (sender: the control that was clicked)

    // The pair at the sender's selected segment becomes the cover's colours; icon and picture stay.
    void coverColorChanged(QObject* sender);
    // The icon at the sender's selected segment (the second row counting on from the first) becomes
    // the cover's icon, and the cover's own picture is dropped.
    void coverIconChanged(QObject* sender);
    // Asks for an image file; a chosen one goes to _userCoverImageAtURL.
    void chooseCoverImage(QObject* sender = nullptr);

    // Stores the picture at `path` in the deck (scaled to the cover's width when its type is known)
    // and makes it the cover's picture; an unreadable or undecodable file shows an alert and changes
    // nothing.
    void _userCoverImageAtURL(const QString& path);
    // Selects the colour segment of the style's start colour (the selection stays when the colour is
    // not in the table) and the icon segment of its icon, unless the style has a picture of its own.
    void _updateControlsWithCoverStyle(const LWCoverStyle* coverStyle);

protected:
    void removeKeyValueObservers() override;

private:
    LWFlashcardsDocument* document() const;
    void setCoverStyleCopy(const std::function<void(LWCoverStyle&)>& change, bool nameUndoAction);
    void coverStyleDidChange();
    void presentErrorInsertingImage();

    QPointer<LWCoverSegmentedControl> m_coverColorSegmentedControl;
    QPointer<LWCoverSegmentedControl> m_firstIconsSegmentedControl;
    QPointer<LWCoverSegmentedControl> m_secondIconsSegmentedControl;
    QPointer<LWCoverPreviewView> m_coverPreviewView;
    QPointer<LWFlashcardsDocument> m_observedDocument;
    QList<QMetaObject::Connection> m_connections;
    ImageFileChooser m_imageFileChooser;
};
