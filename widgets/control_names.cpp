#include "widgets/control_names.h"

#include <QComboBox>
#include <QLabel>

namespace tarnwick {

void nameControl(QWidget& control, const QString& designName, const QString& spokenName) {
    control.setObjectName(designName);
    if (spokenName.isEmpty())
        return;
    control.setAccessibleName(spokenName);
    // A combo box's name on the bus is its value here, and its label tells what it is: a label
    // that shows nothing stands in where the window shows none.
    if (qobject_cast<QComboBox*>(&control) && control.parentWidget()) {
        auto* label = new QLabel(spokenName, control.parentWidget());
        label->setBuddy(&control);
        label->hide();
    }
}

void giveHelp(QWidget& control, const QString& help) {
    control.setWhatsThis(help);
    control.setAccessibleDescription(help);
}

} // namespace tarnwick
