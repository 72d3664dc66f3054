#pragma once

#include <QString>

namespace tarnwick {

struct PathComponent {
    QString first;
    QString rest;
};

// Splits the next folder name off a destination folder text: a drive prefix gives an
// empty name and the rest from its backslash on; "\name\more" gives name and "\more";
// "\\name" skips the doubled backslash; anything else gives two empty texts.
PathComponent NextPathComponent(const QString& s);

} // namespace tarnwick
