/*
 * Decides whether a backup still matches its source by comparing the two files' statuses. Each
 * file is looked at through its found folder where found is given, else by a full lookup, and the
 * stamp precision of the target's drive is fetched only when needed.
 */
#include "files/backup_matches.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwick {

bool backupMatches(const PathResolution& paths, const QString& source, const QString& target,
                   FoundFolders* found, QHash<dev_t, StampPrecision>* precisions) {
    std::optional<struct stat> file;
    if (found) {
        if (const auto entry = paths.foundEntry(source, *found))
            file = entry->linkedStatus();
    }
    if (!file) {
        const auto existing = paths.resolveExisting(source);
        if (!existing)
            return false;
        file = existing->status;
    }
    struct stat backup;
    int folder = -1;
    QByteArray host;
    std::optional<PathResolution::FoundEntry> entry;
    if (found)
        entry = paths.foundEntry(target, *found);
    // A held folder lets the target be looked at without a lookup; failing that, the resolved host
    // path is used and kept for the precision probe.
    if (entry && entry->held >= 0 &&
        ::fstatat(entry->held, entry->nameInFolder(), &backup, AT_SYMLINK_NOFOLLOW) == 0) {
        folder = entry->held;
    } else {
        const auto resolved = paths.resolve(target);
        if (!resolved || !resolved->exists || ::lstat(resolved->host.constData(), &backup) != 0)
            return false;
        host = resolved->host;
    }
    const auto precision = [&] {
        return folder >= 0 ? stampPrecisionOf(folder) : stampPrecisionAt(host.constData());
    };
    if (!precisions)
        return stampsMatch(*file, backup, precision());
    // Cached by the backup's device, so precision() runs only once for each device seen.
    auto known = precisions->constFind(backup.st_dev);
    if (known == precisions->cend())
        known = precisions->insert(backup.st_dev, precision());
    return stampsMatch(*file, backup, *known);
}

} // namespace tarnwick
