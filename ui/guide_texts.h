#pragma once

#include <QString>

namespace tarnwick {

// The fixed texts of the About window and the two guides; lines joined by CR LF, with no
// line break after the last.
QString AboutText();
QString ManualGuideText();
QString DragAndDropGuideText();

} // namespace tarnwick
