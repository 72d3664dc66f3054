#pragma once

#include "backup_state.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace tarnwick {

class FileServices;
struct CopyResult;
class FolderListingCache;
struct BackupTarget;
class MessageService;
class RunProgress;
class WindowSteps;
class WrittenBackups;

// One row of the file list File1 as "Add to File List" reads it.
struct FileListRow {
    QString name;
    bool selected = false;
};

// What a drop on the "Selected File Box" carried.
struct FileDrop {
    bool hasFileList = false; // the drop carries the file-list format
    QStringList paths;        // full path texts, in the order of the drop
};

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
    void SetOverwriteFiles(bool flag);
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
    // Copies the selection's files; progress follows the run and may stop it.
    void RunBackup(RunProgress& progress);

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
    QList<qint64> countBytes(RunProgress& progress, qint64* total);
    // folderMadeNow: the run has just made the folder.
    std::optional<bool> lookUpExisting(FolderListingCache& listings, const QString& folder,
                                       const QString& name, bool folderMadeNow);
    std::optional<CopyResult> copyAtOnce(FolderListingCache& listings, QSet<QString>& foundFolders,
                                         const BackupTarget& target);
    struct PendingCopy;
    std::optional<CopyResult> copyUnderOwnName(FolderListingCache& listings,
                                               WrittenBackups& written,
                                               std::deque<PendingCopy>& pending,
                                               const BackupTarget& target, bool* destinationFailed,
                                               bool* keptCopy);
    void madeCopy(FolderListingCache& listings, WrittenBackups& written,
                  std::deque<PendingCopy>& pending, const BackupTarget& target, qsizetype entry,
                  const CopyResult& copy);
    // Takes what a copy came to: made, failed (said at once) or stopped (false).
    bool takeCopy(FolderListingCache& listings, WrittenBackups& written,
                  std::deque<PendingCopy>& pending, const BackupTarget& target, qsizetype entry,
                  const CopyResult& copy);
    void logKeptCopy(std::deque<PendingCopy>& pending, const BackupTarget& target);
    // Logs a copy that is on the drive, counts it and marks its entry.
    void recordCopy(const BackupTarget& target, SelectionEntry& entry);
    void settleCopies(std::deque<PendingCopy>& pending, const QList<CopyResult>& settled);
    void appendLogInOrder(std::deque<PendingCopy>& pending, const QString& line);

    FileServices& m_files;
    MessageService& m_messages;
    WindowSteps& m_window;
    BackupState m_state;
    qsizetype m_copiedDetailsCapacity;
};

} // namespace tarnwick
