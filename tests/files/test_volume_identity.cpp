// How the mount table is read, and which volume holds a folder and where a volume's folder
// is now, over mount tables given as text and devices whose identity is given.

#include "files/drives/volume_identity.h"

#include <QTest>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::VolumeIdentity)

namespace {

// Writes each parsed mount as one line "id [root] on [mount point] file system from [source]",
// reading the bytes as UTF-8. The lines are joined with no break after the last, so a whole parse
// compares as one string and a failure shows every entry at once.
QString describe(const QList<MountEntry>& mounts) {
    QStringList rows;
    for (const MountEntry& m : mounts)
        rows << QStringLiteral("%1 [%2] on [%3] %4 from [%5]")
                    .arg(m.id)
                    .arg(QString::fromUtf8(m.root), QString::fromUtf8(m.mountPoint),
                         QString::fromUtf8(m.fileSystem), QString::fromUtf8(m.source));
    return rows.join(u'\n');
}

// The root file system, two sticks and a later mount hiding the first stick's folder Bak.
const QByteArray Table = "28 1 254:0 / / rw - ext4 /dev/vda rw\n"
                         "40 28 7:0 / /media/ann/MY\\040STICK rw - fuseblk /dev/loop0 rw\n"
                         "41 28 7:1 /sub /mnt/part rw shared:3 - ext4 /dev/loop1 rw\n"
                         "42 40 0:50 / /media/ann/MY\\040STICK/Bak rw - tmpfs tmpfs rw\n";

// Builds a fresh set of volumes from Table on each call, giving each source device an identity as
// UUID then label. loop0 has both, loop1 has only a label, vda has only a UUID and tmpfs has an
// empty identity.
MountedVolumes volumes() {
    return MountedVolumes(parseMountInfo(Table), {{"/dev/vda", {"root-uuid", ""}},
                                                  {"/dev/loop0", {"1234-ABCD", "MY STICK"}},
                                                  {"/dev/loop1", {"", "PART"}},
                                                  {"tmpfs", {}}});
}

} // namespace

class TestVolumeIdentity : public QObject {
    Q_OBJECT

private slots:
    void readsTheMountTable_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("mounts");
        QTest::newRow("escapes, optional fields, a root below the top")
            << Table
            << "28 [/] on [/] ext4 from [/dev/vda]\n"
               "40 [/] on [/media/ann/MY STICK] fuseblk from [/dev/loop0]\n"
               "41 [/sub] on [/mnt/part] ext4 from [/dev/loop1]\n"
               "42 [/] on [/media/ann/MY STICK/Bak] tmpfs from [tmpfs]";
        // Mount fields escape characters as a backslash and three octal digits: 011 is a tab, 134
        // a backslash, 012 a line break and 040 a blank. The parse gives them back decoded, in the
        // mount point and in the source alike.
        QTest::newRow("a tab, a backslash and a line break escaped")
            << QByteArray("5 1 8:1 / /m/a\\011b\\134c\\012d rw - vfat /dev/sd\\040b rw\n")
            << "5 [/] on [/m/a\tb\\c\nd] vfat from [/dev/sd b]";
        // Only the last line survives. The first stops after its file system, the second has no
        // lone dash, the third's id is not a number and the blank line holds nothing. The last is
        // kept although no line break ends it.
        QTest::newRow("lines cut short or without their dash left out")
            << QByteArray(
                   "5 1 8:1 / /m rw - vfat\n6 1 8:1 / /n rw vfat /dev/sdb rw x\n"
                   "x 1 8:1 / /o rw - vfat /dev/sdc rw\n\n7 1 8:1 / /p rw - vfat /dev/sdd rw")
            << "7 [/] on [/p] vfat from [/dev/sdd]";
    }
    void readsTheMountTable() {
        QFETCH(QByteArray, text);
        QFETCH(QString, mounts);
        QCOMPARE(describe(parseMountInfo(text)), mounts);
    }

    void findsTheVolumeOfAFolder_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("place"); // "uuid|label|folder", empty for none
        QTest::newRow("a stick's top")
            << QByteArray("/media/ann/MY STICK") << "1234-ABCD|MY STICK|/";
        QTest::newRow("below a stick's top")
            << QByteArray("/media/ann/MY STICK/Work/x") << "1234-ABCD|MY STICK|/Work/x";
        // "/media/ann/MY STICKS" starts with the stick's mount point but is not below it, so it
        // falls to the root mount, which has a UUID and no label.
        QTest::newRow("a name that begins as a mount point does")
            << QByteArray("/media/ann/MY STICKS") << "root-uuid||/media/ann/MY STICKS";
        // Mount 41 shows its file system's folder /sub at /mnt/part, so /mnt/part/Bak is the
        // folder /sub/Bak on that volume.
        QTest::newRow("a mount showing a folder below its top")
            << QByteArray("/mnt/part/Bak") << "|PART|/sub/Bak";
        // The tmpfs mounted over Bak has an empty identity, so no place is given for it.
        QTest::newRow("a file system that tells nothing")
            << QByteArray("/media/ann/MY STICK/Bak/x") << "";
    }
    void findsTheVolumeOfAFolder() {
        QFETCH(QByteArray, path);
        QFETCH(QString, place);
        // The place shows as "uuid|label|folder", or as an empty string when none is found, to
        // match the place column.
        const std::optional<VolumePlace> found = volumes().placeOf(path);
        const QString shown = found ? QStringList{found->volume.uuid, found->volume.label,
                                                  QString::fromUtf8(found->folder)}
                                          .join(u'|')
                                    : QString();
        QCOMPARE(shown, place);
    }

    void findsWhereAVolumeIsNow_data() {
        QTest::addColumn<VolumeIdentity>("wanted");
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("path"); // empty for none
        // The UUID matches here despite differing in case, and the differing label does not stop
        // the match.
        QTest::newRow("by UUID, whatever its label is now")
            << VolumeIdentity{"1234-abcd", "OLD NAME"} << QByteArray("/Work")
            << QByteArray("/media/ann/MY STICK/Work");
        QTest::newRow("by label where the job knows no UUID")
            << VolumeIdentity{"", "PART"} << QByteArray("/sub/Bak") << QByteArray("/mnt/part/Bak");
        // "/other" is not under /sub, the only part of that volume that its mount shows.
        QTest::newRow("a folder that the mount does not show")
            << VolumeIdentity{"", "PART"} << QByteArray("/other") << QByteArray();
        // "/Bak" on the stick lies under the later tmpfs mount 42, so it is not reachable.
        QTest::newRow("a folder hidden by a later mount")
            << VolumeIdentity{"1234-ABCD", ""} << QByteArray("/Bak") << QByteArray();
        // A UUID that differs finds nothing, even though the label matches.
        QTest::newRow("another UUID of the same label")
            << VolumeIdentity{"9999-0000", "MY STICK"} << QByteArray("/") << QByteArray();
    }
    void findsWhereAVolumeIsNow() {
        QFETCH(VolumeIdentity, wanted);
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, path);
        // value_or turns "none" into an empty path, to match the empty path column.
        QCOMPARE(volumes().hostPathOf(wanted, folder).value_or(QByteArray()), path);
    }
};

QTEST_GUILESS_MAIN(TestVolumeIdentity)
#include "test_volume_identity.moc"
