#pragma once

#include "files/drives/host_names.h"

#include <QByteArray>
#include <QScopeGuard>
#include <QString>
#include <QStringList>

#include <cstring>
#include <optional>

#include <dirent.h>

namespace tarnwick {

enum class EntryKind { Other, File, Folder };

// Calls visit(dir, entry) for every entry of a host folder but "." and ".."; false when
// the folder cannot be read.
template <typename Visit> bool forEachEntry(const QByteArray& folder, Visit visit) {
    DIR* dir = opendir(folder.constData());
    if (!dir)
        return false;
    const auto closeDir = qScopeGuard([dir] { closedir(dir); });
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            visit(dir, *entry);
    }
    return true;
}

// What an entry is, links followed.
EntryKind kindOf(DIR* dir, const dirent& entry);

// Case-blind alphabetical, names that differ only in case in exact order. Each name is
// folded once, not at every comparison: a folder may hold tens of thousands of files.
void sortNames(QStringList& names);

// The names of the entries of one kind in a host folder, sorted unless the order does not
// matter (a look-up); accept filters them.
enum class NameOrder { Sorted, AsRead };
template <typename Accept>
std::optional<QStringList> listNames(const QByteArray& folder, EntryKind kind, Accept accept,
                                     NameOrder order = NameOrder::Sorted) {
    QStringList names;
    const bool readable = forEachEntry(folder, [&](DIR* dir, const dirent& entry) {
        if (!accept(entry.d_name) || kindOf(dir, entry) != kind)
            return;
        if (std::optional<QString> text = pathTextName(entry.d_name))
            names.append(*text);
    });
    if (!readable)
        return std::nullopt;
    if (order == NameOrder::Sorted)
        sortNames(names);
    return names;
}

} // namespace tarnwick
