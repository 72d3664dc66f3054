#pragma once

#include <QComboBox>
#include <QItemSelection>

namespace tarnwick {

// A drop-down list that reports every pick of an item once, however it was made: the mouse
// or the keyboard in the open list, the arrow keys, typing or the wheel on the closed box,
// an item selected through the accessibility interface of the item list, or the program
// setting the current item. Picking the item already shown is a pick again; emptying the
// box (no item) is none.
class PickComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit PickComboBox(QWidget* parent = nullptr);

    void hidePopup() override;

signals:
    void picked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void takeAccessiblePick(const QItemSelection& selected);
    void clearClosedList();
    // Names the item shown to a screen reader: the box's own change events do not reach
    // the screen reader's speech while the box is closed.
    void tellOfShownItem();

    // The item that the last change of the current item reported, until control returns to
    // the event loop: the user's picks raise activated for it right after the change.
    int m_reportedChange = -1;
};

} // namespace tarnwick
