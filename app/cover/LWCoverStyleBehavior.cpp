/*
 * Carries cover edits from the controls to the document and the result back to the controls. A
 * click runs coverColorChanged or coverIconChanged, and a chosen file runs _userCoverImageAtURL;
 * all three go through setCoverStyleCopy to the document. The document's coverStyleChanged signal
 * then brings coverStyleDidChange, which refreshes preview and controls, so the actions do not
 * update them directly. Once removeKeyValueObservers has cleared the observed document, the
 * actions return without effect.
 */
#include "LWCoverStyleBehavior.h"

#include "Alert.h"
#include "LWCUniqueId.h"
#include "LWCardImageSupport.h"
#include "LWCoverPreviewView.h"
#include "LWCoverSegmentedControl.h"
#include "LWCoverStyle.h"
#include "LWCoverStyleHost.h"
#include "LWFlashcardsDocument.h"
#include "LWImageContent.h"
#include "LWLocalizedStrings.h"
#include "PMArrayAdditions.h"
#include "PMLogger.h"
#include "PanelFolders.h"
#include "SystemLog.h"
#include "UndoManager.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

void openImageFileDialog(QWidget* parent, std::function<void(const std::optional<QString>&)> chosen)
{
    auto* dialog = new QFileDialog(parent);
    // The dialog outlives this function, because open() returns at once, so it has to delete
    // itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters(LWCardImageSupport::supportedImageTypes());
    PanelFolders::follow(dialog);
    // Called once: for the accepted file, or with nothing when the dialog ends any other way.
    auto answer = std::make_shared<std::function<void(const std::optional<QString>&)>>(std::move(chosen));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answer](int result) {
        const QStringList files = dialog->selectedFiles();
        // The stored function is emptied before it is called, so a repeated finished signal finds
        // nothing left to call.
        if (auto call = std::exchange(*answer, {}))
            call(
                result == QDialog::Accepted && !files.isEmpty() ? std::optional<QString>(files.first()) : std::nullopt);
    });
    dialog->open();
}

} // namespace

LWCoverStyleBehavior::LWCoverStyleBehavior(QObject* parent)
    : QObject(parent)
    , m_imageFileChooser(openImageFileDialog)
{
}

LWCoverStyleBehavior::~LWCoverStyleBehavior()
{
    // This has to happen here: by the time the base class destructor runs, a virtual call would no
    // longer reach this class's removeKeyValueObservers. After an earlier stop it does nothing
    // more, since the observers are removed only once.
    stopBehavior();
}

LWCoverStyleHost* LWCoverStyleBehavior::tableOfContentsViewController() const
{
    // dynamic_cast asks the view's actual class for the host interface; a null view stays null.
    return dynamic_cast<LWCoverStyleHost*>(extendedViewController());
}

LWFlashcardsDocument* LWCoverStyleBehavior::document() const
{
    // The QPointer reads as null once the document is destroyed, and removeKeyValueObservers
    // clears it too, so callers test the result each time.
    return m_observedDocument;
}

void LWCoverStyleBehavior::awakeFromNib()
{
    LWViewControllerBehavior::awakeFromNib();
    // The key paths serve only the warnings below. The preview is not listed because it may stay
    // unset without one.
    const std::pair<const char*, LWCoverSegmentedControl*> outlets[] = {
        { "self.firstIconsSegmentedControl", m_firstIconsSegmentedControl },
        { "self.secondIconsSegmentedControl", m_secondIconsSegmentedControl },
        { "self.coverColorSegmentedControl", m_coverColorSegmentedControl },
    };
    for (const auto& [keyPath, control] : outlets) {
        if (!control) {
            systemLogLine(
                QStringLiteral("Warning: Required outlet not set: %1 in %2.").arg(QLatin1String(keyPath), className()));
            continue;
        }
        // One handler serves all three controls and tells them apart by pointer. The connection is
        // kept so that removeKeyValueObservers can cut it while the control lives on.
        m_connections << connect(control, &LWCoverSegmentedControl::segmentClicked, this, [this, control] {
            if (control == m_coverColorSegmentedControl)
                coverColorChanged(control);
            else
                coverIconChanged(control);
        });
    }

    if (LWCoverStyleHost* editor = tableOfContentsViewController())
        m_observedDocument = editor->coverStyleDocument();
    if (m_observedDocument) {
        m_connections << connect(m_observedDocument, &LWFlashcardsDocument::coverStyleChanged, this,
            &LWCoverStyleBehavior::coverStyleDidChange);
        // The controls start out showing the cover as it is.
        coverStyleDidChange();
    }
}

void LWCoverStyleBehavior::removeKeyValueObservers()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    // Forgetting the connections and the document together leaves the behaviour inert: no signal
    // comes in and document() returns null.
    m_connections.clear();
    m_observedDocument = nullptr;
}

