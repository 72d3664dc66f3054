#include "backup_target.h"

#include "backup_extensions.h"
#include "path_text.h"

#include <QStringBuilder>

namespace tarnwick {

bool LiesBelowPivot(const QString& folder, const QString& given) {
    // A drive's top folder given with its backslash ("d:\") is the whole drive, as "d:" is.
    const QStringView pivot =
        given.size() == 3 && IsRooted(given) ? QStringView(given).first(2) : QStringView(given);
    if (pivot.isEmpty() || folder.size() < pivot.size())
        return false;
    if (QStringView(folder).left(pivot.size()).compare(pivot, Qt::CaseInsensitive) != 0)
        return false;
    return folder.size() == pivot.size() || pivot.endsWith(u'\\') ||
           folder.at(pivot.size()) == u'\\';
}

namespace {

// The texts for an entry below fromPivot, whose target has the name given.
std::optional<BackupTarget> deriveTarget(const SelectionEntry& entry, const QString& sourcePivot,
                                         const QString& backupPivot, const BackupTarget* sameFolder,
                                         const auto& targetName) {
    BackupTarget target;
    if (sameFolder) {
        target.relativePart = sameFolder->relativePart;
        target.destinationFolder = sameFolder->destinationFolder;
    } else {
        if (!LiesBelowPivot(entry.FolderPath, sourcePivot))
            return std::nullopt;
        // The relative part keeps the letters of the folder as written; it never begins
        // with a backslash, also where a dropped path doubled one.
        qsizetype start = sourcePivot.size();
        while (start < entry.FolderPath.size() && entry.FolderPath.at(start) == u'\\')
            ++start;
        target.relativePart = entry.FolderPath.mid(start);
        target.destinationFolder = target.relativePart.isEmpty()
                                       ? backupPivot
                                       : JoinPathText(backupPivot, target.relativePart);
    }
    target.targetName = targetName();
    target.targetPath = JoinPathText(target.destinationFolder, target.targetName);
    target.sourcePath = entry.fullPath();
    return target;
}

} // namespace

std::optional<BackupTarget> DeriveBackupTarget(const SelectionEntry& entry,
                                               const QString& sourcePivot,
                                               const QString& backupPivot, const QString& extension,
                                               const BackupTarget* sameFolder) {
    return deriveTarget(entry, sourcePivot, backupPivot, sameFolder, [&]() -> QString {
        // Joined in one piece.
        return extension.isEmpty() ? entry.FileName : entry.FileName % extension;
    });
}

bool TargetRule::takesName(const QString& name) const {
    return direction == Direction::Backup || endsWithExtension(name, extension);
}

std::optional<BackupTarget> TargetRule::derive(const SelectionEntry& entry,
                                               const BackupTarget* sameFolder) const {
    if (direction == Direction::Backup)
        return DeriveBackupTarget(entry, fromPivot, toPivot, extension, sameFolder);
    return deriveTarget(entry, fromPivot, toPivot, sameFolder,
                        [&] { return entry.FileName.chopped(extension.size()); });
}

bool StaysBelowBackupPivot(const BackupTarget& target) {
    // Forward slashes separate folders on the host as backslashes do.
    const auto isSeparator = [](QChar c) { return c == u'\\' || c == u'/'; };
    for (const QString& text : {target.relativePart, target.targetName}) {
        // Looked at character by character: a run checks every entry.
        for (qsizetype end = 2; end <= text.size(); ++end) {
            const qsizetype dots = end - 2;
            if (text[dots] == u'.' && text[dots + 1] == u'.' &&
                (dots == 0 || isSeparator(text[dots - 1])) &&
                (end == text.size() || isSeparator(text[end])))
                return false;
        }
    }
    return true;
}

} // namespace tarnwick
