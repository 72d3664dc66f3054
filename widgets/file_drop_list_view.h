#pragma once

#include "widgets/list_box_view.h"

class QMimeData;

namespace tarnwick {

// A list box that takes files dropped from file managers and hands every drop to its
// owner, and lets the user drag its selected rows out as text.
class FileDropListView : public ListBoxView {
    Q_OBJECT
public:
    explicit FileDropListView(QWidget* parent = nullptr);

signals:
    // Something was dropped on the enabled list; data lives while the signal is handled.
    void dropped(const QMimeData& data);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace tarnwick
