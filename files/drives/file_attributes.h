#pragma once

#include <QtGlobal>

#include <sys/stat.h>

namespace tarnwick {

// The attributes that a file's status gives it, hidden as its name says.
quint32 attributesOf(const struct stat& info, bool hidden);

} // namespace tarnwick
