#pragma once

#include "widgets/buffered_rows_model.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

namespace tarnwick {

// The path-details table: columns with titles and alignments, rows of texts, added as they
// come and shown once flushed, so that a table of the largest selection builds quickly.
class PathDetailsModel : public BufferedRowsModel<QAbstractTableModel, QStringList> {
    Q_OBJECT
public:
    explicit PathDetailsModel(QObject* parent = nullptr);

    void clearRows();
    void clearColumns();
    void addColumn(const QString& title, Qt::Alignment alignment);
    void addRow(const QString& firstColumn);
    // column counts from 0; the row is the last one added.
    void setCell(int column, const QString& text);

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    struct Column {
        QString title;
        Qt::Alignment alignment;
    };

    QList<Column> m_columns;
};

} // namespace tarnwick
