#include "widgets/pick_combo_box.h"
#include "widgets/focused_cell.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <utility>

namespace tarnwick {

PickComboBox::PickComboBox(QWidget* parent)
    : QComboBox(parent) {
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_reportedChange = index;
        if (hasFocus() && !view()->isVisible())
            tellOfShownItem();
        QMetaObject::invokeMethod(
            this, [this] { m_reportedChange = -1; }, Qt::QueuedConnection);
        emit picked(index);
    });
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (std::exchange(m_reportedChange, -1) != index)
            emit picked(index);
    });
    connect(view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PickComboBox::takeAccessiblePick);
}

// The list is cleared once the pick that closed it has been taken from it.
void PickComboBox::hidePopup() {
    QComboBox::hidePopup();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!view()->isVisible())
                clearClosedList();
        },
        Qt::QueuedConnection);
}

void PickComboBox::keyPressEvent(QKeyEvent* event) {
    QComboBox::keyPressEvent(event);
    if (!view()->isVisible())
        clearClosedList();
}

// The item shown is named after the box itself, whose focus event Qt sends once this event
// is handled.
void PickComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus() && !view()->isVisible())
                tellOfShownItem();
        },
        Qt::QueuedConnection);
}

// Qt tells the bus of a new item of a closed box as a change of the box's name and
// selection; Orca takes neither for a combo box whose items cannot be asked what is
// selected, and says nothing. It follows the focus of the item in the box's item list.
void PickComboBox::tellOfShownItem() {
    if (currentIndex() >= 0)
        tellFocusedCell(*view(), currentIndex(), modelColumn());
}

// The box moves the item list's cursor along with its selection whenever it uses the list
// itself: when it opens it, or when it searches the typed letters in it. The accessibility
// interface selects an item without moving the cursor. Outside those moments the closed
// list holds neither, so that any item, the one shown among them, can be selected there.
void PickComboBox::clearClosedList() {
    const QSignalBlocker quiet(view()->selectionModel());
    view()->selectionModel()->clear();
}

// Screen readers and automation pick an item by selecting it in the item list, which the
// box does not follow by itself. In the open list a pick is made by a click or the Enter
// key, as always.
void PickComboBox::takeAccessiblePick(const QItemSelection& selected) {
    if (view()->isVisible() || selected.isEmpty())
        return;
    const int row = selected.indexes().constFirst().row();
    if (row == view()->selectionModel()->currentIndex().row())
        return;
    clearClosedList();
    setCurrentIndex(row);
    emit activated(row);
}

} // namespace tarnwick
