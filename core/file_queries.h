#pragma once

#include "backup_comparison.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

class RunProgress;

// Attribute bits as the program reports them, with the values that Windows uses.
enum FileAttribute : quint32 {
    ReadOnlyAttribute = 1,
    HiddenAttribute = 2,
    DirectoryAttribute = 16,
    ArchiveAttribute = 32,
};

// What the file services tell of files and folders without changing anything. Every path is
// a Windows path text, as FileServices takes it.
class FileQueries {
public:
    virtual ~FileQueries() = default;

    virtual std::optional<qint64> FileLength(const QString& path) = 0;
    virtual std::optional<QDateTime> FileTimeStamp(const QString& path) = 0;
    virtual std::optional<quint32> FileAttributes(const QString& path) = 0;
    // Whether a path names a folder (true) or a file (false); none where it names nothing.
    // Services that know no quicker way ask FileAttributes.
    virtual std::optional<bool> IsFolder(const QString& path) {
        const std::optional<quint32> attributes = FileAttributes(path);
        if (!attributes)
            return std::nullopt;
        return (*attributes & DirectoryAttribute) != 0;
    }
    // The names of the folder's files (not its sub-folders) in the order the file list
    // shows them.
    virtual std::optional<QStringList> ListFolderFiles(const QString& folder,
                                                       const QString& pattern) = 0;
    // The names of the folder's files in no particular order: for a look-up, which need not
    // pay for sorting a folder of thousands.
    virtual std::optional<QStringList> FolderFileNames(const QString& folder) {
        return ListFolderFiles(folder, QStringLiteral("*.*"));
    }
    // The sub-folders of a folder, in case-blind alphabetical order.
    virtual std::optional<QStringList> ListSubFolders(const QString& folder) = 0;
    // The folder text of an existing folder, spelt as on disk: "c:\" for a root, else
    // "c:\Work\x" without a closing backslash. A bare drive gives its current folder.
    virtual std::optional<QString> ExistingFolderText(const QString& path) = 0;
    // As CopySession::BackupMatches, outside any run.
    virtual bool BackupMatches(const QString& source, const QString& target) = 0;
    // Compares the backup target with its file source, reading the backup from its drive
    // past every cache (where the drive allows that). Changes nothing. The follower is told
    // of the bytes read, and asked between pieces whether to stop.
    virtual BackupComparison CompareBackup(const QString& source, const QString& target,
                                           RunProgress& progress) = 0;

    // For looking at thousands of files from a few folders at once (adding them to the list,
    // counting their bytes): until ForgetFound, FileAttributes, IsFolder and FileLength may
    // take the folders they have found as found, without looking them up again. What they
    // cannot find that way they look up afresh.
    virtual void TrustFound() {}
    virtual void ForgetFound() {}
};

} // namespace tarnwick
