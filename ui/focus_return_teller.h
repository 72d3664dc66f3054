#pragma once

#include <QObject>

class QWidget;

namespace tarnwick {

// Tells the accessibility bus where the focus is when a window gets it back: after a menu,
// a message box or a dialog closes, or the program's window is activated again. Qt tells
// the bus of the focus only when it moves from control to control, so a screen reader would
// otherwise announce the window and leave the user to guess which control has the keys.
class FocusReturnTeller : public QObject {
    Q_OBJECT
public:
    // For the focus within window, as long as this lives.
    explicit FocusReturnTeller(QWidget& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tells the bus where the focus is, once what is queued has reached it.
    void tellLater(QWidget* focused);

    QWidget& m_window;
};

} // namespace tarnwick
