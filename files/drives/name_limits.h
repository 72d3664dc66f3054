#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

// What of a host path is longer than its drive or the system takes, and by how much: the
// numbers a person needs to shorten it.
struct LengthBreach {
    enum class Part {
        Name, // the path's last name, by its drive's limit
        Path, // the whole path, by the system's (PATH_MAX, its closing zero byte included)
    };
    Part part = Part::Name;
    qint64 length = 0;
    qint64 limit = 0;
    // Counted in characters as UTF-16 counts them (FAT and exFAT keep names so), else bytes.
    bool inCharacters = false;
};

// The breach of a host path that the system refused as too long (ENAMETOOLONG), where it
// has one: the whole path at PATH_MAX bytes or more, or its last name past the limit of the
// file system that would hold it, found from the nearest folder above it that exists
// (statfs: its type, and f_namelen). FAT and exFAT count a name in UTF-16 characters, at most
// 255, whatever f_namelen says; they are known by their type, or, behind FUSE, by the mount
// table's type ("fuse.fusefat") or the boot sector of the device mounted ("fuseblk").
// Costs a few system calls; called only for a copy that failed.
std::optional<LengthBreach> lengthBreachOf(const QByteArray& hostPath);

} // namespace tarnwick
