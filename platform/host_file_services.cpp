/*
 * Resolves Windows-style path texts against the drive table into host paths and serves the file
 * operations of the emulated drives on top of that. resolve walks the names one by one and spells
 * each as on disk through findEntry, first by an exact lstat and then through the case-blind
 * FolderNameIndex, until one name is missing. resolveFolder adds the check that the result is an
 * existing folder. CopyFile and MakeFolder stamp the target's parent before changing it and report
 * the new name to the index afterwards. Listings skip temporary copies and return names sorted
 * case-blind.
 */
#include "host_file_services.h"

#include "host_names.h"
#include "safe_copy.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

enum class EntryKind { Other, File, Folder };

bool isAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isSeparator(QChar c) {
    return c == u'\\' || c == u'/';
}

QByteArray childPath(const QByteArray& folder, const QString& name) {
    QByteArray path = folder;
    // Adds a slash unless the folder already ends in one: "/" and "a" give "/a", while "/d" and
    // "a" give "/d/a".
    if (!path.endsWith('/'))
        path += '/';
    return path + QFile::encodeName(name);
}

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
EntryKind kindOf(DIR* dir, const dirent& entry) {
    // d_type answers without a system call for files and folders; links, and file systems that
    // leave the type unknown, need fstatat, which follows links, so a broken link counts as Other.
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

QByteArray parentOf(const QByteArray& hostPath) {
    const qsizetype slash = hostPath.lastIndexOf('/');
    // A path whose last slash is at 0, or that has no slash at all, has the root as parent: "/a"
    // gives "/".
    return slash <= 0 ? QByteArray("/") : hostPath.left(slash);
}

QStringList pathComponents(QStringView text) {
    QStringList components;
    qsizetype start = 0;
    // The loop runs one past the end so that the last component is flushed; empty components are
    // dropped, so "\a//b\" gives a and b.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start)
                components.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    return components;
}

QString folderText(QChar drive, const QStringList& names) {
    // No names give the root text "d:\"; the names work and x give "d:\work\x".
    return drive + QStringLiteral(":\\") + names.join(u'\\');
}

// Case-blind alphabetical, names that differ only in case in exact order.
void sortNames(QStringList& names) {
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = QString::compare(a, b, Qt::CaseInsensitive);
        // Breaking ties by exact order keeps the listing stable: "readme" and "README" compare
        // equal blind to case, and "README" comes first because upper case sorts lower in UTF-16.
        return order != 0 ? order < 0 : a < b;
    });
}

// The names of the entries of one kind in a host folder, sorted; accept filters them.
template <typename Accept>
std::optional<QStringList> listNames(const QByteArray& folder, EntryKind kind, Accept accept) {
    QStringList names;
    const bool readable = forEachEntry(folder, [&](DIR* dir, const dirent& entry) {
        // The filter sees the raw byte name first, so refused entries are never looked up; names
        // that pathTextName cannot turn into text are left out.
        if (!accept(entry.d_name) || kindOf(dir, entry) != kind)
            return;
        if (std::optional<QString> text = pathTextName(entry.d_name))
            names.append(*text);
    });
    if (!readable)
        return std::nullopt;
    sortNames(names);
    return names;
}

} // namespace

std::optional<QString> HostFileServices::findEntry(const QByteArray& folder,
                                                   const QString& name) const {
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as present under
    // its exact name.
    if (lstat(childPath(folder, name).constData(), &info) == 0)
        return name;
    return m_names.find(folder, name);
}

HostFileServices::HostFileServices(DriveTable table)
    : m_table(std::move(table)) {}

