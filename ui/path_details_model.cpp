/*
 * Keeps the table's columns here and its rows in BufferedRowsModel. Rows from addRow wait as
 * pending until flush brings them into rows() and into view. setCell edits the last pending row
 * or, with none pending, the last shown row. data and headerData read the column list for titles
 * and alignments.
 */
#include "path_details_model.h"

namespace tarnwick {

PathDetailsModel::PathDetailsModel(QObject* parent)
    : BufferedRowsModel(parent) {}

void PathDetailsModel::clearRows() {
    dropAllRows();
}

void PathDetailsModel::clearColumns() {
    // With no columns there is nothing to reset, so attached views are not reset for nothing.
    if (m_columns.isEmpty())
        return;
    beginResetModel();
    m_columns.clear();
    endResetModel();
}

void PathDetailsModel::addColumn(const QString& title, Qt::Alignment alignment) {
    const int column = int(m_columns.size());
    beginInsertColumns({}, column, column);
    // Vertical centring is added to every column's alignment: AlignRight becomes AlignRight |
    // AlignVCenter.
    m_columns.append({title, alignment | Qt::AlignVCenter});
    endInsertColumns();
}

void PathDetailsModel::addRow(const QString& firstColumn) {
    appendRow(QStringList{firstColumn});
}

void PathDetailsModel::setCell(int column, const QString& text) {
    QStringList* row = nullptr;
    if (!pendingRows().isEmpty())
        row = &pendingRows().last();
    else if (!rows().isEmpty())
        row = &rows().last();
    if (!row || column < 0)
        return;
    // The row grows with empty texts up to the column: a row of one text that is given column 3
    // ends with four texts.
    while (row->size() <= column)
        row->append(QString());
    (*row)[column] = text;
    // Only a change to a shown row is announced, and only for a column the view has. While rows
    // are pending, the row edited is not yet one of rows().
    if (pendingRows().isEmpty() && column < m_columns.size()) {
        const QModelIndex cell = index(int(rows().size()) - 1, column);
        emit dataChanged(cell, cell);
    }
}

int PathDetailsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant PathDetailsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows().size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList& row = rows().at(index.row());
        // A row with fewer texts than there are columns shows empty text in its missing cells.
        return index.column() < row.size() ? row.at(index.column()) : QString();
    }
    case Qt::TextAlignmentRole:
        return int(m_columns.at(index.column()).alignment);
    default:
        return {};
    }
}

QVariant PathDetailsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return int(m_columns.at(section).alignment);
    return {};
}

} // namespace tarnwick
