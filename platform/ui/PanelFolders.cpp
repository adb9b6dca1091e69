/*
 * Remembers one folder for the whole process and uses it as the start of file panels. follow()
 * connects the two halves: it reads the folder before the panel shows and notes the choice when
 * the panel is accepted.
 */
#include "PanelFolders.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& lastFolder()
{
    static QString folder;
    return folder;
}

bool isFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

QString PanelFolders::startFolder()
{
    // Checked on each call, since the folder may have been removed meanwhile.
    if (isFolder(lastFolder()))
        return lastFolder();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (isFolder(documents))
        return QDir(documents).absolutePath();
    return QDir::homePath();
}

void PanelFolders::noteChosenPath(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // A file that does not exist yet is no folder, so saving to /a/new.txt notes /a.
    lastFolder() = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

void PanelFolders::follow(QFileDialog* panel)
{
    panel->setDirectory(startFolder());
    QObject::connect(panel, &QFileDialog::accepted, panel, [panel] {
        const QStringList chosen = panel->selectedFiles();
        if (!chosen.isEmpty())
            noteChosenPath(chosen.first());
    });
}

void PanelFolders::reset()
{
    lastFolder().clear();
}
