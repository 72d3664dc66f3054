#include "files/job_volumes.h"

#include "core/path_text.h"
#include "core/path_text_rules.h"
#include "core/shown_name.h"
#include "files/drives/host_names.h"
#include "files/drives/host_paths.h"

#include <QFile>
#include <QFileInfo>

namespace tarnwick {

namespace {

// The host path of a pivot on a ready drive; none where the drive is away or unknown.
std::optional<QByteArray> pivotHostPath(const DriveTable& table, const QString& pivot) {
    const std::optional<QChar> letter = DriveLetterOf(pivot);
    const QByteArray* folder = letter ? table.readyHostFolder(*letter) : nullptr;
    if (!folder || climbsUp(pivot.mid(2)))
        return std::nullopt;
    QByteArray path = *folder;
    appendNames(path, pivot.mid(2));
    return path;
}

// Where a pivot lies on a drive that stands for a volume, that volume and the pivot's
// folder below its top ("\Bak").
std::optional<JobVolume> volumeOf(const DriveTable& table, const MountedVolumes& mounts,
                                  const QString& pivot) {
    const std::optional<QChar> letter = DriveLetterOf(pivot);
    const std::optional<QByteArray> path = pivotHostPath(table, pivot);
    if (!path)
        return std::nullopt;
    const auto drive = std::find_if(table.drives().cbegin(), table.drives().cend(),
                                    [&](const Drive& d) { return d.letter == *letter; });
    // The default table knows which drives are volumes; a table given by hand does not,
    // and there everything off the root file system is taken for one.
    const MountEntry* mount = mounts.mountHolding(*path);
    const bool onVolume = table.followsMounts() ? drive != table.drives().cend() && drive->volume
                                                : mount && mount != mounts.mountHolding("/");
    if (!onVolume)
        return std::nullopt;
    const std::optional<VolumePlace> place = mounts.placeOf(*path);
    if (!place)
        return std::nullopt;
    const std::optional<QString> folder = strictUtf8Text(place->folder);
    if (!folder)
        return std::nullopt;
    return JobVolume{place->volume.uuid, place->volume.label,
                     QString(*folder).replace(u'/', u'\\')};
}

// How the person knows the drive: by its label, else by its UUID.
QString driveName(const QString& label, const QString& uuid, bool backup) {
    const QString kind = backup ? QStringLiteral("backup drive") : QStringLiteral("source drive");
    if (!label.isEmpty())
        return kind + u' ' + ShownName(label);
    return QStringLiteral("%1 with the UUID %2").arg(kind, ShownName(uuid));
}

// The files below the old source pivot, moved below the new one; the others as they are.
QStringList movedFiles(const QStringList& files, const QString& from, const QString& to) {
    const QString old = TrimDriveRoot(from);
    QStringList moved;
    moved.reserve(files.size());
    for (const QString& file : files) {
        const bool below =
            file.size() > old.size() + 1 && file.at(old.size()) == u'\\' &&
            DriveLetterOf(file) == DriveLetterOf(old) &&
            QStringView(file).sliced(2, old.size() - 2) == QStringView(old).sliced(2);
        moved.append(below ? JoinPathText(to, QStringView(file).sliced(old.size() + 1)) : file);
    }
    return moved;
}

// Where the pivot with a volume stands now, or why it stands nowhere.
std::variant<QString, VolumeMissing, VolumeUnreachable> resolvePivot(const JobVolume& volume,
                                                                     bool backup,
                                                                     const DriveTable& table,
                                                                     const MountedVolumes& mounts) {
    QByteArray folder;
    appendNames(folder, volume.folder);
    if (folder.isEmpty())
        folder = "/";
    const std::optional<QByteArray> path = mounts.hostPathOf({volume.uuid, volume.label}, folder);
    if (!path)
        return VolumeMissing{volume.label, volume.uuid, backup};
    const QString name = driveName(volume.label, volume.uuid, backup);
    const std::optional<QString> text = table.pathTextForHostPath(QFile::decodeName(*path));
    const std::optional<QChar> letter = text ? DriveLetterOf(*text) : std::nullopt;
    if (!letter || !table.isReady(*letter))
        return VolumeUnreachable{QStringLiteral("The %1 is mounted at %2, which no drive letter "
                                                "reaches.")
                                     .arg(name, ShownName(QFile::decodeName(*path)))};
    if (!QFileInfo(QFile::decodeName(*path)).isDir())
        return VolumeUnreachable{
            QStringLiteral("The folder %1 is not on the %2.").arg(ShownName(volume.folder), name)};
    return *text;
}

} // namespace

SavedJob withPivotVolumes(SavedJob job, const DriveTable& table, const MountedVolumes& mounts) {
    job.sourceVolume = volumeOf(table, mounts, job.sourcePivot);
    job.backupVolume = volumeOf(table, mounts, job.backupPivot);
    return job;
}

ResolvedJob resolvePivotVolumes(const SavedJob& job, const DriveTable& table,
                                const MountedVolumes& mounts) {
    SavedJob resolved = job;
    for (const bool backup : {true, false}) {
        const std::optional<JobVolume>& volume = backup ? job.backupVolume : job.sourceVolume;
        if (!volume)
            continue;
        auto pivot = resolvePivot(*volume, backup, table, mounts);
        if (auto* missing = std::get_if<VolumeMissing>(&pivot))
            return std::move(*missing);
        if (auto* unreachable = std::get_if<VolumeUnreachable>(&pivot))
            return std::move(*unreachable);
        QString& text = backup ? resolved.backupPivot : resolved.sourcePivot;
        if (!backup)
            resolved.files = movedFiles(job.files, job.sourcePivot, std::get<QString>(pivot));
        text = std::get<QString>(std::move(pivot));
    }
    return resolved;
}

QString volumeMissingText(const VolumeMissing& missing) {
    return QStringLiteral("The %1 is not plugged in.")
        .arg(driveName(missing.label, missing.uuid, missing.backup));
}

} // namespace tarnwick
