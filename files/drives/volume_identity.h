#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tarnwick {

// A field of the mount table as the kernel writes it, a blank, a tab, a line break and a
// backslash written as a backslash and three octal digits ("\040"), decoded.
QByteArray decodeMountField(const QByteArray& field);

// One mount, as a line of /proc/self/mountinfo tells it.
struct MountEntry {
    int id = 0;
    QByteArray root;       // the folder of its file system that the mount shows: "/" for all
    QByteArray mountPoint; // the host folder it is mounted on
    QByteArray fileSystem; // "ext4", "vfat", "fuseblk" (exFAT through FUSE)
    QByteArray source;     // what it was mounted from: "/dev/sdb1", "/dev/loop3", "tmpfs"

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

// The mounts of a text in the format of /proc/self/mountinfo, in its order (a later mount
// on a folder hides the ones before); lines that are not such a line are left out.
QList<MountEntry> parseMountInfo(const QByteArray& text);

// The mount that holds a clean absolute host path: the one whose mount point is the
// longest folder above it (or the path itself), the last of those on one folder.
const MountEntry* mountHolding(const QList<MountEntry>& mounts, const QByteArray& hostPath);

// What a file system says it is: its UUID and its label, as the system's tools show them
// ("1234-ABCD", "STICK"); empty where it has none or it could not be read.
struct VolumeIdentity {
    QString uuid;
    QString label;

    bool isKnown() const { return !uuid.isEmpty() || !label.isEmpty(); }
    // The same volume: by its UUID where the wanted one has one (the label may have been
    // changed since), else by the label.
    bool matches(const VolumeIdentity& wanted) const;
    friend bool operator==(const VolumeIdentity&, const VolumeIdentity&) = default;
};

// The identity of the file system on a block device ("/dev/sdb1"): from the links that
// udev keeps in /dev/disk/by-uuid and /dev/disk/by-label, else read from the device's
// superblock by libblkid (which needs read access to the device: root, or a desktop's
// disk group). Unknown for a source that is no device. Reads a few kilobytes from the
// device at most; the caller's thread waits for them.
VolumeIdentity identifyDevice(const QByteArray& device);

// A volume holding a host folder, and that folder below its top.
struct VolumePlace {
    VolumeIdentity volume;
    QByteArray folder; // "/" for the volume's top, else "/Bak"
};

// The mounts of the moment and the volumes they show: which volume holds a folder, and
// where a volume's folder is now. Each device is identified once, when first asked for;
// a value is meant for one look (saving or opening a job), not to follow the mounts.
class MountedVolumes {
public:
    // The mounts given, with the identities of devices already known (the others are
    // identified when asked for).
    explicit MountedVolumes(QList<MountEntry> mounts,
                            QHash<QByteArray, VolumeIdentity> identities = {});
    // The mounts as /proc/self/mountinfo shows them now.
    static MountedVolumes current();

    const QList<MountEntry>& mounts() const { return m_mounts; }
    // The mount holding the clean absolute host path (see mountHolding).
    const MountEntry* mountHolding(const QByteArray& hostPath) const;
    // The volume that holds the clean absolute host path, and the path's folder below the
    // volume's top; none where the mount holding it has no device that tells its identity.
    std::optional<VolumePlace> placeOf(const QByteArray& hostPath) const;
    // The host path where a folder of the wanted volume ("/Bak") is to be reached now: on a
    // mount of that volume that shows the folder and is not hidden by a later mount. None
    // where no such volume is mounted.
    std::optional<QByteArray> hostPathOf(const VolumeIdentity& wanted,
                                         const QByteArray& folder) const;

private:
    VolumeIdentity identityOf(const MountEntry& mount) const;

    QList<MountEntry> m_mounts;
    // Each device's identity, once read.
    mutable QHash<QByteArray, VolumeIdentity> m_identities;
};

} // namespace tarnwick
