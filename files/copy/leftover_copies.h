#pragma once

#include <QByteArray>

namespace tarnwick {

// The prefix of the temporary name that a copy takes beside its target before it renames
// it over the target, or that a copy has on a drive without nameless files: a leftover
// one (the program was killed, the power cut) can be recognised.
inline constexpr char TemporaryCopyPrefix[] = ".tarnwick-copy-";

// Removes the temporary files in a host folder that copies left behind when their program
// was killed: regular files whose names begin with the prefix and that no running copy
// holds (a copy keeps its temporary file locked). Nothing else is touched. Returns how
// many were removed.
int removeLeftoverCopies(const QByteArray& folder);

} // namespace tarnwick
