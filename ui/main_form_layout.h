#pragma once

#include "main_form_controls.h"

class QWidget;

namespace tarnwick {

class DriveTable;
class FileQueries;
class TwipsScale;

// Makes every control of the main window as designed: kind, caption, place and size,
// font, colours, and the tab order. The menus are the window's own (MainForm).
MainFormControls buildMainFormLayout(QWidget& form, const TwipsScale& twips, FileQueries& files,
                                     const DriveTable& drives);

} // namespace tarnwick
