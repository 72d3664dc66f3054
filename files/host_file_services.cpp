#include "files/host_file_services.h"

#include "core/path_text.h"
#include "core/run_progress.h"
#include "files/case_rule.h"
#include "files/copy/copy_failure.h"
#include "files/copy/leftover_copies.h"
#include "files/copy/read_back.h"
#include "files/drives/backup_stamp.h"
#include "files/drives/file_attributes.h"
#include "files/drives/folder_listing.h"
#include "files/drives/host_names.h"
#include "files/drives/host_paths.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The status of an entry found in its folder, links followed: looked up in the folder held
// open, where it is.
bool statusInFolder(const HostFileServices::FoundEntry& found, struct stat* info) {
    if (found.held < 0)
        return ::stat(found.path.constData(), info) == 0;
    return ::fstatat(found.held, found.nameInFolder(), info, 0) == 0;
}

// The name with the case of every letter turned over: a drive that matches names without
// regard to case finds the same entry under it.
QString otherCaseOf(QStringView name) {
    QString other = name.toString();
    for (QChar& c : other)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return other;
}

} // namespace

std::optional<QString> HostFileServices::findEntry(const QByteArray& folder,
                                                   const QString& name) const {
    struct stat info;
    if (lstat(childPath(folder, name).constData(), &info) == 0)
        return name;
    return m_names.find(folder, name);
}

QStringList HostFileServices::ResolvedPath::names() const {
    if (isDriveFolder())
        return {};
    return QString::fromUtf8(QByteArrayView(host).sliced(namesFrom)).split(u'/');
}

QString HostFileServices::ResolvedPath::lastName() const {
    if (!spelledLast.isNull())
        return spelledLast;
    return QString::fromUtf8(QByteArrayView(host).sliced(host.lastIndexOf('/') + 1));
}

HostFileServices::HostFileServices(DriveTable table)
    : m_table(std::move(table)) {}

std::optional<HostFileServices::ResolvedPath> HostFileServices::resolve(const QString& path,
                                                                        Lookup lookup) const {
    if (path.contains(QChar::Null) || !path.isValidUtf16())
        return std::nullopt;

    QChar drive = m_currentDrive;
    QStringView rest(path);
    if (const std::optional<QChar> letter = DriveLetterOf(path)) {
        drive = *letter;
        rest = rest.mid(2);
    }
    const QByteArray* hostFolder = m_table.readyHostFolder(drive);
    if (!hostFolder)
        return std::nullopt;
    const QByteArray& driveFolder = *hostFolder;

    // The current folder is looked up again like the rest: it may have gone since.
    const QStringList current =
        rest.isEmpty() || !isSeparator(rest[0]) ? m_currentFolders.value(drive) : QStringList();
    if (climbsUp(rest))
        return resolveByWalk(drive, driveFolder, current + pathComponents(rest));

    // Names spelt as on disk are the common case, and an exact name always wins: one look
    // at the whole path settles it.
    ResolvedPath resolved;
    resolved.drive = drive;
    resolved.host = driveFolder;
    resolved.namesFrom = resolved.host.size() + (resolved.host.endsWith('/') ? 0 : 1);
    for (const QString& name : current)
        appendNames(resolved.host, name);
    appendNames(resolved.host, rest);
    if (resolved.isDriveFolder()) {
        resolved.exists = true;
        return resolved;
    }
    struct stat info;
    if (lookup == Lookup::Status && stat(resolved.host.constData(), &info) == 0) {
        resolved.status = info;
        resolved.exists = true;
        return resolved;
    }
    if (lstat(resolved.host.constData(), &info) == 0) {
        resolved.exists = true;
        return resolved;
    }

    // The last name may be spelt in another case, in a folder that exists as spelt.
    const QByteArray folder = parentFolder(resolved.host);
    resolved.spelledLast = resolved.lastName();
    FolderNameIndex::Match match = m_names.lookUp(folder, resolved.spelledLast);
    if (!match.folder)
        return resolveByWalk(drive, driveFolder, current + pathComponents(rest));
    resolved.folderStamp = match.folder;
    if (match.name) {
        resolved.host = childPath(folder, *match.name);
        resolved.spelledLast = std::move(*match.name);
        resolved.exists = true;
    }
    return resolved;
}

