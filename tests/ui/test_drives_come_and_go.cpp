// Volumes mounted and unmounted while the windows run: a tmpfs mounted on a folder that the
// test takes as the place of volumes (root only; skipped with the reason elsewhere).

#include "core/recording_message_service.h"
#include "files/drives/drive_table.h"
#include "files/drives/mount_watcher.h"
#include "files/host_file_services.h"
#include "tests/support/scoped_mount.h"
#include "ui/main_form.h"
#include "ui/main_form_controls.h"
#include "ui/main_frame.h"
#include "widgets/drive_list_box.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace tarnwick;

namespace {

QStringList itemsOf(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

} // namespace

class TestDrivesComeAndGo : public QObject {
    Q_OBJECT

private slots:
    // A stick plugged in takes the next free letter and its folders open; pulled out it
    // keeps its letter and is not ready; plugged in again it has the same letter, and the
    // other drives keep theirs.
    void stickPluggedInPulledOutAndBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString media = dir.filePath(QStringLiteral("media"));
        const QString stick = media + QStringLiteral("/stick");
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("home"))) && QDir().mkpath(stick));

        MountWatcher watcher;
        if (!watcher.isWatching())
            QSKIP("the mount table cannot be read here");
        HostFileServices files(DriveTable::defaultTable(dir.filePath(QStringLiteral("home")),
                                                        watcher.read(), QStringList{media}));
        RecordingMessageService messages;
        MainFrame frame(files, files, messages);
        connect(&watcher, &MountWatcher::mountsChanged, &frame, &MainFrame::takeMounts);
        frame.MDIForm_Load();
        DriveListBox& drives = *frame.form1().controls().Drive1;
        QCOMPARE(itemsOf(drives), (QStringList{"c: [home]", "z: [/]"}));

        {
            TARNWICK_MOUNT_OR_SKIP(first, tmpfs, stick, "size=1m");
            QVERIFY(QDir().mkpath(stick + QStringLiteral("/Photos")));
            QTRY_COMPARE(itemsOf(drives), (QStringList{"c: [home]", "d: [stick]", "z: [/]"}));
            QVERIFY(files.ChangeFolder(QStringLiteral("d:\\Photos")));
            QVERIFY(drives.setDrive(QStringLiteral("d:")));
        }
        // Pulled out: the letter stays, the drive is not ready.
        QTRY_VERIFY(!files.driveTable().isReady(u'd'));
        QCOMPARE(itemsOf(drives), (QStringList{"c: [home]", "d: [stick]", "z: [/]"}));
        QVERIFY(!files.ChangeFolder(QStringLiteral("d:\\Photos")));

        TARNWICK_MOUNT_OR_SKIP(again, tmpfs, stick, "size=1m");
        QTRY_VERIFY(files.driveTable().isReady(u'd'));
        QCOMPARE(itemsOf(drives), (QStringList{"c: [home]", "d: [stick]", "z: [/]"}));
        QVERIFY(files.ChangeFolder(QStringLiteral("d:\\")));
    }
};

QTEST_MAIN(TestDrivesComeAndGo)
#include "test_drives_come_and_go.moc"
