/*
 * Turns drive-letter path texts into host byte paths, matching names without regard to case where
 * the exact spelling is absent. resolve first tries the whole path as spelt with one stat. Next it
 * asks the FolderNameIndex for the last name, and otherwise it falls back to resolveByWalk, which
 * finds each component in turn and handles "..". resolveFolder and resolveExisting add a folder or
 * status check on top. foundEntry builds an entry's host path from its folder, using FoundFolders
 * to reuse folders found before.
 */
#include "files/path_resolution.h"

#include "core/path_text.h"
#include "files/drives/host_names.h"
#include "files/drives/host_paths.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The name with the case of every letter turned over: a drive that matches names without
// regard to case finds the same entry under it.
QString otherCaseOf(QStringView name) {
    QString other = name.toString();
    for (QChar& c : other)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return other;
}

} // namespace

PathResolution::PathResolution(DriveTable table)
    : m_table(std::move(table)) {}

void PathResolution::setCurrentFolder(QChar drive, QStringList names) {
    // Letters are stored lower-case, so "D" and "d" share one current folder.
    m_currentFolders.insert(drive.toLower(), std::move(names));
}

QString PathResolution::currentFolder(QChar drive) const {
    const QChar letter = drive.toLower();
    return folderText(letter, m_currentFolders.value(letter));
}

PathResolution::Resolved PathResolution::atDriveFolder(QChar drive, const QByteArray& driveFolder) {
    Resolved resolved;
    resolved.drive = drive;
    resolved.host = driveFolder;
    // Points past the separator after the drive folder, so names() slices off only the path's own
    // names: "/mnt/d" and "/mnt/d/" both give 7.
    resolved.namesFrom = driveFolder.size() + (driveFolder.endsWith('/') ? 0 : 1);
    return resolved;
}

QStringList PathResolution::Resolved::names() const {
    if (isDriveFolder())
        return {};
    return QString::fromUtf8(QByteArrayView(host).sliced(namesFrom)).split(u'/');
}

QString PathResolution::Resolved::lastName() const {
    // A name found under another case is kept in spelledLast, and otherwise the last host
    // component is decoded.
    if (!spelledLast.isNull())
        return spelledLast;
    return QString::fromUtf8(QByteArrayView(host).sliced(host.lastIndexOf('/') + 1));
}

std::optional<struct stat> PathResolution::Resolved::linkedStatus() const {
    if (!exists)
        return std::nullopt;
    // The status that resolve already took is reused, and only a path found by lstat alone is
    // stat'ed again, following a link.
    if (status)
        return status;
    struct stat info;
    if (::stat(host.constData(), &info) != 0)
        return std::nullopt;
    return info;
}

std::optional<struct stat> PathResolution::FoundEntry::linkedStatus() const {
    struct stat info;
    // With no held folder descriptor the full path is stat'ed; otherwise the name is looked up
    // relative to the open folder rather than through the path text.
    const bool found = held < 0 ? ::stat(path.constData(), &info) == 0
                                : ::fstatat(held, nameInFolder(), &info, 0) == 0;
    if (!found)
        return std::nullopt;
    return info;
}

std::optional<QString> PathResolution::findEntry(const QByteArray& folder,
                                                 const QString& name) const {
    struct stat info;
    // A spelling that lstat finds as given wins before the index is asked, so an existing name is
    // never swapped for another case.
    if (lstat(childPath(folder, name).constData(), &info) == 0)
        return name;
    return m_names.find(folder, name);
}

std::optional<PathResolution::Resolved> PathResolution::resolve(const QString& path,
                                                                Lookup lookup) const {
    // A null character would cut the host path short at the system calls, and text that is not
    // valid UTF-16 has no UTF-8 form.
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
    // Paths that climb are walked name by name, so ".." drops a name already resolved instead of
    // being passed to the host.
    if (climbsUp(rest))
        return resolveByWalk(drive, driveFolder, current + pathComponents(rest));

    // Names spelt as on disk are the common case, and an exact name always wins: one look
    // at the whole path settles it.
    Resolved resolved = atDriveFolder(drive, driveFolder);
    for (const QString& name : current)
        appendNames(resolved.host, name);
    appendNames(resolved.host, rest);
    // The drive's own folder is there whenever the drive is ready.
    if (resolved.isDriveFolder()) {
        resolved.exists = true;
        return resolved;
    }
    struct stat info;
    // A dangling link fails stat here, and the lstat below still counts it as existing.
    if (lookup == Lookup::EntryAndStatus && stat(resolved.host.constData(), &info) == 0) {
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
    // When the index does not know the parent folder as spelt, a folder along the way may differ
    // in case, so each name is looked up in turn.
    if (!match.folder)
        return resolveByWalk(drive, driveFolder, current + pathComponents(rest));
    resolved.folderStamp = match.folder;
    // Where the folder is known but holds no such name, the result comes back with exists false
    // and the last name as asked.
    if (match.name) {
        resolved.host = childPath(folder, *match.name);
        resolved.spelledLast = std::move(*match.name);
        resolved.exists = true;
    }
    return resolved;
}

PathResolution::Resolved PathResolution::resolveByWalk(QChar drive, const QByteArray& driveFolder,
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
            // Only when ".." removed a found name is the folder rebuilt from the remaining names:
            // for names [a, b] with 2 found, ".." leaves [a], sets existing to 1 and makes the
            // folder driveFolder/a.
            if (existing > names.size()) {
                existing = names.size();
                folder = driveFolder;
                for (const QString& name : std::as_const(names))
                    folder = childPath(folder, name);
            }
            continue;
        }
        // After the first missing name, later names are appended as given without looking, since
        // nothing below a missing folder can be found.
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

    Resolved resolved = atDriveFolder(drive, driveFolder);
    for (const QString& name : std::as_const(names))
        appendNames(resolved.host, name);
    // A ".." that drops the unfound tail makes the path exist again: "a\x\.." with a found but x
    // not gives names [a], existing 1, so exists is true.
    resolved.exists = existing == names.size();
    return resolved;
}

