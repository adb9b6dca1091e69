/*
 * Joins file panels, producers and alerts for the cover assets. produceCoverStylesheet asks for a
 * path and hands it, with the bundled icon sizes and a way to show alerts, to
 * produceCoverStylesheetAt, which does the work without opening a panel itself. The returned flag
 * then decides between a beep and opening the folder.
 */
#include "LWCoverProducerPanels.h"

#include "Alert.h"
#include "LWIconProducer.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

void LWCoverProducerPanels::produceIcons(QWidget* window)
{
    const QString folder = QFileDialog::getExistingDirectory(window);
    // The panel returns an empty string when it is cancelled.
    if (folder.isEmpty())
        return;
    LWIconProducer()._produceIconsSaveInFolder(folder);
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void LWCoverProducerPanels::produceCoverStylesheet(QWidget* window)
{
    const QString path = QFileDialog::getSaveFileName(window);
    if (path.isEmpty())
        return;
    const bool written = produceCoverStylesheetAt(
        path, bundledIconImageSizes(), [window](const AlertContent& content) { runAlertModal(makeAlert(content, window)); });
    if (!written) {
        QApplication::beep();
        return;
    }
    // The containing folder is opened, not the file: "/a/b/cover.css" opens "/a/b".
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool LWCoverProducerPanels::produceCoverStylesheetAt(const QString& path,
    const LWCoverStylesheetProducer::ImageSizeLookup& imageSizes, const std::function<void(const AlertContent&)>& presentAlert)
{
    // The producer reports each missing icon; the developer gets them all in one alert.
    QString messageText;
    QStringList missing;
    // The callback refers to the two locals above, so the producer must not outlive this function.
    // Each report overwrites messageText but adds to missing, so the alert has one title and a
    // paragraph for each icon.
    const LWCoverStylesheetProducer producer(imageSizes, [&](const QString& message, const QString& information) {
        messageText = message;
        missing << information;
    });
    const bool written = producer._produceStylesheetSaveAsFile(path);
    // An empty presentAlert merely drops the alert; the caller still learns the outcome from the
    // return value.
    if (!missing.isEmpty() && presentAlert) {
        AlertContent content;
        content.messageText = messageText;
        content.informativeText = missing.join(QStringLiteral("\n\n"));
        content.buttonTitles = { QStringLiteral("OK") };
        presentAlert(content);
    }
    return written;
}

LWCoverStylesheetProducer::ImageSizeLookup LWCoverProducerPanels::bundledIconImageSizes()
{
    return LWCoverStylesheetProducer::imagesInFolder(QStringLiteral(":/web/cards/cover"));
}
