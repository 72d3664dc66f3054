#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

struct Drive {
    QChar letter;        // lower case, 'a' to 'z'
    QString hostFolder;  // absolute host folder, without a trailing slash (but "/")
    bool volume = false; // a mounted volume's drive: ready only while it is mounted
};

// Which host folder each drive letter stands for. By default c: is the user's home
// folder, z: is "/", and mounted volumes under /media/<user>, /run/media/<user> and /mnt
// take the free letters from d: on. The default table follows the mount table while the
// program runs (takeMounts): a volume mounted later takes the next free letter, and a
// letter once given stays with its volume, not ready while the volume is away.
// TARNWICK_DRIVES ("c=/home/ann;d=/mnt/backup") replaces the whole table, which then
// stays as given.
class DriveTable {
public:
    DriveTable() = default;
    explicit DriveTable(QList<Drive> drives);

    // The table from TARNWICK_DRIVES, or the default one. A malformed variable gives the
    // default table and a message in *warning.
    static DriveTable fromEnvironment(QString* warning);
    static DriveTable defaultTable();
    // The default table for a home folder, the text of a mount table in the format of
    // /proc/self/mounts and the user whose removable volumes get letters.
    static DriveTable defaultTable(const QString& home, const QByteArray& mounts,
                                   const QString& user);
    // The same with the folders whose mount points are volumes given.
    static DriveTable defaultTable(const QString& home, const QByteArray& mounts,
                                   const QStringList& volumeRoots);
    // The folders where a user's volumes are mounted.
    static QStringList volumeRootsOf(const QString& user);
    // Parses "c=/home/ann;d=/mnt/backup"; no table and a message in *error when malformed.
    static std::optional<DriveTable> parse(const QString& text, QString* error);

    // Whether the table follows the mount table (the default table does).
    bool followsMounts() const { return m_followsMounts; }
    // Takes the mount table's text as it is now: a volume mounted for the first time takes
    // the next free letter; one that went away keeps its letter and is not ready until it
    // is mounted again. Whether a drive came or went; never, for a table that does not
    // follow the mount table.
    bool takeMounts(const QByteArray& mounts);

    // Sorted by letter.
    const QList<Drive>& drives() const { return m_drives; }
    std::optional<QString> hostFolder(QChar letter) const;
    // A drive is ready when its host folder exists and can be read.
    bool isReady(QChar letter) const { return readyHostFolder(letter) != nullptr; }
    // The host folder of a ready drive, encoded as host paths are; none when the drive is
    // missing or not ready.
    const QByteArray* readyHostFolder(QChar letter) const;
    // The path text of a host path below one of the drives; the drive whose folder is the
    // longest match wins. No text for a path outside every drive or one that cannot be
    // written as a path text.
    std::optional<QString> pathTextForHostPath(const QString& hostPath) const;

private:
    QList<Drive> m_drives;
    // For each drive, in the same order: its host folder encoded once, and the same with
    // "/." appended, which tells whether the drive is ready.
    struct HostFolder {
        QByteArray folder;
        QByteArray readyProbe;
        bool mounted = true; // false for a volume's drive while it is away
    };
    void addDrive(Drive drive);

    QList<HostFolder> m_hostFolders;
    bool m_followsMounts = false;
    QStringList m_volumeRoots;
};

} // namespace tarnwick
