#pragma once
// _PMOpenExistingItemDelegate: the name filter of the folder-access panel
// (PMFileSystem::askForAccessToFolder). Set as the proxy model of a non-native QFileDialog, it leaves
// every item visible but enables only those whose last path component equals the last path component
// of path(), so the user can choose only an item with the expected name. The panel also asks
// shouldEnableURL() before it accepts a choice typed or confirmed by other means.
//
// Owned by the panel it filters and lives until the panel has closed. Main thread only.

#include <QSortFilterProxyModel>
#include <QString>
#include <QUrl>

class _PMOpenExistingItemDelegate : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit _PMOpenExistingItemDelegate(QString path, QObject* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path) { m_path = path; }

    // True when the item's last path component equals that of path().
    bool shouldEnableURL(const QUrl& url) const;

    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QString m_path;
};
