#pragma once

#include "core/backup_core.h"
#include "core/recording_message_service.h"
#include "fault_fixture.h"
#include "files/host_file_services.h"
#include "recording_progress.h"
#include "recording_window.h"
#include "tests/drive_tree.h"

#include <functional>

namespace tarnwick {

const QString CopyFailedMessage =
    QStringLiteral("Error copying files, files not copied.\r\n"
                   "Copying of directories is not allowed, only files are allowed.");
// The message of a failed copy: the same two lines for every cause, then the source and
// the cause.
inline QString copyFailedMessage(const QString& source, const QString& cause) {
    return CopyFailedMessage + QStringLiteral("\r\n") + source + QStringLiteral(": ") + cause +
           u'.';
}
const QString DestinationMessage =
    QStringLiteral("Some files are not copied.\r\n"
                   "File Destination Directory writing/creating is unsuccessful.\r\n"
                   "This program CANNOT copy Folders and sub Folders, only files.\r\n"
                   "Check if Drives are working.");
const QString KeptCopiesMessage =
    QStringLiteral("At least one destination file exists and overwrite function \r\n"
                   "is disabled. The affected files are not copied.\r\n"
                   "Disable overwrite function to copy the files. Click on \"Yes\" \r\n"
                   "under \"Overwrite Files?\" options.");

// A backup core over drives that are folders of a temporary directory. By default c:, d:
// and e: are empty folders c, d and e, and n: names the missing folder "not-ready" (a
// drive that is not ready). Paths in the tests are relative to the temporary directory.
class RunFixture : public DriveTree {
public:
    explicit RunFixture(
        const Drives& drives = {{'c', "c"}, {'d', "d"}, {'e', "e"}, {'n', "not-ready", false}})
        : DriveTree(drives)
        , files(table())
        , core(files, messages, window) {
        core.ResetState();
    }

    TreeSnapshot snapshot() const { return snapshotTree(path()); }

    void setPivots(const QString& source, const QString& backup) {
        core.SetSourcePivot(source);
        core.SetBackupPivot(backup);
    }

    // The entries left in the selection, as full paths.
    QStringList remaining() const {
        QStringList paths;
        for (const SelectionEntry& entry : core.state().Selection)
            paths.append(entry.fullPath());
        return paths;
    }

    HostFileServices files;
    RecordingMessageService messages;
    RecordingWindow window;
    // Through which a test acts after an entry of a run, as another program or the machine
    // would while the run goes on.
    RecordingProgress progress{&window.steps};
    BackupCore core;
};

} // namespace tarnwick
