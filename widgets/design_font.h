#pragma once

#include <QFont>

namespace tarnwick {

// The windows' font face, "MS Sans Serif", at a point size; a sans-serif face stands in
// where that face is missing.
QFont designFont(qreal pointSize, bool bold = false);

} // namespace tarnwick
