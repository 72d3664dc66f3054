#pragma once

#include "files/copy/leftover_copies.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>

namespace tarnwick {

// How one entry of a tree looks: its kind and mode, its times of change, its size and the
// hash of its bytes (a file) or its link text (a symbolic link). Reading a file changes
// none of them.
struct EntryState {
    mode_t mode = 0;
    qint64 size = 0;
    QByteArray content;
    struct timespec modified {};
    struct timespec changed {};

    bool sameTimes(const EntryState& other) const {
        return modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
    bool operator==(const EntryState& other) const {
        return mode == other.mode && size == other.size && content == other.content &&
               sameTimes(other);
    }
    bool isFolder() const { return S_ISDIR(mode); }
};

// Every entry below a root, keyed by its path relative to the root ("d/Bak/a.txt"). Links
// are recorded, never followed.
using TreeSnapshot = QMap<QByteArray, EntryState>;

inline QByteArray contentHash(const QByteArray& path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

inline void snapshotInto(const QByteArray& root, const QByteArray& relative,
                         TreeSnapshot& snapshot) {
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    QByteArrayList names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray host = root + '/' + path;
        struct stat info;
        if (::lstat(host.constData(), &info) != 0)
            continue;
        EntryState state{info.st_mode, qint64(info.st_size), {}, info.st_mtim, info.st_ctim};
        if (S_ISREG(info.st_mode)) {
            state.content = contentHash(host);
        } else if (S_ISLNK(info.st_mode)) {
            char link[4096];
            const ssize_t length = ::readlink(host.constData(), link, sizeof link);
            state.content = QByteArray(link, length > 0 ? length : 0);
        }
        snapshot.insert(path, state);
        if (S_ISDIR(info.st_mode))
            snapshotInto(root, path, snapshot);
    }
}

inline TreeSnapshot snapshotTree(const QString& root) {
    TreeSnapshot snapshot;
    snapshotInto(QFile::encodeName(root), QByteArray(), snapshot);
    return snapshot;
}

// The entries whose name shows them as the temporary file of a copy.
inline QStringList leftoverCopies(const TreeSnapshot& snapshot) {
    QStringList found;
    for (auto entry = snapshot.cbegin(); entry != snapshot.cend(); ++entry) {
        const QByteArray& path = entry.key();
        if (path.mid(path.lastIndexOf('/') + 1).startsWith(TemporaryCopyPrefix))
            found.append(QFile::decodeName(path));
    }
    return found;
}

// What changed between two snapshots, one line an entry: "added x", "removed x",
// "changed x". Folders whose entries changed count as changed.
inline QStringList treeChanges(const TreeSnapshot& before, const TreeSnapshot& after) {
    QStringList changes;
    for (auto entry = before.cbegin(); entry != before.cend(); ++entry) {
        const auto now = after.constFind(entry.key());
        if (now == after.cend())
            changes.append(QStringLiteral("removed ") + QFile::decodeName(entry.key()));
        else if (!(*now == *entry))
            changes.append(QStringLiteral("changed ") + QFile::decodeName(entry.key()));
    }
    for (auto entry = after.cbegin(); entry != after.cend(); ++entry) {
        if (!before.contains(entry.key()))
            changes.append(QStringLiteral("added ") + QFile::decodeName(entry.key()));
    }
    return changes;
}

// The changes a run made that it had no right to make. It may write the copies listed
// (each must then hold the bytes whose hash is given), make folders at or below
// newFoldersBelow and so change the times of folders; every other entry stays as it was.
inline QStringList unexpectedChanges(const TreeSnapshot& before, const TreeSnapshot& after,
                                     const QMap<QByteArray, QByteArray>& copies,
                                     const QByteArray& newFoldersBelow = {}) {
    QStringList problems;
    QByteArrayList paths = before.keys() + after.keys() + copies.keys();
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const QByteArray& path : std::as_const(paths)) {
        const QString name = QFile::decodeName(path);
        const auto was = before.constFind(path);
        const auto now = after.constFind(path);
        if (copies.contains(path)) {
            if (now == after.cend() || !S_ISREG(now->mode) || now->content != copies.value(path))
                problems.append(QStringLiteral("copy missing or wrong: ") + name);
        } else if (was != before.cend() && now != after.cend()) {
            const bool folderTimes = was->isFolder() && now->isFolder() && was->mode == now->mode;
            if (!(*was == *now) && !folderTimes)
                problems.append(QStringLiteral("changed ") + name);
        } else if (now != after.cend()) {
            const bool newFolder =
                now->isFolder() && !newFoldersBelow.isEmpty() &&
                (path == newFoldersBelow || path.startsWith(newFoldersBelow + '/'));
            if (!newFolder)
                problems.append(QStringLiteral("added ") + name);
        } else {
            problems.append(QStringLiteral("removed ") + name);
        }
    }
    return problems;
}

inline QByteArray bytesHash(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The bytes of a host file, or "<missing>".
inline QByteArray hostFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace tarnwick
