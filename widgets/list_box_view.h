#pragma once

#include <QListView>

namespace tarnwick {

// A list box that a screen reader follows: entering it names its current row, if the user
// has made one current, so that Space and Ctrl+Space are heard as selecting that row;
// entering a list without one makes none current, so that the first Down goes to the
// first row.
class ListBoxView : public QListView {
    Q_OBJECT
public:
    explicit ListBoxView(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    // Tells the accessibility bus that the current row has the focus.
    void tellOfCurrentRow();
};

} // namespace tarnwick
