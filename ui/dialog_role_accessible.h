#pragma once

namespace tarnwick {

// Makes the accessibility bus see the About window as a dialog: a screen reader then reads
// the window's text, as it reads a message box's, when the focus comes into it. To be
// called once the application object exists (more calls do no harm).
void installDialogRoleAccessible();

} // namespace tarnwick
