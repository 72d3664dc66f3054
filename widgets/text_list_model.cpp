/*
 * Exposes BufferedRowsModel's rows as a list model. Views see only the flushed rows, while count
 * and text also reach the appended rows that are still pending. A row's spoken text can come from
 * an optional callback, and selected rows can be dragged out as plain text.
 */
#include "widgets/text_list_model.h"

#include <QMimeData>

#include <algorithm>

namespace tarnwick {

TextListModel::TextListModel(QObject* parent)
    : BufferedRowsModel(parent) {}

void TextListModel::append(const QString& text) {
    appendRow(text);
}

void TextListModel::clear() {
    dropAllRows();
}

QString TextListModel::text(int row) const {
    // Rows past the flushed ones index the pending rows; with 3 flushed and 2 pending, row 4 is
    // pending row 1.
    if (row < rows().size())
        return rows().at(row);
    return pendingRows().at(row - rows().size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    // Pending rows lie outside the rows a view can ask for, so they give an empty value here.
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    if (role == Qt::DisplayRole)
        return rows().at(index.row());
    if (role == Qt::AccessibleTextRole) {
        if (!m_spoken)
            return rows().at(index.row());
        const int next = index.row() + 1;
        // The last row passes an empty next row.
        return m_spoken(rows().at(index.row()), next < rows().size() ? rows().at(next) : QString());
    }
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
    QList<int> selected;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rows().size())
            selected.append(index.row());
    // Sorting makes the lines follow list order whatever order the indexes came in; invalid or
    // out-of-range indexes are dropped first.
    std::sort(selected.begin(), selected.end());
    QStringList lines;
    for (int row : selected)
        lines.append(rows().at(row));
    auto* data = new QMimeData;
    data->setText(lines.join(u'\n'));
    return data;
}

Qt::DropActions TextListModel::supportedDragActions() const {
    // Rows can be dragged only as copies.
    return Qt::CopyAction;
}

} // namespace tarnwick
