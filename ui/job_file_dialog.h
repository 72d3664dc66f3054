#pragma once

#include <QString>

class QWidget;

namespace tarnwick {

enum class JobFileUse { Save, Open };

// Asks for a job's file in the desktop's file dialog, modal over parent's window: in the
// jobs folder (made first for a save), showing job files, a name without suffix taking
// ".job". The path chosen, or empty where the user cancelled.
QString askForJobFile(QWidget& parent, JobFileUse use);

} // namespace tarnwick
