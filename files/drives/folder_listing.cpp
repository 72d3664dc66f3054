#include "files/drives/folder_listing.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace tarnwick {

// What an entry is, links followed.
EntryKind kindOf(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_REG)
        return EntryKind::File;
    if (entry.d_type == DT_DIR)
        return EntryKind::Folder;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return EntryKind::Other;
    struct stat info;
    if (fstatat(dirfd(dir), entry.d_name, &info, 0) != 0)
        return EntryKind::Other;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    return S_ISDIR(info.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

// Case-blind alphabetical, names that differ only in case in exact order. Each name is
// folded once, not at every comparison: a folder may hold tens of thousands of files.
void sortNames(QStringList& names) {
    QList<std::pair<QString, QString>> keyed; // folded name, name
    keyed.reserve(names.size());
    for (QString& name : names)
        keyed.emplace_back(name.toCaseFolded(), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < keyed.size(); ++i)
        names[i] = std::move(keyed[i].second);
}

} // namespace tarnwick
