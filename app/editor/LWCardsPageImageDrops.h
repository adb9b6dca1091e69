#pragma once
// LWCardsPageImageDrops: images dragged onto the card page from other programs (the file manager,
// image viewers) become attachments of the deck and are inserted where they are dropped.
//
// An event filter on the web view and its children (the content widget among them gets the drag
// events).
// A drag from outside the application (no source widget) that carries image files (by extension,
// LWCardImageSupport::isImageWithExtensionSupported) or, failing those, image data is taken over:
// the files are attached (LWImageAttachments::attachImageFiles), else the images as TIFF; the <img>
// elements of what could be attached go to `insertAtPoint` with the drop position in the view's
// coordinates; the page then inserts them at that point of an editor. When nothing could be
// attached, the drop inserts nothing. Every other drag (text, HTML, drags from inside the
// application) is left to the page.
//
// Ownership: the document is watched (drops do nothing once it is gone); the filter is a child of
// the view it serves. Main thread only.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>

class LWFlashcardsDocument;
class QMimeData;
class QWidget;

class LWCardsPageImageDrops : public QObject {
    Q_OBJECT
public:
    using InsertAtPoint = std::function<void(const QPoint& point, const QString& html)>;

    LWCardsPageImageDrops(QWidget* view, LWFlashcardsDocument* document, InsertAtPoint insertAtPoint);

    // Starts watching the view and its children, present and future.
    void watchView();

    // Whether a drop of this data from outside the application is taken over here.
    static bool carriesImages(const QMimeData& mimeData);
    // Attaches the images of the data to the document and answers their HTML (empty: none).
    QString attachImages(const QMimeData& mimeData);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_view;
    QPointer<LWFlashcardsDocument> m_document;
    InsertAtPoint m_insertAtPoint;
};
