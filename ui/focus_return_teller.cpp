#include "focus_return_teller.h"

#include <QAccessible>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tarnwick {

FocusReturnTeller::FocusReturnTeller(QWidget& window)
    : QObject(&window)
    , m_window(window) {
    qApp->installEventFilter(this);
}

bool FocusReturnTeller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_window)
        return false;
    // Told once the window's activation has reached the bus, so that the focus comes after it.
    QTimer::singleShot(0, this, [widget = QPointer<QWidget>(widget)] {
        if (!widget || !widget->hasFocus())
            return;
        QAccessibleEvent focus(widget, QAccessible::Focus);
        QAccessible::updateAccessibility(&focus);
    });
    return false;
}

} // namespace tarnwick
