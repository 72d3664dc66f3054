#pragma once

#include <QAccessible>
#include <QListView>

namespace tarnwick {

// A list box that a screen reader follows: entering it names its current row, if the user
// has made one current; entering a list without one makes none current, so that the first
// Down goes to the first row; Space and Ctrl+Space tell whether the current row is now
// selected.
class ListBoxView : public QListView {
    Q_OBJECT
public:
    explicit ListBoxView(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Tells the accessibility bus of the current row: an event of the type given, for it.
    void tellOfCurrentRow(QAccessible::Event type);
};

} // namespace tarnwick
