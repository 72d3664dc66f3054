/*
 * Wraps a fixed-size form in an MDI subwindow that is made once, placed from twips, and then only
 * shown or hidden, never destroyed. The constructor sizes the client area. attachTo must run
 * before showWindow, hideWindow, bringToFront, showNormalState or isShown do anything, since each
 * of them checks m_subWindow first. The subwindow is watched by this widget's event filter, so
 * each of its own shows and hides emits shownChanged. Menu bar actions are collected in call
 * order, and Tab walks the focus chain limited to this window's usable controls.
 */
#include "child_window.h"
#include "app_icon.h"
#include "widgets/caption_button.h"
#include "widgets/control_names.h"

#include <QAccessible>
#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

namespace tarnwick {

ChildWindow::ChildWindow(const ChildWindowDesign& design, const TwipsScale& twips, QWidget* parent)
    : QWidget(parent)
    , m_design(design)
    , m_twips(twips) {
    nameControl(*this, design.name);
    setWindowTitle(design.title);
    setWindowIcon(applicationIcon());
    // Fixes the client area only; attachTo later measures the subwindow's frame as the difference
    // from this size.
    setFixedSize(twips.size(design.clientWidth, design.clientHeight));
}

void ChildWindow::attachTo(QMdiArea& area) {
    auto* subWindow = new QMdiSubWindow;
    // Closing must not delete the subwindow, because the window lives as long as the program.
    subWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    subWindow->setObjectName(m_design.name + QStringLiteral("Window"));
    subWindow->setWidget(this);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                            Qt::WindowCloseButtonHint;
    // Maximize is the one optional hint; the others are always set.
    if (m_design.maximizeButton)
        flags |= Qt::WindowMaximizeButtonHint;
    subWindow->setWindowFlags(flags);
    subWindow->setWindowTitle(m_design.title);
    subWindow->setWindowIcon(windowIcon());
    area.addSubWindow(subWindow);
    // Left hidden, so the window appears only through showWindow.
    subWindow->hide();
    // Fixed at its size hint, so the frame cannot be resized, and its size minus the client size
    // gives the border and title bar.
    subWindow->setFixedSize(subWindow->sizeHint());
    // The stored place is that of the client area; the window's frame stands around it,
    // and no part of the window is put outside the frame's client area.
    const QPoint client = m_twips.point(m_design.left, m_design.top);
    const QSize frame = subWindow->size() - size();
    // Takes the side borders as equal and the bottom border as wide as one side. For example, a
    // difference of 8 x 30 gives a border of 4 and a title bar of 26.
    const int border = frame.width() / 2;
    const int titleBar = frame.height() - border;
    // Clamped at 0: with the figures above and the client at (10, 20), the frame moves to (6, 0)
    // and not (6, -6).
    subWindow->move(qMax(0, client.x() - border), qMax(0, client.y() - titleBar));
    subWindow->installEventFilter(this);
    m_subWindow = subWindow;
}

bool ChildWindow::isShown() const {
    // False before attachTo. A minimized subwindow is not hidden, so it still counts as shown.
    return m_subWindow && !m_subWindow->isHidden();
}

void ChildWindow::showWindow() {
    if (!m_subWindow)
        return;
    if (m_subWindow->isHidden())
        m_subWindow->show();
    // When the subwindow's top-level window is another widget, that is the frame, and it is shown
    // as well.
    if (QWidget* frame = m_subWindow->window(); frame != m_subWindow && frame->isHidden())
        frame->show();
}

void ChildWindow::hideWindow() {
    if (m_subWindow)
        m_subWindow->hide();
}

void ChildWindow::bringToFront() {
    // A hidden window is left alone, so raising never shows it.
    if (!m_subWindow || m_subWindow->isHidden())
        return;
    m_subWindow->raise();
    // Raising alone does not make it the active subwindow, so the area is asked for that too.
    if (QMdiArea* area = m_subWindow->mdiArea())
        area->setActiveSubWindow(m_subWindow);
}

void ChildWindow::showNormalState() {
    if (m_subWindow && (m_subWindow->isMinimized() || m_subWindow->isMaximized()))
        m_subWindow->showNormal();
}

QMenu* ChildWindow::addMenuBarMenu(const QString& name, const QString& caption) {
    auto* menu = new QMenu(caption, this);
    nameControl(*menu, name);
    menu->menuAction()->setObjectName(name);
    // Appended in call order, which is the order on the menu bar.
    m_menuBarActions.append(menu->menuAction());
    return menu;
}

QAction* ChildWindow::addMenuBarCommand(const QString& name, const QString& caption) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    m_menuBarActions.append(action);
    return action;
}

