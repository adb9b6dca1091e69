/*
 * Catches image drags from outside the application before the web view's widgets see them, and
 * turns a drop into document attachments whose HTML goes to the insert callback with the drop
 * point. watchView() has to be called first, since it installs the filter that eventFilter()
 * serves. Image files take precedence: raw image data is used only when the drag has no supported
 * local file.
 */
#include "LWCardsPageImageDrops.h"

#include "LWCardImageSupport.h"
#include "LWFlashcardsDocument.h"
#include "LWImageAttachments.h"
#include "PMLogger.h"

#include <QChildEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QWidget>

namespace {

QList<QUrl> imageFileURLs(const QMimeData& mimeData)
{
    QList<QUrl> files;
    if (!mimeData.hasUrls())
        return files;
    for (const QUrl& url : mimeData.urls()) {
        // Judged by the name's extension alone; the file is not opened here, so fewer attachments
        // than files may result.
        if (url.isLocalFile() && LWCardImageSupport::isImageWithExtensionSupported(QFileInfo(url.path()).suffix()))
            files.append(url);
    }
    return files;
}

} // namespace

LWCardsPageImageDrops::LWCardsPageImageDrops(QWidget* view, LWFlashcardsDocument* document, InsertAtPoint insertAtPoint)
    : QObject(view)
    , m_view(view)
    , m_document(document)
    , m_insertAtPoint(std::move(insertAtPoint))
{
}

void LWCardsPageImageDrops::watchView()
{
    // The web view's content widget (which gets the drag events) comes and goes with its render
    // process: every child of the view is watched from the moment it is added.
    m_view->installEventFilter(this);
    // Children that already exist send no ChildAdded event, so they get their filter here.
    for (QWidget* child : m_view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

bool LWCardsPageImageDrops::carriesImages(const QMimeData& mimeData)
{
    return !imageFileURLs(mimeData).isEmpty() || mimeData.hasImage();
}

QString LWCardsPageImageDrops::attachImages(const QMimeData& mimeData)
{
    if (!m_document)
        return QString();
    QList<LWAttachedImageInfo> details;
    const QList<QUrl> files = imageFileURLs(mimeData);
    if (!files.isEmpty()) {
        details = LWImageAttachments::attachImageFiles(*m_document, files);
        PMLOG_DEBUG(QStringLiteral("Dropped %1 image file URLs, turned into %2 image attachments.")
                        .arg(files.size())
                        .arg(details.size()));
    } else if (mimeData.hasImage()) {
        PMLOG_DEBUG(QStringLiteral("No file URLs, but dropped images directly: %1").arg(1));
        details = LWImageAttachments::attachImages(*m_document, { qvariant_cast<QImage>(mimeData.imageData()) });
        if (!details.isEmpty())
            PMLOG_DEBUG(QStringLiteral("Attaching %1 image snippets.").arg(details.size()));
    }
    return LWImageAttachments::htmlSnippetForImages(details);
}

bool LWCardsPageImageDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_view && type == QEvent::ChildAdded) {
        // The child may still be under construction when this event arrives, so it is asked only
        // whether it is a widget.
        if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType())
            child->installEventFilter(this);
        return QObject::eventFilter(watched, event);
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all three
    // types.
    auto* drop = static_cast<QDropEvent*>(event);
    // Drags from inside the application (card text, outline rows) are the page's own business.
    if (drop->source() || !drop->mimeData() || !carriesImages(*drop->mimeData()))
        return QObject::eventFilter(watched, event);
    drop->setDropAction(Qt::CopyAction);
    // Enter and move have to be accepted too, or Qt would not go on to deliver the drop.
    drop->accept();
    if (type == QEvent::Drop) {
        const QString html = attachImages(*drop->mimeData());
        auto* widget = static_cast<QWidget*>(watched);
        if (!html.isEmpty()) {
            const QPoint point = drop->position().toPoint();
            // The position is relative to the widget that got the event, so a child's point is
            // mapped to the view's coordinates.
            m_insertAtPoint(widget == m_view ? point : widget->mapTo(m_view, point), html);
        }
    }
    // Ends delivery, so the web view does not handle the drag itself, even when no image could be
    // attached and nothing was inserted.
    return true;
}
