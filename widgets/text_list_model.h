#pragma once

#include "widgets/buffered_rows_model.h"

#include <QAbstractListModel>
#include <QStringList>

#include <functional>

namespace tarnwick {

// The rows of a list box, appended as they come and shown once flushed.
class TextListModel : public BufferedRowsModel<QAbstractListModel, QString> {
    Q_OBJECT
public:
    explicit TextListModel(QObject* parent = nullptr);

    void append(const QString& text);
    void clear();
    // Every row, the gathered appends included.
    int count() const { return int(rows().size() + pendingRows().size()); }
    QString text(int row) const;

    // What a screen reader says of a row, from its text and the next row's (empty after
    // the last); without it, the row's text.
    using SpokenText = std::function<QString(const QString& row, const QString& nextRow)>;
    void setSpokenText(SpokenText spoken) { m_spoken = std::move(spoken); }

    // Rows can be dragged out as text, one line per row.
    void setDragEnabled(bool enabled) { m_dragEnabled = enabled; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    bool m_dragEnabled = false;
    SpokenText m_spoken;
};

} // namespace tarnwick
