#include "files/host_file_services.h"

#include "core/path_text.h"
#include "core/run_progress.h"
#include "files/backup_matches.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/read_back.h"
#include "files/drives/file_attributes.h"
#include "files/drives/folder_listing.h"
#include "files/drives/host_names.h"
#include "files/drives/host_paths.h"
#include "files/host_copy_session.h"
#include "files/length_checked_session.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

HostFileServices::HostFileServices(DriveTable table)
    : m_paths(std::move(table)) {}

HostFileServices::~HostFileServices() {
    // A session refers to the services: it ends first.
    Q_ASSERT(!m_session);
}

std::unique_ptr<CopySession> HostFileServices::StartRun(RunProgress& progress, CopyCheck check,
                                                        const RunSources& sources) {
    Q_ASSERT(!m_session);
    m_trusted.reset();
    // A name or path too long is told by the numbers, from the target's host path: as
    // resolved where it can be, else as its drive's folder and its names would make it.
    return std::make_unique<LengthCheckedSession>(
        std::make_unique<HostCopySession>(m_paths, progress, check == CopyCheck::ReadBack, sources,
                                          m_session, m_flightRule),
        [this](const QString& target) -> std::optional<QByteArray> {
            if (std::optional<QByteArray> host = HostPath(target))
                return host;
            const std::optional<QChar> letter = DriveLetterOf(target);
            const std::optional<QString> folder =
                letter ? m_paths.driveTable().hostFolder(*letter) : std::nullopt;
            if (!folder)
                return std::nullopt;
            QByteArray host = QFile::encodeName(*folder);
            appendNames(host, QStringView(target).sliced(2));
            return host;
        });
}

void HostFileServices::ForgetFound() {
    m_trusted.reset();
}

void HostFileServices::TrustFound() {
    m_trusted.emplace();
}

bool HostFileServices::BackupMatches(const QString& source, const QString& target) {
    return backupMatches(m_paths, source, target, m_trusted ? &*m_trusted : nullptr, nullptr);
}

BackupComparison HostFileServices::CompareBackup(const QString& source, const QString& target,
                                                 RunProgress& progress) {
    const auto unreadable = [](ComparisonFinding finding, int error) {
        return BackupComparison{finding, -1, error};
    };
    const std::optional<PathResolution::Resolved> from = m_paths.resolve(source);
    if (!from || !from->exists)
        return unreadable(ComparisonFinding::SourceUnreadable, ENOENT);
    // Non-blocking and looked at before it is read: a FIFO or device is never waited on.
    constexpr int ReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    const FileDescriptor file(::open(from->host.constData(), ReadFlags));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        return unreadable(ComparisonFinding::SourceUnreadable, errno);
    if (!S_ISREG(status.st_mode))
        return unreadable(ComparisonFinding::SourceUnreadable,
                          S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
    const std::optional<PathResolution::Resolved> to = m_paths.resolve(target);
    if (!to || !to->exists)
        return {ComparisonFinding::Missing};
    // A link under the backup's name is no backup, wherever it leads.
    const FileDescriptor backup(::open(to->host.constData(), ReadFlags | O_NOFOLLOW));
    if (backup.get() < 0)
        return errno == ELOOP ? BackupComparison{ComparisonFinding::BackupNotFile}
                              : unreadable(ComparisonFinding::BackupUnreadable, errno);
    struct stat kept;
    if (::fstat(backup.get(), &kept) != 0)
        return unreadable(ComparisonFinding::BackupUnreadable, errno);
    if (!S_ISREG(kept.st_mode))
        return {ComparisonFinding::BackupNotFile};
    progress.verifying(0, kept.st_size);
    const ReadBack found =
        readBackAndCompare(backup.get(), file.get(), status.st_size, [&](qint64 bytes) {
            progress.verifying(bytes, kept.st_size);
            return !progress.stopRequested();
        });
    switch (found.found) {
    case ReadBack::Found::Same:
        return {ComparisonFinding::Same};
    case ReadBack::Found::Differs:
        return {ComparisonFinding::Differs, found.at};
    case ReadBack::Found::Shorter:
        return {ComparisonFinding::Shorter, found.at};
    case ReadBack::Found::Longer:
        return {ComparisonFinding::Longer, found.at};
    case ReadBack::Found::CopyUnreadable:
        return unreadable(ComparisonFinding::BackupUnreadable, found.error);
    case ReadBack::Found::SourceUnreadable:
        return unreadable(ComparisonFinding::SourceUnreadable, found.error);
    case ReadBack::Found::Stopped:
        break;
    }
    return {ComparisonFinding::Stopped};
}

bool HostFileServices::MakeFolder(const QString& name) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolve(name);
    if (!resolved || resolved->exists || resolved->isDriveFolder())
        return false;
    const QByteArray folder = parentFolder(resolved->host);
    const std::optional<FolderNameIndex::Stamp> before =
        resolved->folderStamp ? resolved->folderStamp : FolderNameIndex::stampOf(folder);
    if (mkdir(resolved->host.constData(), 0777) != 0)
        return false;
    m_paths.names().recordAdded(folder, resolved->lastName(), before);
    // Copies into the new folder need not read it to find names or leftovers.
    m_paths.names().recordMade(resolved->host);
    if (m_session)
        m_session->folderMade(resolved->host);
    return true;
}

