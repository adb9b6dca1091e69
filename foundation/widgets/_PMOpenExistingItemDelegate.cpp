/*
 * Asks the user for a folder in a modal panel and returns bookmark data for the choice, or
 * nothing. When a path is given, a proxy model greys out items whose name differs from the
 * expected one, and the panel puts the same question to that model again on confirmation. Both
 * therefore follow one rule, shouldEnableURL.
 */
#include "_PMOpenExistingItemDelegate.h"

#include "PMFileSystem.h"
#include "PMLogger.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QThread>

namespace {

// Cleaning first drops a trailing slash, so "/a/Deck/" gives "Deck" and not an empty name. The
// root has no name, so "/" stands for itself.
QString lastPathComponent(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QString name = QFileInfo(clean).fileName();
    return name.isEmpty() ? clean : name;
}

// The panel refuses a confirmation the name filter would not have enabled: the user can also type a
// path or confirm the folder being shown, which the proxy model never sees.
class FolderAccessPanel : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void setNameFilterDelegate(_PMOpenExistingItemDelegate* delegate)
    {
        m_delegate = delegate;
        setProxyModel(delegate);
    }

    void accept() override
    {
        if (m_delegate) {
            // One refused item is enough to keep the panel open; without a delegate every choice
            // passes.
            for (const QString& file : selectedFiles()) {
                if (!m_delegate->shouldEnableURL(QUrl::fromLocalFile(file))) {
                    QApplication::beep();
                    return;
                }
            }
        }
        QFileDialog::accept();
    }

private:
    _PMOpenExistingItemDelegate* m_delegate = nullptr;
};

} // namespace

_PMOpenExistingItemDelegate::_PMOpenExistingItemDelegate(QString path, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_path(std::move(path))
{
}

bool _PMOpenExistingItemDelegate::shouldEnableURL(const QUrl& url) const
{
    // Only names are compared: for an expected "/a/Deck", "/b/Deck" is enabled too.
    return url.isLocalFile() && lastPathComponent(url.toLocalFile()) == lastPathComponent(m_path);
}

Qt::ItemFlags _PMOpenExistingItemDelegate::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base = QSortFilterProxyModel::flags(index);
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || !index.isValid())
        return base;
    // filePath() belongs to the file model, so the proxy's index has to be mapped back to the
    // source first.
    if (shouldEnableURL(QUrl::fromLocalFile(files->filePath(mapToSource(index)))))
        return base;
    return base & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

std::optional<QByteArray> PMFileSystem::askForAccessToFolder(
    const std::optional<QString>& path, const std::optional<QString>& title, const std::optional<QString>& prompt)
{
    // An expected item that does not exist could not be chosen, so no panel is shown.
    if (path && !QFileInfo::exists(*path))
        return std::nullopt;
    // The plug-in front ends run without widgets; a panel there would abort the process.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())
        || QThread::currentThread() != QCoreApplication::instance()->thread()) {
        PMLOG_WARN(QStringLiteral("Cannot ask for access to a folder: no widget application on this thread"));
        return std::nullopt;
    }

    FolderAccessPanel panel;
    panel.setFileMode(QFileDialog::Directory);
    // A native dialog takes no proxy model, so Qt's own is required, and the options must be set
    // before setNameFilterDelegate() below.
    QFileDialog::Options options = QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly;
    // Read-only hides "New Folder": with an expected item, a new folder could never be chosen.
    if (path)
        options |= QFileDialog::ReadOnly;
    panel.setOptions(options);
    if (path) {
        panel.setDirectoryUrl(QUrl::fromLocalFile(QFileInfo(*path).absoluteFilePath()));
        // The panel is the parent, so the delegate is destroyed with it when this function
        // returns.
        panel.setNameFilterDelegate(new _PMOpenExistingItemDelegate(*path, &panel));
    }
    if (title)
        panel.setWindowTitle(*title);
    if (prompt)
        panel.setLabelText(QFileDialog::Accept, *prompt);

    // exec() blocks until the panel closes; cancelling gives the same empty result as having no
    // selection.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return PMFileSystem::bookmarkDataWithSecurityScopeForPath(panel.selectedFiles().first());
}
