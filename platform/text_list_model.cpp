/*
 * Keeps a list box's text in two lists: rows the views already know, and appends gathered since
 * the last flush. append queues its text and schedules at most one zero-delay flush on the event
 * loop; flush moves everything gathered into the rows in one insert. text and count read across
 * both lists, while rowCount, data and drags see only flushed rows.
 */
#include "text_list_model.h"

#include <QMimeData>
#include <QTimer>

#include <algorithm>

namespace tarnwick {

TextListModel::TextListModel(QObject* parent)
    : QAbstractListModel(parent) {}

void TextListModel::append(const QString& text) {
    m_pending.append(text);
    if (!m_flushScheduled) {
        m_flushScheduled = true;
        // The flag lets a burst of appends share one scheduled flush; flush clears it again.
        QTimer::singleShot(0, this, &TextListModel::flush);
    }
}

void TextListModel::clear() {
    m_pending.clear();
    // A scheduled flush still runs after a clear, but then finds nothing pending.
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString TextListModel::text(int row) const {
    if (row < m_rows.size())
        return m_rows.at(row);
    // Rows past the flushed ones come from the pending list, so row must be below count(): with 3
    // rows, row 4 reads pending item 1.
    return m_pending.at(row - m_rows.size());
}

void TextListModel::flush() {
    m_flushScheduled = false;
    if (m_pending.isEmpty())
        return;
    const int first = int(m_rows.size());
    // With 5 rows and 3 pending, rows 5 to 7 are announced before they are added.
    beginInsertRows({}, first, first + int(m_pending.size()) - 1);
    m_rows.append(m_pending);
    m_pending.clear();
    endInsertRows();
}

int TextListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_rows.at(index.row());
    return {};
}

Qt::ItemFlags TextListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_dragEnabled)
        result |= Qt::ItemIsDragEnabled;
    return result;
}

QStringList TextListModel::mimeTypes() const {
    return {QStringLiteral("text/plain")};
}

QMimeData* TextListModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < m_rows.size())
            rows.append(index.row());
    // Sorting puts the dragged lines in row order, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    QStringList lines;
    for (int row : rows)
        lines.append(m_rows.at(row));
    auto* data = new QMimeData;
    data->setText(lines.join(u'\n'));
    return data;
}

Qt::DropActions TextListModel::supportedDragActions() const {
    return Qt::CopyAction;
}

} // namespace tarnwick
