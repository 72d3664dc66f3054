#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QMenu;

namespace tarnwick {

// A menu item with a shortcut ("Open Job…", Ctrl+O) as the accessibility bus sees it: as
// Qt shows any menu item, and with its shortcut where a screen reader looks for it. Qt gives
// the shortcut as a bare key binding, which Orca takes for the item's access key and does
// not say; here it is the binding's accelerator ("<mnemonic>;<path>;<accelerator>").
class ShortcutMenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ShortcutMenuItemAccessible(QMenu* menu, QAction* item);

    // Makes the bus see every menu item of the program that has a shortcut this way; to be
    // called once the application object exists (more calls do no harm).
    static void install();

    // "<Control>o" for Ctrl+O: a key sequence as a screen reader reads an accelerator.
    static QString acceleratorText(const QKeySequence& shortcut);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_item;
};

} // namespace tarnwick
