#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace tarnwick {

// Finds names case-blind in host folders. A name that does not exist exactly would
// otherwise mean reading the whole folder, once for every file copied into it; the index
// reads a folder once and trusts it while the folder's change times stay as it saw them.
// The kernel stamps those times to a tick of a few milliseconds, so a name that another
// program adds within the same tick may be missed until the folder changes again; the
// worst that follows is a new name beside one that differs only in case, never a file
// written over.
class FolderNameIndex {
public:
    // When a folder is about to be changed by this program, and how it looked then.
    struct Stamp {
        dev_t device = 0;
        ino_t inode = 0;
        timespec modified{};
        timespec changed{};
        bool operator==(const Stamp& other) const;
    };
    static std::optional<Stamp> stampOf(const QByteArray& folder);

    // What a look-up found: how the folder looked (none when it cannot be examined at all,
    // such as a missing folder) and the matching name.
    struct Match {
        std::optional<Stamp> folder;
        std::optional<QString> name;
        bool several = false; // more names than that one match (a case-sensitive file system)
    };
    // The name on disk in folder that matches name ignoring case; of several, the first in
    // byte order.
    Match lookUp(const QByteArray& folder, const QString& name);
    // As lookUp; none when nothing matches or the folder cannot be read.
    std::optional<QString> find(const QByteArray& folder, const QString& name) {
        return lookUp(folder, name).name;
    }
    // Whether a name like name may stand in folder, from what the index read last and
    // without looking at the folder again: true also when the folder is not indexed.
    bool mayHold(const QByteArray& folder, const QString& name) const;
    // Whether the folder is held in the index, so that a change to it must be recorded.
    bool isIndexed(const QByteArray& folder) const { return m_folders.contains(folder); }

    // This program has just added (or replaced) the entry name in folder, which looked as
    // before says right before it: the index takes the name without reading the folder
    // again. A folder that someone else changed meanwhile is read again at the next find.
    void recordAdded(const QByteArray& folder, const QString& name,
                     const std::optional<Stamp>& before);
    // This program has just made the folder: it is indexed as empty without being read.
    void recordMade(const QByteArray& folder);

private:
    struct Folder {
        Stamp stamp;
        QHash<QString, QByteArray> names; // case-folded text -> host name
        QSet<QString> several;            // case-folded texts that more host names match
    };
    // Keeps, for each case-folded name, the host name that comes first in byte order.
    static void keepFirst(Folder& folder, const QString& text, const QByteArray& name);

    // Folders indexed at once at the most; a run works in few folders at a time.
    static constexpr qsizetype MaxFolders = 32;
    // Holds a folder's index, making room first where the index is full.
    QHash<QByteArray, Folder>::iterator store(const QByteArray& folder, Folder index);

    QHash<QByteArray, Folder> m_folders;
};

} // namespace tarnwick
