#include "files/copy/file_size_signal.h"
#include "files/drives/drive_table.h"
#include "files/drives/mount_watcher.h"
#include "files/host_file_services.h"
#include "ui/main_frame.h"
#include "widgets/message_box_service.h"

#include <QApplication>
#include <QDBusConnection>

#include <cstdio>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // A copy past the shell's file size limit fails alone instead of ending the program.
    tarnwick::ignoreFileSizeSignal();
    QString warning;
    tarnwick::DriveTable drives = tarnwick::DriveTable::fromEnvironment(&warning);
    if (!warning.isEmpty())
        std::fprintf(stderr, "tarnwick: %s\n", qPrintable(warning));
    tarnwick::HostFileServices files(std::move(drives));
    tarnwick::MessageBoxService messages;
    tarnwick::MainFrame frame(files, files, messages);
    messages.setParentWidget(&frame);
    // Sticks plugged in or pulled out while the program runs come and go in the drive box.
    std::unique_ptr<tarnwick::MountWatcher> mounts;
    if (files.driveTable().followsMounts()) {
        mounts = std::make_unique<tarnwick::MountWatcher>();
        QObject::connect(mounts.get(), &tarnwick::MountWatcher::mountsChanged, &frame,
                         [&](const QByteArray& table) { frame.takeMounts(table); });
        // What was mounted between the table's first reading and the watch.
        frame.takeMounts(mounts->read());
    }
    frame.MDIForm_Load();
    // Scheduled jobs that have gone too long without a backup are told of once, when the
    // answers come; the window shows meanwhile.
    frame.remindOfOverdueJobs(QDBusConnection::sessionBus());
    return app.exec();
}