bool HostFileServices::ChangeDrive(const QString& text) {
    if (text.isEmpty() || !IsDriveLetter(text[0]) || !m_paths.driveTable().isReady(text[0]))
        return false;
    m_paths.setCurrentDrive(text[0]);
    return true;
}

bool HostFileServices::ChangeFolder(const QString& path) {
    // As on Windows, a path on another drive moves that drive's current folder and leaves
    // the current drive as it is. A drive's root is entered for every destination of a
    // backup run, so it needs no more than the drive's readiness.
    if (path.size() == 3 && DriveLetterOf(path) && isSeparator(path[2])) {
        if (!m_paths.driveTable().isReady(path[0]))
            return false;
        m_paths.setCurrentFolder(path[0], QStringList());
        return true;
    }
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(path);
    if (!resolved)
        return false;
    m_paths.setCurrentFolder(resolved->drive, resolved->names());
    return true;
}

std::optional<struct stat> HostFileServices::statusTakenAsFound(const QString& path) {
    if (!m_trusted)
        return std::nullopt;
    // A file that is not where its folder was found is looked up the careful way.
    const std::optional<PathResolution::FoundEntry> found = m_paths.foundEntry(path, *m_trusted);
    return found ? found->linkedStatus() : std::nullopt;
}

std::optional<qint64> HostFileServices::FileLength(const QString& path) {
    if (const std::optional<struct stat> info = statusTakenAsFound(path))
        return S_ISREG(info->st_mode) ? qint64(info->st_size) : 0;
    const auto entry = m_paths.resolveExisting(path);
    if (!entry)
        return std::nullopt;
    // Folders and other special files have no length of their own.
    return S_ISREG(entry->status.st_mode) ? qint64(entry->status.st_size) : 0;
}

std::optional<QDateTime> HostFileServices::FileTimeStamp(const QString& path) {
    const auto entry = m_paths.resolveExisting(path);
    if (!entry)
        return std::nullopt;
    const timespec& modified = entry->status.st_mtim;
    return QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 +
                                          modified.tv_nsec / 1000000);
}

// Between TrustFound and ForgetFound, a file of a folder found is known by the kind its
// folder's listing gives it; a link, a kind the file system does not tell, or a name not
// spelt as on disk is looked at as FileAttributes does.
std::optional<bool> HostFileServices::IsFolder(const QString& path) {
    if (m_trusted) {
        if (const auto found = m_paths.foundEntry(path, *m_trusted)) {
            if (const QHash<QByteArray, unsigned char>* kinds =
                    m_trusted->entryKinds(found->folder)) {
                const auto kind = kinds->constFind(QByteArray(found->nameInFolder()));
                if (kind != kinds->cend() && (*kind == DT_REG || *kind == DT_DIR))
                    return *kind == DT_DIR;
            }
        }
    }
    return FileQueries::IsFolder(path);
}

std::optional<quint32> HostFileServices::FileAttributes(const QString& path) {
    if (const std::optional<struct stat> info = statusTakenAsFound(path))
        return attributesOf(*info,
                            QStringView(path).sliced(path.lastIndexOf(u'\\') + 1).startsWith(u'.'));
    const auto entry = m_paths.resolveExisting(path);
    if (!entry)
        return std::nullopt;
    const PathResolution::Resolved& resolved = entry->resolved;
    return attributesOf(entry->status,
                        !resolved.isDriveFolder() &&
                            resolved.host.at(resolved.host.lastIndexOf('/') + 1) == '.');
}

namespace {

// The names of a host folder's files, without the program's own temporary copies.
std::optional<QStringList> fileNames(const QByteArray& folder, NameOrder order) {
    const qsizetype prefixLength = qsizetype(std::strlen(TemporaryCopyPrefix));
    return listNames(
        folder, EntryKind::File,
        [&](const char* name) {
            return std::strncmp(name, TemporaryCopyPrefix, prefixLength) != 0;
        },
        order);
}

} // namespace

std::optional<QStringList> HostFileServices::FolderFileNames(const QString& folder) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    return fileNames(resolved->host, NameOrder::AsRead);
}

std::optional<QStringList> HostFileServices::ListFolderFiles(const QString& folder,
                                                             const QString& pattern) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    const bool all = pattern.isEmpty() || pattern == u"*" || pattern == u"*.*";
    const QRegularExpression wildcard =
        all ? QRegularExpression() : QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    std::optional<QStringList> names = fileNames(resolved->host, NameOrder::Sorted);
    if (names && !all) {
        names->removeIf([&](const QString& name) { return !wildcard.match(name).hasMatch(); });
    }
    return names;
}

std::optional<QStringList> HostFileServices::ListSubFolders(const QString& folder) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    return listNames(resolved->host, EntryKind::Folder, [](const char*) { return true; });
}

std::optional<QString> HostFileServices::ExistingFolderText(const QString& path) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(path);
    if (!resolved)
        return std::nullopt;
    return folderText(resolved->drive, resolved->names());
}

std::optional<QByteArray> HostFileServices::HostPath(const QString& path) const {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolve(path);
    if (!resolved)
        return std::nullopt;
    return resolved->host;
}

} // namespace tarnwick
