#include "widgets/list_box_view.h"
#include "widgets/focused_cell.h"

#include <QFocusEvent>

namespace tarnwick {

ListBoxView::ListBoxView(QWidget* parent)
    : QListView(parent) {}

// Qt makes the first row current when a list without a current row gets the focus by the
// keyboard, without a word on the accessibility bus; Down then moves on to the second
// row. Such a list stays without one, as when it is clicked into.
void ListBoxView::focusInEvent(QFocusEvent* event) {
    if (currentIndex().isValid()) {
        QListView::focusInEvent(event);
        // After the list's own focus event, which Qt sends once this event is handled: a
        // screen reader names the list, then the row.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (hasFocus())
                    tellOfCurrentRow();
            },
            Qt::QueuedConnection);
        return;
    }
    QFocusEvent asClicked(event->type(), Qt::MouseFocusReason);
    QListView::focusInEvent(&asClicked);
}

void ListBoxView::tellOfCurrentRow() {
    const QModelIndex current = currentIndex();
    if (current.isValid())
        tellFocusedCell(*this, current.row(), current.column());
}

} // namespace tarnwick
