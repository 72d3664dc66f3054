#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QWidget;
class QWindow;

namespace tarnwick {

// While a run goes on, the user's input to the program's window waits until the run is
// over, except what reaches the Stop button: a click on it, a key while it has the focus,
// and Esc anywhere in the window, which stops the run. Shortcuts wait too. Closing the
// window stops the run, and the window closes once it is over. What waited is handed to the
// window, in its order, when the hold ends. Windows of their own, such as
// the message boxes a run shows, take input as ever.
class HeldInput : public QObject {
public:
    // Holds the input of window's top-level window from now until destroyed; stop (may be
    // null) is the button that still takes input, and onStop what Esc does.
    HeldInput(QWidget& window, QWidget* stop, std::function<void()> onStop);
    ~HeldInput() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool reachesStop(QEvent* event) const;
    void hold(QObject* receiver, QEvent* event);

    QPointer<QWindow> m_window;
    QPointer<QWidget> m_topLevel;
    QPointer<QWidget> m_stop;
    std::function<void()> m_onStop;
    struct Held {
        QPointer<QWindow> window;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> m_held;
};

} // namespace tarnwick