std::optional<HostFileServices::ResolvedPath> HostFileServices::resolve(const QString& path) const {
    // A NUL would cut the host path short, and invalid UTF-16 cannot be encoded, so both are
    // refused.
    if (path.contains(QChar::Null) || !path.isValidUtf16())
        return std::nullopt;

    ResolvedPath resolved;
    resolved.drive = m_currentDrive;
    QStringView rest(path);
    // A letter followed by a colon chooses the drive: "D:x" resolves x under drive d's current
    // folder, not under its root.
    if (path.size() >= 2 && path[1] == u':' && isAsciiLetter(path[0])) {
        resolved.drive = path[0].toLower();
        rest = rest.mid(2);
    }
    if (!m_table.isReady(resolved.drive))
        return std::nullopt;
    const QByteArray driveFolder = QFile::encodeName(*m_table.hostFolder(resolved.drive));

    // The current folder is looked up again like the rest: it may have gone since.
    QStringList components;
    // Only a text that starts with a separator starts at the drive's root; any other text starts
    // from the drive's current folder.
    if (rest.isEmpty() || !isSeparator(rest[0]))
        components = m_currentFolders.value(resolved.drive);
    components += pathComponents(rest);

    QByteArray folder = driveFolder; // host path of the names found so far
    for (const QString& component : std::as_const(components)) {
        if (component == u'.')
            continue;
        if (component == u"..") {
            if (!resolved.names.isEmpty())
                resolved.names.removeLast();
            // existing counts the names found on disk. When .. pops one of them, folder is rebuilt
            // from the remaining names so that the next lookup happens in the right host folder.
            // For example, names A with existing 1, followed by .., leaves names empty, existing 0
            // and folder at the drive's folder; popping a missing name leaves folder as it was.
            if (resolved.existing > resolved.names.size()) {
                resolved.existing = resolved.names.size();
                folder = driveFolder;
                for (const QString& name : std::as_const(resolved.names))
                    folder = childPath(folder, name);
            }
            continue;
        }
        // Once a name is missing, later names are taken as given without lookups, since nothing
        // below a missing folder can exist.
        if (resolved.exists()) {
            if (std::optional<QString> onDisk = findEntry(folder, component)) {
                resolved.names.append(*onDisk);
                ++resolved.existing;
                folder = childPath(folder, *onDisk);
                continue;
            }
        }
        resolved.names.append(component);
    }

    // host includes names that are not on disk yet, so callers get the path a new entry would
    // have.
    resolved.host = driveFolder;
    for (const QString& name : std::as_const(resolved.names))
        resolved.host = childPath(resolved.host, name);
    return resolved;
}

