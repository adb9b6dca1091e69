/*
 * Serves the import preview's rows to Qt views without editing: setRows swaps the whole list
 * inside a model reset, and the count and cell queries answer from that list.
 */
#include "ImportedCardsTableModel.h"

void ImportedCardsTableModel::setRows(const QList<ImportedCard>& rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ImportedCardsTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ImportedCardsTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ImportedCardsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ImportedCard& row = m_rows.at(index.row());
    // Array order is column order and must match headerData's sections.
    const QString* texts[] = { &row.number, &row.question, &row.answer, &row.ignored };
    if (role == Qt::DisplayRole)
        return ImportedCardValueTransformer::transformedValue(*texts[index.column()]);
    // The tooltip keeps the line breaks that the cell text loses.
    if (role == Qt::ToolTipRole && index.column() > 0)
        return *texts[index.column()];
    return {};
}

QVariant ImportedCardsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0:
        return QString();
    case 1:
        return tr("Question");
    case 2:
        return tr("Answer");
    case 3:
        return tr("Ignored");
    }
    return {};
}
