#include "widgets/list_box_view.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>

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
                    tellOfCurrentRow(QAccessible::Focus);
            },
            Qt::QueuedConnection);
        return;
    }
    QFocusEvent asClicked(event->type(), Qt::MouseFocusReason);
    QListView::focusInEvent(&asClicked);
}

// Space on a row already selected changes nothing, and the bus would hear nothing of it.
void ListBoxView::keyPressEvent(QKeyEvent* event) {
    QListView::keyPressEvent(event);
    if (event->key() == Qt::Key_Space && selectionMode() != QAbstractItemView::NoSelection)
        tellOfCurrentRow(QAccessible::Selection);
}

void ListBoxView::tellOfCurrentRow(QAccessible::Event type) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !QAccessible::isActive())
        return;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface* table = list ? list->tableInterface() : nullptr;
    QAccessibleInterface* row = table ? table->cellAt(current.row(), current.column()) : nullptr;
    if (!row)
        return;
    QAccessibleEvent accessibleEvent(this, type);
    accessibleEvent.setChild(list->indexOfChild(row));
    QAccessible::updateAccessibility(&accessibleEvent);
}

} // namespace tarnwick
