/*
 * Gives Qt's accessibility layer an interface for menu items that carry a shortcut, so a screen
 * reader gets their name, place, state, press action and key binding. install registers
 * shortcutItemFactory, which Qt asks about each object; it answers only for a QAction with a
 * shortcut that belongs to a menu, and returns nullptr otherwise, leaving the object to Qt's own
 * interfaces. Each query first checks that the menu and the action are still there, and a missing
 * one yields empty or default answers.
 */
#include "shortcut_menu_item_accessible.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QWindow>

namespace tarnwick {

namespace {

// The class name is checked as well, so only objects that Qt asks about as a plain QAction get
// this interface.
QAccessibleInterface* shortcutItemFactory(const QString& className, QObject* object) {
    auto* item = qobject_cast<QAction*>(object);
    if (className != QLatin1String("QAction") || !item || item->shortcut().isEmpty())
        return nullptr;
    // The first menu among the action's owners is taken.
    for (QObject* owner : item->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(owner))
            return new ShortcutMenuItemAccessible(menu, item);
    return nullptr;
}

} // namespace

ShortcutMenuItemAccessible::ShortcutMenuItemAccessible(QMenu* menu, QAction* item)
    : m_menu(menu)
    , m_item(item) {}

void ShortcutMenuItemAccessible::install() {
    QAccessible::installFactory(shortcutItemFactory);
}

// Only the first key combination is used, with modifiers in Control, Alt, Shift order and the key
// in lower case: Ctrl+Shift+S gives "<Control><Shift>s". Other modifiers are left out.
QString ShortcutMenuItemAccessible::acceleratorText(const QKeySequence& shortcut) {
    if (shortcut.isEmpty())
        return QString();
    const QKeyCombination first = shortcut[0];
    QString text;
    const Qt::KeyboardModifiers modifiers = first.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        text += QStringLiteral("<Control>");
    if (modifiers & Qt::AltModifier)
        text += QStringLiteral("<Alt>");
    if (modifiers & Qt::ShiftModifier)
        text += QStringLiteral("<Shift>");
    return text + QKeySequence(first.key()).toString(QKeySequence::PortableText).toLower();
}

bool ShortcutMenuItemAccessible::isValid() const {
    return m_menu && m_item;
}

QObject* ShortcutMenuItemAccessible::object() const {
    return m_item;
}

QWindow* ShortcutMenuItemAccessible::window() const {
    return m_menu ? m_menu->windowHandle() : nullptr;
}

QAccessibleInterface* ShortcutMenuItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(m_menu);
}

QAccessibleInterface* ShortcutMenuItemAccessible::child(int) const {
    return nullptr;
}

int ShortcutMenuItemAccessible::childCount() const {
    return 0;
}

int ShortcutMenuItemAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QAccessibleInterface* ShortcutMenuItemAccessible::childAt(int, int) const {
    return nullptr;
}

QString ShortcutMenuItemAccessible::text(QAccessible::Text t) const {
    if (!m_item)
        return QString();
    switch (t) {
    case QAccessible::Name:
        // The caption without its access key's mark, as the menu shows it.
        return QString(m_item->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    case QAccessible::Accelerator:
        // In the platform's own text, unlike the key binding below.
        return m_item->shortcut().toString(QKeySequence::NativeText);
    default:
        return QString();
    }
}

// The item's texts come from the action and cannot be set through this interface.
void ShortcutMenuItemAccessible::setText(QAccessible::Text, const QString&) {}

QRect ShortcutMenuItemAccessible::rect() const {
    if (!isValid())
        return QRect();
    // actionGeometry is relative to the menu, so its corner is mapped to screen coordinates.
    const QRect place = m_menu->actionGeometry(m_item);
    return QRect(m_menu->mapToGlobal(place.topLeft()), place.size());
}

QAccessible::Role ShortcutMenuItemAccessible::role() const {
    return QAccessible::MenuItem;
}

QAccessible::State ShortcutMenuItemAccessible::state() const {
    QAccessible::State s;
    if (!isValid())
        return s;
    s.focusable = true;
    s.invisible = !m_menu->isVisible() || !m_item->isVisible();
    s.focused = m_menu->activeAction() == m_item;
    s.disabled = !m_item->isEnabled();
    s.hotTracked = m_menu->style()->styleHint(QStyle::SH_Menu_MouseTracking);
    s.checkable = m_item->isCheckable();
    s.checked = m_item->isChecked();
    return s;
}

void* ShortcutMenuItemAccessible::interface_cast(QAccessible::InterfaceType type) {
    // Only the action interface is offered.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
}

QStringList ShortcutMenuItemAccessible::actionNames() const {
    // A disabled item offers no action.
    if (!m_item || !m_item->isEnabled())
        return {};
    return {pressAction()};
}

// As a click on the item: the menu closes and the command is given.
void ShortcutMenuItemAccessible::doAction(const QString& actionName) {
    if (!isValid() || !m_item->isEnabled() || actionName != pressAction())
        return;
    // The menu is hidden before the action is triggered, as a click would do.
    m_menu->hide();
    m_item->trigger();
}

QStringList ShortcutMenuItemAccessible::keyBindingsForAction(const QString& actionName) const {
    if (!m_item || actionName != pressAction())
        return {};
    // The key binding is the third of three ";"-separated fields, with the first two left empty.
    return {QStringLiteral(";;") + acceleratorText(m_item->shortcut())};
}

} // namespace tarnwick
