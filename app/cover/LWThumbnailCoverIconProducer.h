#pragma once
// LWThumbnailCoverIconProducer: a developer tool that writes the pictures of the deck file type: a
// 16 by 11 cover ("our16x16.png": white to light grey with the welcome deck's icon) and an icon set
// "icon_<name>.png" at the ten sizes of iconSetEntries(), each the thumbnail of a generated white
// deck document ("generated_document.flashcards", written into the same folder) as the program's
// own thumbnail code draws it (LWDeckThumbnailProvider), centred on a transparent square.
//
// Only the folder the developer picks is written; write errors are not reported (developer-only
// output). A size without a thumbnail gets no file. Main thread only (it saves a document).

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

class QWidget;

class LWThumbnailCoverIconProducer {
public:
    // The one producer of the process.
    static LWThumbnailCoverIconProducer& sharedInstance();

    // (name, pixels) of the icon set: "16x16" 16, "16x16@2x" 32, ... "512x512@2x" 1024.
    static const QList<std::pair<QString, int>>& iconSetEntries();

    // Asks for a folder (modal, over `parent`), then _exportThumbnailsTo it; nothing when cancelled.
    void exportThumbnailCoverImages(QWidget* parent = nullptr);
    // Writes the small cover, the generated document and the icon set; answers the picture files
    // written.
    QStringList _exportThumbnailsTo(const QString& folderPath);
    // Saves the generated white deck into the folder and answers its path (nothing when the save failed).
    std::optional<QString> _makeDocumentIn(const QString& folderPath);
    QImage _make16x16Image() const;
    // The thumbnail of the deck file, `imageSize` pixels square; nothing when it has none.
    std::optional<QImage> _makePreviewImageForFileAtURL(const QString& path, int imageSize) const;

private:
    LWThumbnailCoverIconProducer() = default;
};
