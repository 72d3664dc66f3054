/*
 * Installs an accessibility factory that gives the About window the dialog role and leaves every
 * other class to Qt.
 */
#include "dialog_role_accessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace tarnwick {

namespace {

QAccessibleInterface* dialogRoleFactory(const QString& className, QObject* object) {
    // Matched by qualified class name; other classes get null.
    if (className == QLatin1String("tarnwick::AboutForm") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    return nullptr;
}

} // namespace

void installDialogRoleAccessible() {
    QAccessible::installFactory(dialogRoleFactory);
}

} // namespace tarnwick
