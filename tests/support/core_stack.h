#pragma once

#include "core/backup_core.h"
#include "core/recording_message_service.h"
#include "files/host_file_services.h"
#include "tests/support/drive_tree.h"
#include "tests/support/recording_progress.h"
#include "tests/support/recording_window.h"
#include "tests/support/tree_snapshot.h"

#include <QString>
#include <QStringList>

namespace tarnwick {

// The backup core over the real file services, on drives that are folders of a temporary
// directory. By default c:, d: and e: are the empty folders c, d and e, and n: names the
// missing folder "not-ready" (a drive that is not ready). Messages, window steps and the
// run's progress are recorded. The core starts reset, with no steps recorded.
class CoreStack : public DriveTree {
public:
    explicit CoreStack(
        const Drives& drives = {{'c', "c"}, {'d', "d"}, {'e', "e"}, {'n', "not-ready", false}})
        : DriveTree(drives)
        , files(table())
        , core(files, messages, window) {
        core.ResetState();
        window.steps.clear();
    }

    // Every entry below the temporary directory, as it is now.
    TreeSnapshot snapshot() const { return snapshotTree(path()); }

    // The names of every file and folder below the temporary directory (folders end in a
    // slash), for a test that wants the tree's shape alone.
    QStringList tree() const {
        const TreeSnapshot entries = snapshot();
        QStringList names;
        for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry)
            names.append(QFile::decodeName(entry.key()) +
                         (entry->isFolder() ? QStringLiteral("/") : QString()));
        return names;
    }

    void setPivots(const QString& source, const QString& backup) {
        core.SetSourcePivot(source);
        core.SetBackupPivot(backup);
    }

    // The entries left in the selection, as full paths; one still marked ends in
    // " (marked)", so that a comparison sees the marks a run leaves too.
    QStringList remaining() const {
        QStringList paths;
        for (const SelectionEntry& entry : core.state().Selection)
            paths.append(entry.Marked ? entry.fullPath() + QStringLiteral(" (marked)")
                                      : entry.fullPath());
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
