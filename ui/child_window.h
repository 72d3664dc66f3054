#pragma once

#include "widgets/twips.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPushButton;

namespace tarnwick {

// How a child window is designed: its name and title, the size of its client area and
// the place of that area in the frame's client area, in twips, and whether its title bar
// has a maximize button (every child window can be minimized and closed).
struct ChildWindowDesign {
    QString name;
    QString title;
    int clientWidth = 0;
    int clientHeight = 0;
    int left = 0;
    int top = 0;
    bool maximizeButton = false;
};

// A child window of the frame, with a fixed size. It is made once and lives as long as the
// program: it is shown and hidden, and closing it through its title bar hides it. Its
// menu bar stands in the frame's menu bar while it is the active child window.
class ChildWindow : public QWidget {
    Q_OBJECT
public:
    ChildWindow(const ChildWindowDesign& design, const TwipsScale& twips,
                QWidget* parent = nullptr);

    // Puts the window into the frame's MDI area at its stored place, hidden.
    void attachTo(QMdiArea& area);
    QMdiSubWindow* subWindow() const { return m_subWindow; }
    const TwipsScale& twips() const { return m_twips; }

    // The commands and menus of the window's menu bar, in their order on the bar.
    const QList<QAction*>& menuBarActions() const { return m_menuBarActions; }

    // Shown while visible in the frame, also while minimized.
    bool isShown() const;
    // Shows the window (and the frame with it) in its present window state.
    void showWindow();
    void hideWindow();
    // In front of every other child window, and the active one.
    void bringToFront();
    // Neither minimized nor maximized.
    void showNormalState();

    // Whether Tab can give the focus to control, one of this window's.
    bool takesTab(const QWidget& control) const;
    // The control of this window that Tab (forward) or Shift+Tab reaches from `from`, going
    // round its controls alone: `from` itself where it is the only one; none where no
    // control takes the focus.
    QWidget* nextControl(QWidget& from, bool forward) const;
    // The child window that holds widget, if one does.
    static ChildWindow* holding(QWidget& widget);

signals:
    // The window was shown or hidden; the frame then sets its menu bar.
    void shownChanged();

protected:
    // A menu with items on the menu bar; name is the menu's design name.
    QMenu* addMenuBarMenu(const QString& name, const QString& caption);
    // A command standing on the menu bar itself.
    QAction* addMenuBarCommand(const QString& name, const QString& caption);
    QAction* addMenuItem(QMenu& menu, const QString& name, const QString& caption);
    // A push button named as designed, which Enter does not press.
    QPushButton* addButton(const QString& name, const QString& caption);
    // The window's "Close" button and its close command on the menu bar, which both call
    // close; the button is placed by the caller.
    QPushButton* addCloseCommands(const QString& buttonName, const QString& menuName,
                                  const QString& menuCaption, const std::function<void()>& close);
    // Places a control at its design place and size, in twips from the top-left corner of
    // its parent.
    void place(QWidget& control, int left, int top, int width, int height) const;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab go round the window's own controls, as in a dialog.
    bool focusNextPrevChild(bool next) override;

private:
    ChildWindowDesign m_design;
    TwipsScale m_twips;
    QMdiSubWindow* m_subWindow = nullptr;
    QList<QAction*> m_menuBarActions;
};

} // namespace tarnwick
