#include "focus_return_teller.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace tarnwick {

FocusReturnTeller::FocusReturnTeller(QWidget& window)
    : QObject(&window)
    , m_window(window) {
    qApp->installEventFilter(this);
    // The keys come back to the window's system window after a menu that opened another
    // window of the frame: the focus had moved meanwhile, and is told again after the
    // window's activation.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focusWindow) {
        if (focusWindow && focusWindow == m_window.windowHandle())
            tellLater(QApplication::focusWidget());
    });
}

bool FocusReturnTeller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
        tellLater(qobject_cast<QWidget*>(watched));
    return false;
}

void FocusReturnTeller::tellLater(QWidget* focused) {
    if (!focused || focused->window() != &m_window)
        return;
    // Told once the window's activation has reached the bus, so that the focus comes after it.
    QTimer::singleShot(0, this, [widget = QPointer<QWidget>(focused)] {
        if (!widget || !widget->hasFocus())
            return;
        QAccessibleEvent focus(widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
        // A control that tells more than its own focus (a list its row, a drop-down box the
        // item shown) does so as it takes the focus: it is given the focus again, as Qt gives
        // it when a window is activated (for another reason, which is not told twice).
        QFocusEvent again(QEvent::FocusIn, Qt::OtherFocusReason);
        QApplication::sendEvent(widget, &again);
    });
}

} // namespace tarnwick
