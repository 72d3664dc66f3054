#pragma once

#include <QIcon>

namespace tarnwick {

// The icon that every window of the program carries: 32 x 32 and 16 x 16 pixels in the
// sixteen colours of the classic palette.
QIcon applicationIcon();

} // namespace tarnwick
