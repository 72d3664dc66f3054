#pragma once

#include <optional>

namespace tarnwick {

// What a run learns of the kernel as it copies, once, and keeps to its end.
struct KernelFacts {
    // Whether a nameless file is linked by its descriptor (see linkNameless): true until
    // the first refusal.
    bool linksByDescriptor = true;
    // Whether nameless files can be named at all here; none until it was found out.
    std::optional<bool> namelessFilesNamed;
};

} // namespace tarnwick
