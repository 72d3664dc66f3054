#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace tarnwick {

// The rows of a list box. Appends are gathered and enter the model in one insert when
// flushed (explicitly, or once control returns to the event loop), so that tens of
// thousands of single appends stay cheap for the views.
class TextListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TextListModel(QObject* parent = nullptr);

    void append(const QString& text);
    void clear();
    // Every row, the gathered appends included.
    int count() const { return int(m_rows.size() + m_pending.size()); }
    QString text(int row) const;
    // Makes the gathered appends rows of the model.
    void flush();

    // Rows can be dragged out as text, one line per row.
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    QStringList m_rows;
    QStringList m_pending;
    bool m_flushScheduled = false;
    bool m_dragEnabled = false;
};

} // namespace tarnwick
