#include "keyboard_menu_bar.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QProxyStyle>

#include <utility>

namespace tarnwick {

namespace {

// The desktop's style decides whether Alt alone goes to the menu bar; this bar always
// takes it.
class AltKeyNavigationStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent)
    : QMenuBar(parent) {
    auto* style = new AltKeyNavigationStyle;
    style->setParent(this);
    setStyle(style);
}

void KeyboardMenuBar::takeF10(QWidget& window) {
    // An action of the bar would stand on it as an item; the window holds it.
    auto* menuKey = new QAction(this);
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    connect(menuKey, &QAction::triggered, this, &KeyboardMenuBar::highlightFirstMenu);
    window.addAction(menuKey);
}

// The bar enters its keyboard state when it sees Alt go down and up alone in its window;
// the control with the focus gets the same key events as from the keyboard.
void KeyboardMenuBar::highlightFirstMenu() {
    QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : window();
    for (auto [type, modifiers] : {std::pair{QEvent::ShortcutOverride, Qt::AltModifier},
                                   std::pair{QEvent::KeyPress, Qt::AltModifier},
                                   std::pair{QEvent::KeyRelease, Qt::NoModifier}}) {
        QKeyEvent event(type, Qt::Key_Alt, modifiers);
        QApplication::sendEvent(receiver, &event);
    }
}

} // namespace tarnwick