HostFileServices::ResolvedPath
HostFileServices::resolveByWalk(QChar drive, const QByteArray& driveFolder,
                                const QStringList& components) const {
    QStringList names;
    qsizetype existing = 0;          // how many leading names were found on disk
    QByteArray folder = driveFolder; // host path of the names found so far
    for (const QString& component : components) {
        if (component == u'.')
            continue;
        if (component == u"..") {
            if (!names.isEmpty())
                names.removeLast();
            if (existing > names.size()) {
                existing = names.size();
                folder = driveFolder;
                for (const QString& name : std::as_const(names))
                    folder = childPath(folder, name);
            }
            continue;
        }
        if (existing == names.size()) {
            if (std::optional<QString> onDisk = findEntry(folder, component)) {
                names.append(*onDisk);
                ++existing;
                folder = childPath(folder, *onDisk);
                continue;
            }
        }
        names.append(component);
    }

    ResolvedPath resolved;
    resolved.drive = drive;
    resolved.host = driveFolder;
    resolved.namesFrom = resolved.host.size() + (resolved.host.endsWith('/') ? 0 : 1);
    for (const QString& name : std::as_const(names))
        appendNames(resolved.host, name);
    resolved.exists = existing == names.size();
    return resolved;
}

std::optional<struct stat> HostFileServices::statusOf(const ResolvedPath& resolved) {
    if (!resolved.exists)
        return std::nullopt;
    if (resolved.status)
        return resolved.status;
    struct stat info;
    if (stat(resolved.host.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

std::optional<HostFileServices::ResolvedPath>
HostFileServices::resolveFolder(const QString& path) const {
    std::optional<ResolvedPath> resolved = resolve(path, Lookup::Status);
    if (!resolved || !resolved->exists)
        return std::nullopt;
    // A drive's own folder is known to be one: a drive is ready only then.
    if (resolved->isDriveFolder())
        return resolved;
    const std::optional<struct stat> status = statusOf(*resolved);
    if (!status || !S_ISDIR(status->st_mode))
        return std::nullopt;
    return resolved;
}

CopyResult HostFileServices::CopyFile(const QString& source, const QString& target) {
    const std::optional<ResolvedPath> from = resolve(source);
    std::optional<ResolvedPath> to = resolve(target);
    if (!from || !to)
        return {CopyCause::Unreachable};
    if (to->isDriveFolder())
        return {CopyCause::BackupNotFile};
    const QByteArray folder = parentFolder(to->host);
    if (to->exists && to->spelledLast.isNull())
        spellAsOnDisk(*to, folder);
    return copyIntoFolder(from->host, folder, to->host, to->lastName(), to->folderStamp);
}

CopyResult HostFileServices::copyIntoFolder(const QByteArray& source, const QByteArray& folder,
                                            const QByteArray& target, const QString& name,
                                            const std::optional<FolderNameIndex::Stamp>& looked) {
    // Only an indexed folder needs to be stamped, and looking up a new target has just done so.
    const bool indexed = m_names.isIndexed(folder);
    const std::optional<FolderNameIndex::Stamp> before = !indexed ? std::nullopt
                                                         : looked
                                                             ? looked
                                                             : FolderNameIndex::stampOf(folder);
    const CopyResult copied = copy(source, target, TargetName::Unknown);
    if (copied.copied() && indexed)
        m_names.recordAdded(folder, name, before);
    return copied;
}

std::optional<HostFileServices::FoundEntry> HostFileServices::foundEntry(const QString& path,
                                                                         FolderUse use) {
    // Looked for from the end by hand: a run asks for two paths a copy, and names are short.
    qsizetype last = path.size() - 1;
    while (last >= 0 && path[last] != u'\\')
        --last;
    if (last < 2 || !DriveLetterOf(path) || !isSeparator(path[2]))
        return std::nullopt;
    const QStringView name = QStringView(path).sliced(last + 1);
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    bool ascii = true;
    for (const QChar c : name) {
        if (c == u'/' || c.isNull())
            return std::nullopt;
        ascii = ascii && c.unicode() < 0x80;
    }
    if (!ascii && !name.isValidUtf16())
        return std::nullopt;
    FoundFolders* const folders = m_run ? &m_run->found : m_trusted ? &*m_trusted : nullptr;
    if (!folders)
        return std::nullopt;
    // A file of a drive's root is in the drive's folder, "d:\\", not in its current one.
    const QStringView folderText = QStringView(path).first(last == 2 ? 3 : last);
    const auto resolveHost = [this](const QString& text) -> std::optional<QByteArray> {
        const std::optional<ResolvedPath> resolved = resolveFolder(text);
        if (!resolved)
            return std::nullopt;
        return resolved->host;
    };
    QByteArray folder;
    int held = -1;
    std::optional<mode_t> mask;
    if (use == FolderUse::Ahead) {
        std::optional<QByteArray> host = folders->hostOf(folderText, resolveHost);
        if (!host)
            return std::nullopt;
        folder = std::move(*host);
    } else {
        FoundFolders::Folder* const found = folders->find(folderText, resolveHost);
        if (!found)
            return std::nullopt;
        folder = found->host;
        held = found->held.get();
        if (use == FolderUse::Written)
            mask = folders->creationMaskOf(*found);
    }
    QByteArray host;
    if (ascii) {
        // The common case, made in one piece: the name is a host name as it stands.
        const bool slash = !folder.endsWith('/');
        host = QByteArray(folder.size() + slash + name.size(), Qt::Uninitialized);
        char* out = std::copy(folder.cbegin(), folder.cend(), host.data());
        if (slash)
            *out++ = '/';
        for (const QChar c : name)
            *out++ = char(c.unicode());
    } else {
        host = folder;
        appendNames(host, name);
    }
    return FoundEntry{std::move(folder), held, mask, std::move(host), name};
}

void HostFileServices::ReadingFrom(const QList<SelectionEntry>& entries, qsizetype i) {
    // Files that come from memory are not read ahead: that would cost calls and gain nothing.
    if (!m_run || (!m_run->readAhead && !m_run->copies.sourcePace().isSlow()))
        return;
    RunFiles& run = *m_run;
    if (!run.readAhead) {
        run.readAhead.emplace();
        run.nextToReadAhead = i + 1;
    }
    run.readAhead->reached(i);
    // Handed over a window ahead, so that the reader never waits for the run to hand more.
    const qsizetype until = std::min(entries.size(), i + 1 + 2 * run.readAhead->window());
    for (qsizetype next = std::max(run.nextToReadAhead, i + 1); next < until; ++next) {
        if (const std::optional<FoundEntry> found =
                foundEntry(entries[next].fullPath(), FolderUse::Ahead))
            run.readAhead->add(next, found->path);
    }
    run.nextToReadAhead = std::max(run.nextToReadAhead, until);
}

void HostFileServices::ForgetFound() {
    if (m_run)
        m_run->found.forget();
    m_trusted.reset();
}

void HostFileServices::TrustFound() {
    m_trusted.emplace();
}

void HostFileServices::StartRun(RunProgress& progress, CopyCheck check) {
    m_trusted.reset();
    m_run.emplace(progress, check == CopyCheck::ReadBack);
}

namespace {

QList<CopyResult> resultsOf(const QList<HostCopyResult>& settled) {
    QList<CopyResult> results;
    results.reserve(settled.size());
    for (const HostCopyResult& copy : settled)
        results.append(copyResultOf(copy));
    return results;
}

} // namespace

QList<CopyResult> HostFileServices::TakeSettled() {
    if (!m_run || m_run->settled.isEmpty())
        return {};
    return resultsOf(std::exchange(m_run->settled, {}));
}

QList<CopyResult> HostFileServices::FinishRun() {
    if (!m_run)
        return {};
    m_run->settled += m_run->copies.finish();
    const QList<CopyResult> settled = resultsOf(m_run->settled);
    m_run.reset();
    return settled;
}

CopyResult HostFileServices::copy(const QByteArray& source, const QByteArray& target,
                                  TargetName name, HeldFolders held) {
    if (!m_run)
        return copyResultOf(copyHostFile(source, target, CopyMethod::Best, name, held));
    const HostCopyResult staged =
        stageHostCopy(m_run->copies, source, target, CopyMethod::Best, name, held);
    if (staged.pending && m_run->copies.isFull())
        m_run->settled += m_run->copies.commit();
    return copyResultOf(staged);
}

CopyResult HostFileServices::CopyToFreeName(const QString& source, const QString& target) {
    const std::optional<FoundEntry> from = foundEntry(source);
    const std::optional<FoundEntry> to = foundEntry(target, FolderUse::Written);
    // A name that may differ only in case from one on disk is spelt out the careful way.
    // The name is looked up without being copied: it lives in target.
    if (!from || !to ||
        m_names.mayHold(to->folder, QString::fromRawData(to->name.data(), to->name.size())))
        return CopyFile(source, target);
    return copy(from->path, to->path, TargetName::Free, {from->held, to->held, to->creationMask});
}

CopyResult HostFileServices::CopyOverFound(const QString& source, const QString& target) {
    const std::optional<FoundEntry> from = foundEntry(source);
    const std::optional<FoundEntry> to = foundEntry(target, FolderUse::Written);
    if (!from || !to || to->held < 0)
        return CopyFile(source, target);
    // The backup is replaced at once where it stands under the name as given, in a folder
    // that tells names apart by case: elsewhere the name may stand on disk in another case,
    // and the careful way spells it as on disk.
    struct stat info;
    if (::fstatat(to->held, to->nameInFolder(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return CopyFile(source, target);
    if (!(m_run && m_run->found.tellsCaseApart(to->folder) == true)) {
        const std::optional<bool> apart = caseRuleSeenThrough(to->held, to->nameInFolder(), info);
        if (apart && m_run)
            m_run->found.noteCaseRule(to->folder, *apart);
        if (apart != true)
            return CopyFile(source, target);
    }
    return copy(from->path, to->path, TargetName::Unknown,
                {from->held, to->held, to->creationMask});
}

CopyResult HostFileServices::CopyToOwnName(const QString& source, const QString& target) {
    qsizetype cut = target.size();
    while (cut > 0 && !isSeparator(target[cut - 1]))
        --cut;
    const QStringView name = QStringView(target).sliced(cut);
    const std::optional<ResolvedPath> from = resolve(source);
    // The folder as any path text finds it; the name exactly as given.
    const std::optional<ResolvedPath> to =
        cut > 0 ? resolveFolder(target.first(cut)) : std::nullopt;
    if (!from || !to || name.isEmpty() || name == u"." || name == u"..")
        return {CopyCause::Unreachable};
    QByteArray host = to->host;
    appendNames(host, name);
    return copyIntoFolder(from->host, to->host, host, name.toString(), std::nullopt);
}

// Two looks a file where both folders are taken as found (the source followed through a
// link, as a copy reads it; the backup itself, which a copy replaces), and the precision of
// the backup's drive once a run.
bool HostFileServices::BackupMatches(const QString& source, const QString& target) {
    struct stat file;
    if (const std::optional<FoundEntry> found = foundEntry(source);
        !found || !statusInFolder(*found, &file)) {
        const auto entry = entryStatus(source);
        if (!entry)
            return false;
        file = entry->second;
    }
    struct stat backup;
    int folder = -1;
    QByteArray host;
    if (const std::optional<FoundEntry> found = foundEntry(target);
        found && found->held >= 0 &&
        ::fstatat(found->held, found->nameInFolder(), &backup, AT_SYMLINK_NOFOLLOW) == 0) {
        folder = found->held;
    } else {
        const std::optional<ResolvedPath> resolved = resolve(target);
        if (!resolved || !resolved->exists || ::lstat(resolved->host.constData(), &backup) != 0)
            return false;
        host = resolved->host;
    }
    const auto precision = [&] {
        return folder >= 0 ? stampPrecisionOf(folder) : stampPrecisionAt(host.constData());
    };
    if (!m_run)
        return stampsMatch(file, backup, precision());
    auto known = m_run->stampPrecisions.constFind(backup.st_dev);
    if (known == m_run->stampPrecisions.cend())
        known = m_run->stampPrecisions.insert(backup.st_dev, precision());
    return stampsMatch(file, backup, *known);
}

BackupComparison HostFileServices::CompareBackup(const QString& source, const QString& target,
                                                 RunProgress& progress) {
    const auto unreadable = [](ComparisonFinding finding, int error) {
        return BackupComparison{finding, -1, error};
    };
    const std::optional<ResolvedPath> from = resolve(source);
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
    const std::optional<ResolvedPath> to = resolve(target);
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

std::optional<bool> HostFileServices::TellsCaseApart(const QString& folder) {
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    if (m_run) {
        if (const std::optional<bool> known = m_run->found.tellsCaseApart(resolved->host))
            return known;
    }
    const std::optional<bool> apart = folderTellsCaseApart(resolved->host);
    if (apart && m_run)
        m_run->found.noteCaseRule(resolved->host, *apart);
    return apart;
}

void HostFileServices::spellAsOnDisk(ResolvedPath& resolved, const QByteArray& folder) const {
    const QString name = resolved.lastName();
    const QString otherCase = otherCaseOf(name);
    struct stat info;
    if (otherCase == name || lstat(childPath(folder, otherCase).constData(), &info) != 0)
        return;
    FolderNameIndex::Match match = m_names.lookUp(folder, name);
    resolved.folderStamp = match.folder;
    if (!match.name || match.several || *match.name == name)
        return;
    resolved.host = childPath(folder, *match.name);
    resolved.spelledLast = std::move(*match.name);
}

bool HostFileServices::MakeFolder(const QString& name) {
    const std::optional<ResolvedPath> resolved = resolve(name);
    if (!resolved || resolved->exists || resolved->isDriveFolder())
        return false;
    const QByteArray folder = parentFolder(resolved->host);
    const std::optional<FolderNameIndex::Stamp> before =
        resolved->folderStamp ? resolved->folderStamp : FolderNameIndex::stampOf(folder);
    if (mkdir(resolved->host.constData(), 0777) != 0)
        return false;
    m_names.recordAdded(folder, resolved->lastName(), before);
    // Copies into the new folder need not read it to find names or leftovers.
    m_names.recordMade(resolved->host);
    if (m_run)
        m_run->copies.noteFolderMade(resolved->host);
    return true;
}

bool HostFileServices::ChangeDrive(const QString& text) {
    if (text.isEmpty() || !IsDriveLetter(text[0]) || !m_table.isReady(text[0]))
        return false;
    m_currentDrive = text[0].toLower();
    return true;
}

bool HostFileServices::ChangeFolder(const QString& path) {
    // As on Windows, a path on another drive moves that drive's current folder and leaves
    // the current drive as it is. A drive's root is entered for every destination of a
    // backup run, so it needs no more than the drive's readiness.
    if (path.size() == 3 && DriveLetterOf(path) && isSeparator(path[2])) {
        if (!m_table.isReady(path[0]))
            return false;
        m_currentFolders.insert(path[0].toLower(), QStringList());
        return true;
    }
    const std::optional<ResolvedPath> resolved = resolveFolder(path);
    if (!resolved)
        return false;
    m_currentFolders.insert(resolved->drive, resolved->names());
    return true;
}

std::optional<std::pair<HostFileServices::ResolvedPath, struct stat>>
HostFileServices::entryStatus(const QString& path) const {
    std::optional<ResolvedPath> resolved = resolve(path, Lookup::Status);
    const std::optional<struct stat> status = resolved ? statusOf(*resolved) : std::nullopt;
    if (!status)
        return std::nullopt;
    return std::pair{std::move(*resolved), *status};
}

std::optional<struct stat> HostFileServices::trustedStatus(const QString& path) {
    if (!m_trusted)
        return std::nullopt;
    // A file that is not where its folder was found is looked up the careful way.
    const std::optional<FoundEntry> found = foundEntry(path);
    struct stat info;
    if (!found || !statusInFolder(*found, &info))
        return std::nullopt;
    return info;
}

std::optional<qint64> HostFileServices::FileLength(const QString& path) {
    if (const std::optional<struct stat> info = trustedStatus(path))
        return S_ISREG(info->st_mode) ? qint64(info->st_size) : 0;
    const auto entry = entryStatus(path);
    if (!entry)
        return std::nullopt;
    // Folders and other special files have no length of their own.
    return S_ISREG(entry->second.st_mode) ? qint64(entry->second.st_size) : 0;
}

std::optional<QDateTime> HostFileServices::FileTimeStamp(const QString& path) {
    const auto entry = entryStatus(path);
    if (!entry)
        return std::nullopt;
    const timespec& modified = entry->second.st_mtim;
    return QDateTime::fromMSecsSinceEpoch(qint64(modified.tv_sec) * 1000 +
                                          modified.tv_nsec / 1000000);
}

// Between TrustFound and ForgetFound, a file of a folder found is known by the kind its
// folder's listing gives it; a link, a kind the file system does not tell, or a name not
// spelt as on disk is looked at as FileAttributes does.
std::optional<bool> HostFileServices::IsFolder(const QString& path) {
    if (m_trusted) {
        if (const std::optional<FoundEntry> found = foundEntry(path)) {
            if (const QHash<QByteArray, unsigned char>* kinds =
                    m_trusted->entryKinds(found->folder)) {
                const auto kind = kinds->constFind(QByteArray(found->nameInFolder()));
                if (kind != kinds->cend() && (*kind == DT_REG || *kind == DT_DIR))
                    return *kind == DT_DIR;
            }
        }
    }
    return FileServices::IsFolder(path);
}

std::optional<quint32> HostFileServices::FileAttributes(const QString& path) {
    if (const std::optional<struct stat> info = trustedStatus(path))
        return attributesOf(*info,
                            QStringView(path).sliced(path.lastIndexOf(u'\\') + 1).startsWith(u'.'));
    const auto entry = entryStatus(path);
    if (!entry)
        return std::nullopt;
    const ResolvedPath& resolved = entry->first;
    return attributesOf(entry->second,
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
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    return fileNames(resolved->host, NameOrder::AsRead);
}

std::optional<QStringList> HostFileServices::ListFolderFiles(const QString& folder,
                                                             const QString& pattern) {
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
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

QString HostFileServices::currentFolder(QChar drive) const {
    const QChar letter = drive.toLower();
    return folderText(letter, m_currentFolders.value(letter));
}

std::optional<QStringList> HostFileServices::ListSubFolders(const QString& folder) {
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    return listNames(resolved->host, EntryKind::Folder, [](const char*) { return true; });
}

std::optional<QString> HostFileServices::ExistingFolderText(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolveFolder(path);
    if (!resolved)
        return std::nullopt;
    return folderText(resolved->drive, resolved->names());
}

std::optional<QByteArray> HostFileServices::HostPath(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolve(path);
    if (!resolved)
        return std::nullopt;
    return resolved->host;
}

} // namespace tarnwick