std::optional<HostFileServices::ResolvedPath>
HostFileServices::resolveFolder(const QString& path) const {
    std::optional<ResolvedPath> resolved = resolve(path);
    struct stat info;
    // stat follows links, so a link to a folder counts as a folder.
    if (!resolved || !resolved->exists() || stat(resolved->host.constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        return std::nullopt;
    return resolved;
}

bool HostFileServices::CopyFile(const QString& source, const QString& target) {
    const std::optional<ResolvedPath> from = resolve(source);
    const std::optional<ResolvedPath> to = resolve(target);
    // An empty name list means the target is a drive's root itself, which cannot be a file.
    if (!from || !to || to->names.isEmpty())
        return false;
    const QByteArray folder = parentOf(to->host);
    // The parent's stamp is taken before the copy, so recordAdded gets the stamp from before the
    // new name appeared.
    const std::optional<FolderNameIndex::Stamp> before = FolderNameIndex::stampOf(folder);
    if (copyHostFile(from->host, to->host) != CopyOutcome::Copied)
        return false;
    m_names.recordAdded(folder, to->names.constLast(), before);
    return true;
}

bool HostFileServices::MakeFolder(const QString& name) {
    const std::optional<ResolvedPath> resolved = resolve(name);
    if (!resolved || resolved->exists() || resolved->names.isEmpty())
        return false;
    const QByteArray folder = parentOf(resolved->host);
    const std::optional<FolderNameIndex::Stamp> before = FolderNameIndex::stampOf(folder);
    // The 0777 given to mkdir is narrowed by the process umask.
    if (mkdir(resolved->host.constData(), 0777) != 0)
        return false;
    m_names.recordAdded(folder, resolved->names.constLast(), before);
    return true;
}

bool HostFileServices::ChangeDrive(const QString& text) {
    // Only the first character counts: "d:\work" selects drive d and changes no folder.
    if (text.isEmpty() || !isAsciiLetter(text[0]) || !m_table.isReady(text[0]))
        return false;
    m_currentDrive = text[0].toLower();
    return true;
}

bool HostFileServices::ChangeFolder(const QString& path) {
    // As on Windows, a path on another drive moves that drive's current folder and leaves
    // the current drive as it is.
    const std::optional<ResolvedPath> resolved = resolveFolder(path);
    if (!resolved)
        return false;
    m_currentFolders.insert(resolved->drive, resolved->names);
    return true;
}

std::optional<qint64> HostFileServices::FileLength(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolve(path);
    struct stat info;
    if (!resolved || !resolved->exists() || stat(resolved->host.constData(), &info) != 0)
        return std::nullopt;
    // Folders and other special files have no length of their own.
    return S_ISREG(info.st_mode) ? qint64(info.st_size) : 0;
}

std::optional<QDateTime> HostFileServices::FileTimeStamp(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolve(path);
    struct stat info;
    if (!resolved || !resolved->exists() || stat(resolved->host.constData(), &info) != 0)
        return std::nullopt;
    // Nanoseconds are cut to whole milliseconds: 5 s and 999999999 ns give 5999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                          info.st_mtim.tv_nsec / 1000000);
}

std::optional<quint32> HostFileServices::FileAttributes(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolve(path);
    struct stat info;
    if (!resolved || !resolved->exists() || stat(resolved->host.constData(), &info) != 0)
        return std::nullopt;
    quint32 attributes = 0;
    // Every regular file carries the archive bit, and a file with no write bit for anyone is
    // read-only; a name starting with a dot is hidden, which a drive root, having no names, never
    // is.
    if (S_ISDIR(info.st_mode))
        attributes |= DirectoryAttribute;
    if (S_ISREG(info.st_mode))
        attributes |= ArchiveAttribute;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        attributes |= ReadOnlyAttribute;
    if (!resolved->names.isEmpty() && resolved->names.constLast().startsWith(u'.'))
        attributes |= HiddenAttribute;
    return attributes;
}

std::optional<QStringList> HostFileServices::ListFolderFiles(const QString& folder,
                                                             const QString& pattern) {
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    // An empty pattern, "*" and "*.*" skip the regular expression, so "*.*" also lists names that
    // have no dot.
    const bool all = pattern.isEmpty() || pattern == u"*" || pattern == u"*.*";
    const QRegularExpression wildcard =
        all ? QRegularExpression() : QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive);
    const qsizetype prefixLength = qsizetype(std::strlen(TemporaryCopyPrefix));

    std::optional<QStringList> names =
        listNames(resolved->host, EntryKind::File, [&](const char* name) {
            // Temporary copies beside their targets are kept out of every listing by their byte
            // name, before their kind is looked up.
            return std::strncmp(name, TemporaryCopyPrefix, prefixLength) != 0;
        });
    if (names && !all) {
        // The wildcard is matched case-blind against the text name.
        names->removeIf([&](const QString& name) { return !wildcard.match(name).hasMatch(); });
    }
    return names;
}

QString HostFileServices::currentFolder(QChar drive) const {
    const QChar letter = drive.toLower();
    // Letters are lowered before the lookup, so 'D' and 'd' share a folder; a drive whose folder
    // was never changed reports its root.
    return folderText(letter, m_currentFolders.value(letter));
}

std::optional<QStringList> HostFileServices::ListSubFolders(const QString& folder) {
    const std::optional<ResolvedPath> resolved = resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    // Links to folders are listed among the sub-folders, since kindOf follows links.
    return listNames(resolved->host, EntryKind::Folder, [](const char*) { return true; });
}

std::optional<QString> HostFileServices::ExistingFolderText(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolveFolder(path);
    if (!resolved)
        return std::nullopt;
    // A bare "d:" has an empty rest, so it resolves to d's current folder and gives that folder's
    // text.
    return folderText(resolved->drive, resolved->names);
}

std::optional<QByteArray> HostFileServices::HostPath(const QString& path) {
    const std::optional<ResolvedPath> resolved = resolve(path);
    if (!resolved)
        return std::nullopt;
    // The path need not exist; only resolve's own refusals give no path.
    return resolved->host;
}

} // namespace tarnwick
