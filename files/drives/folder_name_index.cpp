/*
 * Keeps a case-folded map of each host folder's entry names, read again only when the folder's
 * stamp (device, inode, modification and change times) differs from the one taken at the last
 * read. lookUp stamps the folder, reads it when needed and answers. recordMade and recordAdded let
 * this program's own changes update the index without a read, as long as the stamp taken before
 * the change still matched. store caps how many folders are held.
 */
#include "files/drives/folder_name_index.h"

#include "files/drives/host_names.h"

#include "core/path_text_rules.h"

#include <QFile>
#include <QScopeGuard>

#include <cstring>

#include <dirent.h>

namespace tarnwick {

namespace {

bool operator==(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void FolderNameIndex::keepFirst(Folder& folder, const QString& text, const QByteArray& name) {
    // Where FoldedCase maps "Read.me" and "read.me" to one key, the entry keeps "Read.me",
    // whichever came first, because it is smaller in byte order, and the key is marked several.
    const QString folded = FoldedCase(text);
    const auto entry = folder.names.find(folded);
    if (entry == folder.names.end()) {
        folder.names.insert(folded, name);
        return;
    }
    if (name != *entry)
        folder.several.insert(folded);
    if (name < *entry)
        *entry = name;
}

QHash<QByteArray, FolderNameIndex::Folder>::iterator
FolderNameIndex::store(const QByteArray& folder, Folder index) {
    // At MaxFolders, a new folder drops every index at once. Replacing a folder that is already
    // held never clears.
    if (m_folders.size() >= MaxFolders && !m_folders.contains(folder))
        m_folders.clear();
    return m_folders.insert(folder, std::move(index));
}

bool FolderNameIndex::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && modified == other.modified &&
           changed == other.changed;
}

std::optional<FolderNameIndex::Stamp> FolderNameIndex::stampOf(const QByteArray& folder) {
    struct stat info;
    if (::stat(folder.constData(), &info) != 0)
        return std::nullopt;
    return Stamp{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

FolderNameIndex::Match FolderNameIndex::lookUp(const QByteArray& folder, const QString& name) {
    // Stamped before reading, so that a change made while reading shows at the next look-up.
    const std::optional<Stamp> stamp = stampOf(folder);
    if (!stamp)
        return {};
    auto indexed = m_folders.find(folder);
    // A folder that is not held, or whose stamp differs (including a new device or inode at the
    // same path), is read from scratch.
    if (indexed == m_folders.end() || !(indexed->stamp == *stamp)) {
        DIR* dir = ::opendir(folder.constData());
        if (!dir) {
            // The old index of an unreadable folder is dropped, but the stamp is still returned
            // because the folder exists.
            m_folders.remove(folder);
            return {stamp, std::nullopt};
        }
        const auto closeDir = qScopeGuard([dir] { ::closedir(dir); });
        Folder index{*stamp, {}, {}};
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            // Names that pathTextName cannot give as text are left out, so they never match.
            if (const std::optional<QString> text = pathTextName(entry->d_name))
                keepFirst(index, *text, QByteArray(entry->d_name));
        }
        indexed = store(folder, std::move(index));
    }
    const QString folded = FoldedCase(name);
    const auto found = indexed->names.constFind(folded);
    if (found == indexed->names.cend())
        return {stamp, std::nullopt};
    return {stamp, QFile::decodeName(*found), indexed->several.contains(folded)};
}

bool FolderNameIndex::mayHold(const QByteArray& folder, const QString& name) const {
    const auto indexed = m_folders.constFind(folder);
    return indexed == m_folders.cend() || indexed->names.contains(FoldedCase(name));
}

void FolderNameIndex::recordMade(const QByteArray& folder) {
    const std::optional<Stamp> stamp = stampOf(folder);
    if (!stamp)
        return;
    // The empty index is right only just after making the folder. It is stamped now, so any later
    // change forces a read.
    store(folder, Folder{*stamp, {}, {}});
}

void FolderNameIndex::recordAdded(const QByteArray& folder, const QString& name,
                                  const std::optional<Stamp>& before) {
    const auto indexed = m_folders.find(folder);
    if (indexed == m_folders.end())
        return;
    const std::optional<Stamp> after = stampOf(folder);
    // If the indexed stamp no longer equals before, someone else changed the folder, so the index
    // is dropped rather than patched. Otherwise the name is added and the after-stamp is taken, so
    // the next lookUp needs no read.
    if (!before || !after || !(indexed->stamp == *before)) {
        m_folders.erase(indexed);
        return;
    }
    keepFirst(*indexed, name, QFile::encodeName(name));
    indexed->stamp = *after;
}

} // namespace tarnwick
