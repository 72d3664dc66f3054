#include "widgets/control_names.h"

#include <QWidget>

namespace tarnwick {

void nameControl(QWidget& control, const QString& name, AccessibleNaming naming) {
    control.setObjectName(name);
    control.setAccessibleDescription(name);
    if (naming == AccessibleNaming::DesignNameIsName)
        control.setAccessibleName(name);
}

} // namespace tarnwick
