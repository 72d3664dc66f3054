/*
 * Raises an accessibility Focus event naming one cell of a view, and does nothing when no
 * assistive tool is active or when the view or the cell has no accessible table interface.
 */
#include "widgets/focused_cell.h"

#include <QAbstractItemView>
#include <QAccessible>

namespace tarnwick {

void tellFocusedCell(QAbstractItemView& view, int row, int column) {
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface* table = face ? face->tableInterface() : nullptr;
    QAccessibleInterface* cell = table ? table->cellAt(row, column) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent event(&view, QAccessible::Focus);
    event.setChild(face->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

} // namespace tarnwick
