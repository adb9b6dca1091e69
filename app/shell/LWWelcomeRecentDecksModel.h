#pragma once
// The welcome page's list of recent decks: a list model over _LWRecentItem values and the delegate
// that draws a row (cover picture, file name, folder path below it).
//
// Roles: DisplayRole the title, DecorationRole the cover picture (a QImage) or, for an item without
// one, the icon of the file's type (a QIcon), SubTitleRole the subtitle, ToolTipRole the path. Items
// whose file has gone are not enabled: they show greyed out and can be neither selected nor opened.
//
// Main thread only.

#include "_LWRecentItem.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStyledItemDelegate>

class LWWelcomeRecentDecksModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubTitleRole = Qt::UserRole + 1 };

    explicit LWWelcomeRecentDecksModel(QObject* parent = nullptr);

    const QList<_LWRecentItem>& recentDecks() const { return m_recentDecks; }
    void setRecentDecks(QList<_LWRecentItem> items);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<_LWRecentItem> m_recentDecks;
    QList<QIcon> m_fallbackIcons; // per row, for items without a cover picture
};

class LWWelcomeRecentDeckDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
