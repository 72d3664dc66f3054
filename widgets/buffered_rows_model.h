#pragma once

#include <QList>
#include <QModelIndex>
#include <QTimer>

#include <utility>

namespace tarnwick {

// A model whose appended rows are gathered and enter it in one insert when flushed
// (explicitly, or once control returns to the event loop), so that tens of thousands of
// single appends stay cheap for the views. Base is the Qt model class, Row one row.
template <typename Base, typename Row> class BufferedRowsModel : public Base {
public:
    using Base::Base;

    // Makes the gathered rows rows of the model.
    void flush() {
        m_flushScheduled = false;
        if (m_pending.isEmpty())
            return;
        const int first = int(m_rows.size());
        this->beginInsertRows({}, first, first + int(m_pending.size()) - 1);
        m_rows.append(std::move(m_pending));
        m_pending.clear();
        this->endInsertRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

protected:
    void appendRow(Row row) {
        m_pending.append(std::move(row));
        if (!m_flushScheduled) {
            m_flushScheduled = true;
            QTimer::singleShot(0, this, [this] { flush(); });
        }
    }

    // Removes every row, the gathered ones included.
    void dropAllRows() {
        m_pending.clear();
        if (m_rows.isEmpty())
            return;
        this->beginResetModel();
        m_rows.clear();
        this->endResetModel();
    }

    // The rows of the model and the gathered ones.
    const QList<Row>& rows() const { return m_rows; }
    QList<Row>& rows() { return m_rows; }
    const QList<Row>& pendingRows() const { return m_pending; }
    QList<Row>& pendingRows() { return m_pending; }

private:
    QList<Row> m_rows;
    QList<Row> m_pending;
    bool m_flushScheduled = false;
};

} // namespace tarnwick
