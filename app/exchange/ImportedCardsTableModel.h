#pragma once
// ImportedCardsTableModel: the import preview's rows as a four-column table (number, question, answer,
// ignored), each cell shown on one line (ImportedCardValueTransformer). Main thread only.

#include "ImportedCard.h"

#include <QAbstractTableModel>
#include <QList>

class ImportedCardsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QList<ImportedCard>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<ImportedCard> m_rows;
};
