#include "held_input.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace tarnwick {

HeldInput::HeldInput(QWidget& window, QWidget* stop, std::function<void()> onStop)
    : m_topLevel(window.window())
    , m_stop(stop)
    , m_onStop(std::move(onStop)) {
    m_window = m_topLevel->windowHandle();
    qApp->installEventFilter(this);
}

HeldInput::~HeldInput() {
    qApp->removeEventFilter(this);
    for (Held& held : m_held) {
        if (held.window)
            QCoreApplication::postEvent(held.window, held.event.release());
    }
}

bool HeldInput::reachesStop(QEvent* event) const {
    const QEvent::Type type = event->type();
    if (!m_stop || !m_stop->isVisible() || !m_topLevel)
        return false;
    if (event->isSinglePointEvent()) {
        const QPoint at = static_cast<QSinglePointEvent*>(event)->position().toPoint();
        QWidget* under = m_topLevel->childAt(at);
        return under && (under == m_stop || m_stop->isAncestorOf(under));
    }
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    // Of the keys, only those that press a focused button: Tab and the others wait, so the
    // focus stays on Stop.
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return QApplication::focusWidget() == m_stop;
    default:
        return false;
    }
}

void HeldInput::hold(QObject* receiver, QEvent* event) {
    // Moves only say where the pointer is; the presses and releases that matter wait.
    if (event->type() == QEvent::MouseMove)
        return;
    m_held.push_back({qobject_cast<QWindow*>(receiver), std::unique_ptr<QEvent>(event->clone())});
}

bool HeldInput::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // A shortcut of the window would act at once: it counts as no shortcut, and its key
    // reaches the window as a key, to wait there.
    if (type == QEvent::ShortcutOverride) {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != m_topLevel)
            return false;
        event->accept();
        return true;
    }
    if (!m_window || watched != m_window)
        return false;
    // Closing the window stops the run, and closes it once the run is over.
    if (type == QEvent::Close) {
        if (m_onStop)
            m_onStop();
        hold(watched, event);
        event->ignore();
        return true;
    }
    // A drag cannot wait: the window takes no drop until the run is over.
    if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
        event->ignore();
        return true;
    }
    // The pointer coming into the window or leaving it is no input of the user's to wait.
    if (!event->isInputEvent() || type == QEvent::Enter || type == QEvent::Leave)
        return false;
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (type == QEvent::KeyPress && !key->isAutoRepeat() && m_onStop)
                m_onStop();
            return true;
        }
    }
    if (reachesStop(event))
        return false;
    hold(watched, event);
    return true;
}

} // namespace tarnwick
