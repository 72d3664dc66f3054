#pragma once

#include "backup_state.h"
#include "file_drop.h"
#include "run_report.h"
#include "saved_job.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class FileServices;
class MessageService;
class RunProgress;
class WindowSteps;

// The backup core: the one BackupState and every operation on it. The operations report
// their window effects through WindowSteps and use the file and message services; the
// handlers of the windows call them.
class BackupCore {
public:
    BackupCore(FileServices& files, MessageService& messages, WindowSteps& window);

    const BackupState& state() const { return m_state; }

    // Working state and options.
    void ResetState();
    void EnableExtension();
    void DisableExtension();
    void ChooseExtension(const QString& ext);
    void SetOverwriteFiles(OverwriteChoice choice);
    void SetVerifyCopies(bool verify);
    void SetSourcePivot(const QString& folder);
    void SetBackupPivot(const QString& folder);

    // Selection list. SetMarked follows the user's row selection in List2.
    void AddBrowsedFiles(const QString& folder, const QList<FileListRow>& rows);
    void AddDroppedFiles(const FileDrop& drop);
    void ClearSelection();
    void RemoveMarkedEntries();
    void SetMarked(qsizetype row, bool marked);

    // Destination folder chain and backup run.
    // *madeLast, where given, tells whether the walk made the destination folder itself.
    bool MakeDestinationFolders(const QString& destinationFolder, bool* madeLast = nullptr);
    // Copies the selection's files; progress follows the run and may stop it. What came of
    // each entry, in the order of the selection before the run.
    RunReport RunBackup(RunProgress& progress);
    // Restores backups: copies the file of each entry of backups (below plan.backupPivot)
    // to the same relative folder below plan.restorePivot, the extension taken off, with
    // every promise of a backup's copy. The state's selection and options are not touched;
    // the entries restored (or found current) leave backups, and the log tells the run
    // from its first line on.
    struct RestorePlan {
        QString backupPivot;
        QString restorePivot;
        QString extension; // empty: every file is restored under its own name
        OverwriteChoice overwrite = OverwriteChoice::No;
        bool verify = false; // each restored file read back and compared before it is named
    };
    RunReport RunRestore(QList<SelectionEntry>& backups, const RestorePlan& plan,
                         RunProgress& progress);

    // Checks the backups of the selection's files without copying anything: reads each
    // backup (below the backup pivot, with the extension) from its drive and compares it with
    // its file. The log tells each, from its first line on; the selection stays as it is.
    // Each entry's outcome is Same, or Failed with what was found (missing, differs, ...).
    RunReport RunCheck(RunProgress& progress);

    // Saved jobs. CurrentJob is the list and the options as they stand; OpenJob resets the
    // state and takes the job's list and options, as if they had been chosen by hand.
    SavedJob CurrentJob() const;
    void OpenJob(const SavedJob& job);

    // Detail reports.
    void BuildPathDetails();
    void BuildCopiedDetails();

    // How many characters the copied-details window takes; a larger log is cut there.
    void setCopiedDetailsCapacity(qsizetype characters) { m_copiedDetailsCapacity = characters; }

private:
    void appendEntry(const QString& name, const QString& folder,
                     const QString& joinedPath = QString());
    bool selectionIsFull() const;
    void showNotAddedMessage(qsizetype notAdded);
    void refreshAndFront();
    void appendLog(const QString& line);
    class Run;   // one run of RunBackup, and what it finds
    class Check; // one run of RunCheck

    FileServices& m_files;
    MessageService& m_messages;
    WindowSteps& m_window;
    BackupState m_state;
    qsizetype m_copiedDetailsCapacity;
};

} // namespace tarnwick
