#pragma once

#include <QByteArray>

#include <optional>

#include <sys/stat.h>

namespace tarnwick {

// Whether a host folder tells apart names that differ only in case (ext4, tmpfs, a network
// volume) or takes them for one name (FAT, exFAT, a case-folding folder). An entry of the
// folder whose name holds a letter shows it: under the other case of its letters, a folder
// that tells names apart finds no entry, one that does not finds the same. A folder
// without such an entry is asked through a probe file of the temporary copies' prefix,
// made and removed at once (a leftover of it, where the program is cut off between the
// two, is removed as any temporary copy is). None where the folder can be neither read
// nor written.
std::optional<bool> folderTellsCaseApart(const QByteArray& folder);

// The same, seen through one entry of the folder held open, whose status (links not
// followed) is at hand: true where the other case of its ASCII letters finds nothing,
// false where it finds the entry itself, none where that cannot tell (a name without such
// letters, two files of those names, a FUSE driver that numbers each spelling apart, an
// error).
std::optional<bool> caseRuleSeenThrough(int folder, const char* name, const struct stat& entry);

} // namespace tarnwick