QAction* ChildWindow::addMenuItem(QMenu& menu, const QString& name, const QString& caption) {
    QAction* action = menu.addAction(caption);
    action->setObjectName(name);
    return action;
}

QPushButton* ChildWindow::addButton(const QString& name, const QString& caption) {
    auto* button = new CaptionButton(caption, this);
    nameControl(*button, name);
    // Not auto-default, so Enter presses no button of the window.
    button->setAutoDefault(false);
    return button;
}

QPushButton* ChildWindow::addCloseCommands(const QString& buttonName, const QString& menuName,
                                           const QString& menuCaption,
                                           const std::function<void()>& close) {
    QPushButton* button = addButton(buttonName, QStringLiteral("Close"));
    // With this as context, both connections end when the window goes.
    connect(addMenuBarCommand(menuName, menuCaption), &QAction::triggered, this, close);
    connect(button, &QPushButton::clicked, this, close);
    return button;
}

void ChildWindow::place(QWidget& control, int left, int top, int width, int height) const {
    control.setGeometry(m_twips.rect(left, top, width, height));
}

// The title bar's close control hides the window; it is never destroyed.
void ChildWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the widget; hiding the subwindow takes the place of closing.
    event->ignore();
    hideWindow();
}

bool ChildWindow::takesTab(const QWidget& control) const {
    // The control must take Tab focus, have no focus proxy, be enabled, lie inside this window,
    // and be visible whenever the window is.
    return (control.focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !control.focusProxy() &&
           control.isEnabled() && isAncestorOf(&control) && control.isVisibleTo(this);
}

QWidget* ChildWindow::nextControl(QWidget& from, bool forward) const {
    for (QWidget* w = &from;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // A broken focus chain yields no control.
        if (!w)
            return nullptr;
        // Round to where it started: a window whose one control has the focus keeps it.
        if (w == &from)
            return takesTab(from) ? &from : nullptr;
        if (takesTab(*w))
            return w;
    }
}

ChildWindow* ChildWindow::holding(QWidget& widget) {
    for (QWidget* w = &widget; w; w = w->parentWidget())
        if (auto* window = qobject_cast<ChildWindow*>(w))
            return window;
    return nullptr;
}

// Qt's way round would stop at the child window's frame between the last control and the
// first, where the keys reach no control and a screen reader announces the frame.
bool ChildWindow::focusNextPrevChild(bool next) {
    QWidget* const from = focusWidget();
    // With nothing focused, the walk starts from the window itself.
    QWidget* const to = nextControl(from ? *from : *this, next);
    // No control takes the focus, so the focus is left where it is.
    if (!to)
        return false;
    if (to == from) {
        // The keys stay where they are, and a screen reader says so again.
        QAccessibleEvent again(to, QAccessible::Focus);
        QAccessible::updateAccessibility(&again);
        return true;
    }
    // The reason tells the control which way it was reached, as Qt's own Tab handling does.
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool ChildWindow::eventFilter(QObject* watched, QEvent* event) {
    // These come only when the subwindow itself is shown or hidden, not when an ancestor is.
    if (watched == m_subWindow &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        emit shownChanged();
    // The event is never consumed.
    return QWidget::eventFilter(watched, event);
}

} // namespace tarnwick