void LWCoverStyleBehavior::coverStyleDidChange()
{
    LWFlashcardsDocument* current = document();
    if (!current || !current->coverStyle())
        return;
    const std::shared_ptr<LWCoverStyle> style = current->coverStyle();
    if (m_coverPreviewView) {
        // The preview keeps this reader for later paints, possibly after the document is gone; the
        // weak pointer then makes it answer with nothing.
        QPointer<LWFlashcardsDocument> owner = current;
        m_coverPreviewView->setCoverStyle(style, [owner](const QString& name) -> std::optional<QByteArray> {
            return owner ? owner->dataForAttachmentWithName(name) : std::nullopt;
        });
    }
    // Selecting segments from code emits no segmentClicked(), so this refresh cannot loop back
    // into another change of the document.
    _updateControlsWithCoverStyle(style.get());
}

// --- Changes -------------------------------------------------------------------------------------------

void LWCoverStyleBehavior::setCoverStyleCopy(const std::function<void(LWCoverStyle&)>& change, bool nameUndoAction)
{
    LWFlashcardsDocument* current = document();
    if (!current || !current->coverStyle())
        return;
    std::shared_ptr<LWCoverStyle> copy = current->coverStyle()->copy();
    // All edits are made before the document sees the copy, so a change of two fields, such as
    // both colours, arrives in one setCoverStyle call.
    change(*copy);
    current->setCoverStyle(std::move(copy));
    // The name comes after setCoverStyle because it describes the undo which that call registers.
    if (nameUndoAction)
        current->undoManager()->setActionName(LWDeckViewLocalizedString(QStringLiteral("UndoActionChangingCover")));
}

void LWCoverStyleBehavior::coverColorChanged(QObject* sender)
{
    auto* control = qobject_cast<LWCoverSegmentedControl*>(sender);
    if (!control)
        return;
    const auto pair = pmBoundsSafeObjectAtIndex(LWCoverStyle::allHexColors(), control->selectedSegment());
    // Without a pair for the selected segment, or with an empty one, the cover stays as it is; the
    // check also makes first() and last() valid below.
    if (!pair || pair->isEmpty())
        return;
    // Capturing the pair by reference works because setCoverStyleCopy runs the change before it
    // returns and does not keep it.
    setCoverStyleCopy(
        [&pair](LWCoverStyle& style) {
            style.setStartHexColor(pair->first());
            style.setEndHexColor(pair->last());
        },
        true);
}

void LWCoverStyleBehavior::coverIconChanged(QObject* sender)
{
    auto* control = qobject_cast<LWCoverSegmentedControl*>(sender);
    if (!control || control->selectedSegment() == -1)
        return;
    qint64 index = control->selectedSegment();
    // With 8 icons in the first row, segment 2 of the second row is icon 10. Without a first row
    // nothing is added, which matches the count of 0 in _updateControlsWithCoverStyle.
    if (control == m_secondIconsSegmentedControl && m_firstIconsSegmentedControl)
        index += m_firstIconsSegmentedControl->segmentCount();
    const auto iconName = pmBoundsSafeObjectAtIndex(LWCoverStyle::allIconNames(), index);
    if (!iconName)
        return;
    setCoverStyleCopy(
        [&iconName](LWCoverStyle& style) {
            style.setIconName(*iconName);
            // Choosing an icon takes the picture off the cover.
            style.setCustomImageName(std::nullopt);
        },
        true);
}

void LWCoverStyleBehavior::chooseCoverImage(QObject*)
{
    if (!m_imageFileChooser || !document())
        return;
    LWCoverStyleHost* editor = tableOfContentsViewController();
    // The dialog goes over the colour control's window, else over the host view's window, else it
    // has no parent.
    QWidget* parent = m_coverColorSegmentedControl ? m_coverColorSegmentedControl->window()
        : editor                                   ? editor->hostView()->window()
                                                   : nullptr;
    // The answer may arrive after this object was destroyed or stopped, so both are checked before
    // the path is used.
    QPointer<LWCoverStyleBehavior> self = this;
    m_imageFileChooser(parent, [self](const std::optional<QString>& path) {
        if (self && path && !self->isStopped())
            self->_userCoverImageAtURL(*path);
    });
}

