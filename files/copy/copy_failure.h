#pragma once

#include "core/copy_result.h"
#include "files/copy/host_copy_result.h"

#include <QByteArray>

namespace tarnwick {

// The step of a copy that failed, which tells what the system's error means: making the
// copy's file in the target's folder, writing its bytes, times and bits, or giving the copy
// the target's name. (A sync that fails is told by the group of copies, CopyGroup.)
enum class CopyStep { Creating, Writing, Naming };

// A copy that failed at step with the system's error, for the host path target.
HostCopyResult failureAt(CopyStep step, int error, const QByteArray& target);

// What a copy came to, in the terms of the core: the cause that the user acts on.
CopyResult copyResultOf(const HostCopyResult& copy);

} // namespace tarnwick
