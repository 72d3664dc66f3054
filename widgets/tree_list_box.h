#pragma once

#include <QTreeWidget>

namespace tarnwick {

// A tree, or a list of several columns, that a screen reader follows: only while it has the
// focus does it tell the accessibility bus of its current item, which it names when it gets
// the focus; entered by the keys without a current item it makes none current, so that the
// first Down goes to the first row.
class TreeListBox : public QTreeWidget {
    Q_OBJECT
public:
    explicit TreeListBox(QWidget* parent = nullptr);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Tells the accessibility bus that the current item has the focus.
    void tellOfCurrentItem();
};

} // namespace tarnwick
