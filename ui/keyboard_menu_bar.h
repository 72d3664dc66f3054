#pragma once

#include <QMenuBar>

namespace tarnwick {

// A menu bar that the keyboard reaches as on every desktop, whatever the desktop's style
// says: F10, or Alt pressed and released alone, highlights the first menu; the arrow keys
// go along the bar and into its menus, Enter opens a menu or gives a command, Esc leaves
// the bar and the control that had the focus has it again. A keyboard user reaches every
// menu so, also where two menus share an access key.
class KeyboardMenuBar : public QMenuBar {
    Q_OBJECT
public:
    explicit KeyboardMenuBar(QWidget* parent = nullptr);

    // F10 anywhere in the window highlights the first menu.
    void takeF10(QWidget& window);

    // Highlights the first menu and takes the keys, as Alt pressed and released alone does.
    void highlightFirstMenu();
};

} // namespace tarnwick