void LWCoverStyleBehavior::_userCoverImageAtURL(const QString& path)
{
    LWFlashcardsDocument* current = document();
    if (!current)
        return;
    // The suffix is the part after the last dot, "png" for "my.photo.png". It selects the image
    // type and later ends the stored name.
    QString extension = QFileInfo(path).suffix();
    QFile file(path);
    std::optional<QByteArray> data;
    // Two things are tracked: readError marks trouble with the file itself, while data without a
    // value after scaling means that no usable picture came out.
    bool readError = false;
    if (!file.open(QIODevice::ReadOnly)) {
        readError = true;
        PMLOG_WARN(
            QStringLiteral("Error reading user-selected image file: %1 Error: %2").arg(path, file.errorString()));
    } else if (file.size() > LWImageContent::kMaxBytes) {
        // As for pictures inserted into cards: a larger file is refused before it is read.
        readError = true;
        PMLOG_WARN(QStringLiteral("Error reading user-selected image file: %1 Error: larger than %2 bytes")
                       .arg(path)
                       .arg(LWImageContent::kMaxBytes));
    } else if (data = file.read(LWImageContent::kMaxBytes + 1);
               data->size() > LWImageContent::kMaxBytes || file.error() != QFileDevice::NoError) {
        // A file that grows while it is read is refused all the same.
        readError = true;
        // The read asked for one byte more than the limit, so a file of exactly kMaxBytes passes
        // and one that has grown past it is noticed without reading the rest.
        data.reset();
        PMLOG_WARN(QStringLiteral("Error reading user-selected image file: %1 Error: larger than %2 bytes or unreadable")
                       .arg(path)
                       .arg(LWImageContent::kMaxBytes));
    } else {
        const LWBitmapImageFileType type = LWCardImageSupport::bitmapImageFileTypeForExtension(extension);
        if (type == kLWBitmapImageFileTypeUnknown) {
            PMLOG_WARN(QStringLiteral("Unsupported image type (unknown extension): %1").arg(path));
        } else {
            bool didConvertToJpeg = false;
            data = LWCardImageSupport::scaleImageData(*data, kCoverImageMaxWidth, type, &didConvertToJpeg);
            // The stored name has to match the new bytes: a "scan.tiff" that was converted is
            // stored with the ending "jpg".
            if (didConvertToJpeg)
                extension = QStringLiteral("jpg");
        }
    }

    // A file without an extension is refused as well, because the stored name is built from it.
    // Nothing in the document has been touched up to this point.
    if (readError || !data || extension.isEmpty()) {
        presentErrorInsertingImage();
        return;
    }
    // A generated name keeps two pictures apart even when their files were called the same.
    const QString fileName = LWCUniqueId::makeUniqueId() + QLatin1Char('.') + extension;
    // The data goes in before the style names it, so that whatever reacts to the style change can
    // already look the picture up by that name.
    current->addNewCoverImageWithData(*data, fileName);
    setCoverStyleCopy([&fileName](LWCoverStyle& style) { style.setCustomImageName(fileName); }, false);
}

void LWCoverStyleBehavior::presentErrorInsertingImage()
{
    AlertContent content;
    content.messageText = LWDeckViewLocalizedString(QStringLiteral("ErrorInsertingImageTitle"));
    content.informativeText = LWDeckViewLocalizedString(QStringLiteral("ErrorInsertingImageMessage"));
    content.buttonTitles = { QStringLiteral("OK") };
    // Without the colour control the alert gets no parent; the host view's window is not tried
    // here.
    QWidget* parent = m_coverColorSegmentedControl ? m_coverColorSegmentedControl->window() : nullptr;
    beginAlertSheet(makeAlert(content, parent));
}

// --- Controls ------------------------------------------------------------------------------------------

void LWCoverStyleBehavior::_updateControlsWithCoverStyle(const LWCoverStyle* coverStyle)
{
    if (!coverStyle)
        return;
    const qint64 colorIndex = LWCoverStyle::indexOfStartHexColor(coverStyle->startHexColor());
    // An unknown start colour leaves the colour selection alone, while the icon rows below are
    // cleared in either case.
    if (colorIndex != LWCoverStyle::kNotFound && m_coverColorSegmentedControl)
        m_coverColorSegmentedControl->setSelectedSegment(static_cast<int>(colorIndex));

    // Each row keeps only its own segments exclusive, so both are cleared before one is selected;
    // otherwise an icon could stay selected in each row. With a picture of its own on the cover,
    // both stay clear.
    if (m_firstIconsSegmentedControl)
        m_firstIconsSegmentedControl->setSelectedSegment(-1);
    if (m_secondIconsSegmentedControl)
        m_secondIconsSegmentedControl->setSelectedSegment(-1);
    const qint64 iconIndex = LWCoverStyle::indexOfIconName(coverStyle->iconName());
    if (iconIndex == LWCoverStyle::kNotFound || coverStyle->customImageName())
        return;
    // This reverses the sum in coverIconChanged: with 8 icons in the first row, index 7 is its
    // last segment and index 10 is segment 2 of the second row. Without a first row the count is
    // 0, so an index from 0 up never reaches the line that uses that control unchecked.
    const qint64 firstCount = m_firstIconsSegmentedControl ? m_firstIconsSegmentedControl->segmentCount() : 0;
    if (iconIndex < firstCount)
        m_firstIconsSegmentedControl->setSelectedSegment(static_cast<int>(iconIndex));
    else if (m_secondIconsSegmentedControl)
        m_secondIconsSegmentedControl->setSelectedSegment(static_cast<int>(iconIndex - firstCount));
}
