#pragma once

class QAbstractItemView;

namespace tarnwick {

// Tells the accessibility bus that the cell at row and column of a view, as the bus counts
// its rows (as shown), has the focus: what a screen reader then reads of a list or tree.
void tellFocusedCell(QAbstractItemView& view, int row, int column);

} // namespace tarnwick
