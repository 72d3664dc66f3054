#pragma once

#include "files/drives/drive_table.h"
#include "files/drives/folder_name_index.h"
#include "files/drives/found_folders.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include <sys/stat.h>

namespace tarnwick {

// How a path text ("c:\Work\a.txt") reaches its host file. As on Windows, drive letters and
// names match without regard to case (an exact match wins), repeated backslashes count as
// one, "." is ignored and ".." never climbs above the drive's folder. The current drive and
// each drive's current folder are kept here, never in the process's working directory.
//
// A path text reaches its file in one of two ways. The careful way (resolve) goes afresh
// from its drive, folder by folder, matching a name that is not found as spelt without
// regard to case; nothing is remembered but the names of the folders read (FolderNameIndex,
// which checks each folder's change time before it trusts what it read). The quick way
// (foundEntry) reaches a file through its folder as a run, or a TrustFound, found it once
// (FoundFolders), without looking it up again: many copies into few folders then cost no
// lookups.
class PathResolution {
public:
    explicit PathResolution(DriveTable table);

    DriveTable& driveTable() { return m_table; }
    const DriveTable& driveTable() const { return m_table; }
    FolderNameIndex& names() { return m_names; }

    QChar currentDrive() const { return m_currentDrive; }
    void setCurrentDrive(QChar letter) { m_currentDrive = letter.toLower(); }
    // The names below a drive's folder that make its current folder.
    void setCurrentFolder(QChar drive, QStringList names);
    // The current folder of a drive as a folder text: "d:\" at the root, else "d:\work".
    QString currentFolder(QChar drive) const;

    // Where a path text leads: the host path of the drive's folder and the names below it,
    // spelt as on disk as far as they exist and as given from the first missing one on.
    struct Resolved {
        QChar drive;
        QByteArray host;
        qsizetype namesFrom = 0; // where the names begin in host
        bool exists = false;     // every name was found on disk
        // The status of the entry, links followed, where the lookup read it on the way.
        std::optional<struct stat> status;
        // How the folder that holds the last name looked when the lookup read it.
        std::optional<FolderNameIndex::Stamp> folderStamp;
        QString spelledLast; // the last name, when the lookup had to spell it out

        bool isDriveFolder() const { return namesFrom >= host.size(); }
        QStringList names() const;
        QString lastName() const;
        // The status of the entry, links followed; none when it does not exist.
        std::optional<struct stat> linkedStatus() const;
    };
    // Whether the lookup reads the status of the entry itself (links followed) on its way:
    // for a caller that wants it anyway, as one call.
    enum class Lookup { Entry, EntryAndStatus };
    // The careful way; none when the drive is unknown or not ready, or the text cannot name a
    // host entry.
    std::optional<Resolved> resolve(const QString& path, Lookup lookup = Lookup::Entry) const;
    // A path text that must name an existing folder.
    std::optional<Resolved> resolveFolder(const QString& path) const;
    // An existing entry with its status, links followed.
    struct Existing {
        Resolved resolved;
        struct stat status;
    };
    std::optional<Existing> resolveExisting(const QString& path) const;

    // On a file system that matches names without regard to case (FAT, exFAT), an existing
    // entry found as spelt may stand on disk in another case: it is spelt as on disk, so
    // that a copy replaces it under its own name, as Windows does, instead of renaming it
    // (and exfat-fuse ends when a rename changes the case of a file that is open). The
    // name spelt in the other case is looked up first, so that file systems that tell
    // cases apart need not read the folder.
    void spellAsOnDisk(Resolved& resolved, const QByteArray& folder) const;

    // A file named by a full path text, reached through its folder as found.
    struct FoundEntry {
        QByteArray folder; // the host folder
        int held = -1;     // the folder held open, while it is one of the recent ones
        std::optional<mode_t> creationMask; // for a folder written to, see creationMask
        QByteArray path;                    // the host path of the entry
        QStringView name;                   // its name, in the path text

        // The entry's host name in its folder.
        const char* nameInFolder() const { return path.constData() + path.lastIndexOf('/') + 1; }
        // The entry's status, links followed, looked up in the folder held open where it is.
        std::optional<struct stat> linkedStatus() const;
    };
    // What a found folder is used for: only a folder that copies are written into needs to
    // know what it takes from a new file's permission bits. Ahead: a look at a file the run
    // reads later, which leaves the folders held as they are.
    enum class FolderUse { Read, Written, Ahead };
    // The file named by a full path text, its folder taken from found (and found now, the
    // careful way, the first time); none for texts that need the careful way: another name
    // than a plain one, a path that climbs.
    std::optional<FoundEntry> foundEntry(const QString& path, FoundFolders& found,
                                         FolderUse use = FolderUse::Read) const;

private:
    // A path at a drive's folder, before any name is appended.
    static Resolved atDriveFolder(QChar drive, const QByteArray& driveFolder);
    // Name by name from the drive's folder: for texts that climb with "..", names spelt in
    // another case above the last one, and folders that change while they are looked up.
    Resolved resolveByWalk(QChar drive, const QByteArray& driveFolder,
                           const QStringList& components) const;
    // The on-disk spelling of name in a host folder: itself when it exists exactly, else
    // the first in byte order of the names that match it ignoring case.
    std::optional<QString> findEntry(const QByteArray& folder, const QString& name) const;

    DriveTable m_table;
    // Which name on disk a text matches without regard to case; lives as long as the
    // services, and checks each folder's change times before it trusts what it read.
    mutable FolderNameIndex m_names;
    QChar m_currentDrive = u'c';
    QHash<QChar, QStringList> m_currentFolders; // names below each drive's folder
};

} // namespace tarnwick
