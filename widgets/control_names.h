#pragma once

#include <QString>

class QWidget;

namespace tarnwick {

enum class AccessibleNaming {
    // Buttons, labels and frames: the caption stays the accessible name.
    CaptionIsName,
    // Lists, tables, text and combo boxes have no caption: the design name is their name.
    DesignNameIsName,
};

// Gives a control its design name ("StartCmd", "List2") as object name and accessible
// description, and as accessible name where the control has no caption.
void nameControl(QWidget& control, const QString& name,
                 AccessibleNaming naming = AccessibleNaming::CaptionIsName);

} // namespace tarnwick