std::optional<PathResolution::Resolved> PathResolution::resolveFolder(const QString& path) const {
    std::optional<Resolved> resolved = resolve(path, Lookup::EntryAndStatus);
    if (!resolved || !resolved->exists)
        return std::nullopt;
    // A drive's own folder is known to be one: a drive is ready only then.
    if (resolved->isDriveFolder())
        return resolved;
    // linkedStatus follows links, so a link to a folder counts as a folder.
    const std::optional<struct stat> status = resolved->linkedStatus();
    if (!status || !S_ISDIR(status->st_mode))
        return std::nullopt;
    return resolved;
}

std::optional<PathResolution::Existing> PathResolution::resolveExisting(const QString& path) const {
    std::optional<Resolved> resolved = resolve(path, Lookup::EntryAndStatus);
    // A dangling link that resolve reports as existing has no linked status, so it counts as
    // absent here.
    const std::optional<struct stat> status = resolved ? resolved->linkedStatus() : std::nullopt;
    if (!status)
        return std::nullopt;
    return Existing{std::move(*resolved), *status};
}

void PathResolution::spellAsOnDisk(Resolved& resolved, const QByteArray& folder) const {
    const QString name = resolved.lastName();
    const QString otherCase = otherCaseOf(name);
    struct stat info;
    // Only when the name with its case flipped also answers to lstat can the drive be matching
    // case or holding two entries. A name with no letters has no other case and is left as it is.
    if (otherCase == name || lstat(childPath(folder, otherCase).constData(), &info) != 0)
        return;
    FolderNameIndex::Match match = m_names.lookUp(folder, name);
    resolved.folderStamp = match.folder;
    // Several matches leave the name as given rather than picking one.
    if (!match.name || match.several || *match.name == name)
        return;
    resolved.host = childPath(folder, *match.name);
    resolved.spelledLast = std::move(*match.name);
}

std::optional<PathResolution::FoundEntry>
PathResolution::foundEntry(const QString& path, FoundFolders& folders, FolderUse use) const {
    const std::optional<PathTextParts> parts = ReadPathText(path);
    // The index of the backslash before the name: 4 for "d:\a\b", 2 for "d:\b".
    const qsizetype last = parts ? parts->folder.size() : -1; // where the name's backslash is
    // Needs an absolute path with a drive letter and a separator at index 2.
    if (last < 2 || !DriveLetterOf(path) || !isSeparator(path[2]))
        return std::nullopt;
    const QStringView name = parts->name;
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    bool ascii = true;
    for (const QChar c : name) {
        if (c == u'/' || c.isNull())
            return std::nullopt;
        // Records whether the name can be copied byte for byte into the host path.
        ascii = ascii && c.unicode() < 0x80;
    }
    if (!ascii && !name.isValidUtf16())
        return std::nullopt;
    // A file of a drive's root is in the drive's folder, "d:\\", not in its current one.
    const QStringView folderText = QStringView(path).first(last == 2 ? 3 : last);
    const auto resolveHost = [this](const QString& text) -> std::optional<QByteArray> {
        const std::optional<Resolved> resolved = resolveFolder(text);
        if (!resolved)
            return std::nullopt;
        return resolved->host;
    };
    QByteArray folder;
    int held = -1;
    std::optional<mode_t> mask;
    // Ahead needs only the folder's host path. The other uses also take the held descriptor, and
    // Written takes the folder's creation mask as well.
    if (use == FolderUse::Ahead) {
        std::optional<QByteArray> host = folders.hostOf(folderText, resolveHost);
        if (!host)
            return std::nullopt;
        folder = std::move(*host);
    } else {
        FoundFolders::Folder* const found = folders.find(folderText, resolveHost);
        if (!found)
            return std::nullopt;
        folder = found->host;
        held = found->held.get();
        if (use == FolderUse::Written)
            mask = folders.creationMaskOf(*found);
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
        // A non-ASCII name goes through appendNames to become a host name.
        host = folder;
        appendNames(host, name);
    }
    return FoundEntry{std::move(folder), held, mask, std::move(host), name};
}

} // namespace tarnwick
