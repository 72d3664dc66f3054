#include "backup_core.h"

namespace tarnwick {

SavedJob BackupCore::CurrentJob() const {
    SavedJob job;
    job.files.reserve(m_state.Selection.size());
    for (const SelectionEntry& entry : m_state.Selection)
        job.files.append(entry.fullPath());
    job.sourcePivot = m_state.SourcePivot;
    job.backupPivot = m_state.BackupPivot;
    job.extension = m_state.BackupExtension;
    job.overwrite = m_state.OverwriteFiles;
    job.verify = m_state.VerifyCopies;
    return job;
}

// The steps a user takes by hand, in the order the main window offers them, so that the
// windows show the job as if it had been chosen there: the files enter the list as a drop
// of them would, and a file that is gone since the job was saved is left out as a drop
// leaves it out.
void BackupCore::OpenJob(const SavedJob& job) {
    ResetState();
    if (job.extension.isEmpty()) {
        DisableExtension();
    } else {
        EnableExtension();
        ChooseExtension(job.extension);
    }
    SetOverwriteFiles(job.overwrite);
    // A restart keeps the choice; a job makes its own.
    SetVerifyCopies(job.verify);
    AddDroppedFiles(FileDrop{true, job.files});
    SetSourcePivot(job.sourcePivot);
    SetBackupPivot(job.backupPivot);
}

} // namespace tarnwick
