#pragma once

#include <QString>

namespace tarnwick {

// The program joins lines with CR LF; the text widgets break lines at LF alone and would
// show the CR as a second break.
inline QString displayLines(QString text) {
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace tarnwick
