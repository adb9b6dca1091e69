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
    const LWCoverStylesheetProducer producer(
        bundledIconImageSizes(), [window](const QString& message, const QString& information) {
            AlertContent content;
            content.messageText = message;
            content.informativeText = information;
            content.buttonTitles = { QStringLiteral("OK") };
            runAlertModal(makeAlert(content, window));
        });
    if (!producer._produceStylesheetSaveAsFile(path)) {
        QApplication::beep();
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

LWCoverStylesheetProducer::ImageSizeLookup LWCoverProducerPanels::bundledIconImageSizes()
{
    return LWCoverStylesheetProducer::imagesInFolder(QStringLiteral(":/web/cards/cover"));
}
