#include "widgets/tree_list_box.h"
#include "widgets/focused_cell.h"

#include <QFocusEvent>

namespace tarnwick {

TreeListBox::TreeListBox(QWidget* parent)
    : QTreeWidget(parent) {}

// A tree tells the accessibility bus that it has the focus whenever its current item
// changes, also when the program fills it or opens a folder in it while another control has
// the focus; a screen reader then names the tree while the keys still go to that control.
// (Without full-row focus QTreeView needs nothing more here; with it, the rows repaint
// whole on their own.)
void TreeListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QAbstractItemView::currentChanged(current, previous);
    if (allColumnsShowFocus())
        viewport()->update();
    if (current.isValid() && hasFocus())
        tellOfCurrentItem();
}

// Qt makes the first row current when a tree without a current item gets the focus by the
// keyboard, without a word on the bus; Down then moves on to the second row. Such a tree
// stays without one, as when it is clicked into. A current item is named after the tree's
// own focus event, which Qt sends once this event is handled.
void TreeListBox::focusInEvent(QFocusEvent* event) {
    if (!currentIndex().isValid()) {
        QFocusEvent asClicked(event->type(), Qt::MouseFocusReason);
        QTreeWidget::focusInEvent(&asClicked);
        return;
    }
    QTreeWidget::focusInEvent(event);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus())
                tellOfCurrentItem();
        },
        Qt::QueuedConnection);
}

void TreeListBox::tellOfCurrentItem() {
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // The bus counts the rows as shown.
    int shownRow = 0;
    for (QModelIndex above = indexAbove(current); above.isValid(); above = indexAbove(above))
        ++shownRow;
    tellFocusedCell(*this, shownRow, current.column());
}

} // namespace tarnwick
