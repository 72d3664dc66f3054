#pragma once

#include <QtGlobal>

namespace tarnwick {

// The unit of the sizes of test files, drives and limits.
constexpr qsizetype MiB = 1024 * 1024;

} // namespace tarnwick
