#include "path_details_model.h"

#include <QTimer>

namespace tarnwick {

PathDetailsModel::PathDetailsModel(QObject* parent)
    : QAbstractTableModel(parent) {}

void PathDetailsModel::clearRows() {
    m_pending.clear();
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void PathDetailsModel::clearColumns() {
    if (m_columns.isEmpty())
        return;
    beginResetModel();
    m_columns.clear();
    endResetModel();
}

void PathDetailsModel::addColumn(const QString& title, Qt::Alignment alignment) {
    const int column = int(m_columns.size());
    beginInsertColumns({}, column, column);
    m_columns.append({title, alignment | Qt::AlignVCenter});
    endInsertColumns();
}

void PathDetailsModel::addRow(const QString& firstColumn) {
    m_pending.append(QStringList{firstColumn});
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        QTimer::singleShot(0, this, &PathDetailsModel::flush);
    }
}

void PathDetailsModel::setCell(int column, const QString& text) {
    QStringList* row = nullptr;
    if (!m_pending.isEmpty())
        row = &m_pending.last();
    else if (!m_rows.isEmpty())
        row = &m_rows.last();
    if (!row || column < 0)
        return;
    while (row->size() <= column)
        row->append(QString());
    (*row)[column] = text;
    if (m_pending.isEmpty() && column < m_columns.size()) {
        const QModelIndex cell = index(int(m_rows.size()) - 1, column);
        emit dataChanged(cell, cell);
    }
}

void PathDetailsModel::flush() {
    m_flushScheduled = false;
    if (m_pending.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(m_pending.size()) - 1);
    m_rows.append(m_pending);
    m_pending.clear();
    endInsertRows();
}

int PathDetailsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PathDetailsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant PathDetailsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QStringList& row = m_rows.at(index.row());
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
