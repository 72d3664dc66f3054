#pragma once

#include "backup_comparison.h"
#include "backup_state.h"
#include "copy_result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

class RunProgress;

// Whether a run reads each copy back from its backup drive, once the drive holds it, and
// compares it with its file before the copy gets the backup's name.
enum class CopyCheck { None, ReadBack };

// Attribute bits as the program reports them, with the values that Windows uses.
enum FileAttribute : quint32 {
    ReadOnlyAttribute = 1,
    HiddenAttribute = 2,
    DirectoryAttribute = 16,
    ArchiveAttribute = 32,
};

// The file services that the backup core calls. Every path is a Windows path text
// ("c:\xyz\abc.txt"); a bare drive ("d:") stands for that drive's current folder and a
// path without a drive is taken relative to the current folder of the current drive.
// Two backslashes in a row name the same thing as one.
//
// A path text reaches its file in one of two ways. The careful way resolves it afresh from
// its drive, folder by folder, matching a name that is not found as spelt without regard to
// case; nothing is remembered. A folder taken as found is one that the services found once
// since StartRun or TrustFound, and reach again by what they found, without looking it up,
// until ForgetFound: many copies into few folders then cost no lookups.
class FileServices {
public:
    virtual ~FileServices() = default;

    // Copies source over target, or says why no copy was made. The old target survives
    // any failure unchanged.
    virtual CopyResult CopyFile(const QString& source, const QString& target) = 0;
    // Copies source to a target whose name, the caller knows, is not taken in its folder,
    // taking the folders of both as found since the last ForgetFound: no drive is probed
    // and no folder looked up again. A failure may come from a change since then, so the
    // caller forgets and takes the careful way. Services that keep nothing copy as CopyFile.
    virtual CopyResult CopyToFreeName(const QString& source, const QString& target) {
        return CopyFile(source, target);
    }
    // Copies source over a target that, the caller knows, stands in its folder, taking the
    // folders as CopyToFreeName does. A target spelt on disk in another case than given is
    // replaced under its own name, the careful way. Services that keep nothing copy as
    // CopyFile.
    virtual CopyResult CopyOverFound(const QString& source, const QString& target) {
        return CopyFile(source, target);
    }
    // Copies source to a target in an existing folder under exactly the target's name, as
    // CopyFile does, but never onto a file whose name differs from it only in case: for a
    // folder that tells such names apart, where each is another file's backup.
    virtual CopyResult CopyToOwnName(const QString& source, const QString& target) = 0;
    // Whether an existing folder tells apart names that differ only in case, so that files
    // of such names stand in it side by side (ext4, tmpfs, a network volume); false where
    // it takes them for one name (FAT, exFAT, a case-folding folder); none where that
    // cannot be told. Learnt once a folder in a run.
    virtual std::optional<bool> TellsCaseApart(const QString& folder) = 0;
    // Whether the backup target still matches source, so that it need not be written again:
    // both are files of the same size and modification time, to the precision that the
    // target's drive keeps times in, and of the same permission bits where that drive keeps
    // them. Takes the folders as found as CopyToFreeName does; false wherever either cannot
    // be looked at (a copy then tells why).
    virtual bool BackupMatches(const QString& source, const QString& target) = 0;
    // A backup run: from StartRun to FinishRun the services may keep what the run finds,
    // and may write copies a group at a time, naming each only once it is on the drive.
    // Such a copy comes back pending; TakeSettled then gives, in the order the pending
    // copies were made, what became of those settled since it was last asked, and
    // FinishRun what became of all the rest: on the drive, or the cause why not. Services
    // that write every copy through at once have nothing pending.
    // The run's follower is told of the bytes of long copies, and asked between their
    // pieces whether to stop: a copy stopped so is discarded, with the cause Stopped.
    // With CopyCheck::ReadBack, each copy is read back from its drive, past every cache,
    // once the drive holds it, and named only where that gives back its file's bytes: one
    // that does not comes to ReadBackDiffers (or SourceChanged, where its file changed
    // meanwhile) and is discarded. The follower is told of that reading while the run waits
    // for it, and may stop it: the copies not read back then come to Stopped.
    virtual void StartRun(RunProgress& progress, CopyCheck check) {
        Q_UNUSED(progress);
        Q_UNUSED(check);
        ForgetFound();
    }
    virtual QList<CopyResult> TakeSettled() { return {}; }
    virtual QList<CopyResult> FinishRun() {
        ForgetFound();
        return {};
    }
    // The run turns to entry i of entries, whose files it copies in that order (those it
    // copies at all); the list stays as it is until FinishRun. Services that read files
    // ahead of their copies, where the files come slowly from their drive, take the next
    // ones from there.
    virtual void ReadingFrom(const QList<SelectionEntry>& entries, qsizetype i) {
        Q_UNUSED(entries);
        Q_UNUSED(i);
    }
    // Drops whatever the services took as found, and ends a TrustFound.
    virtual void ForgetFound() {}
    // Until the next ForgetFound, FileAttributes and FileLength may take the folders they
    // have found as found, as CopyToFreeName does: for adding thousands of files from a few
    // folders at once, or counting their bytes. What they cannot find that way they look up
    // the careful way.
    virtual void TrustFound() {}
    // Compares the backup target with its file source, reading the backup from its drive
    // past every cache (where the drive allows that). Changes nothing. The follower is told
    // of the bytes read, and asked between pieces whether to stop.
    virtual BackupComparison CompareBackup(const QString& source, const QString& target,
                                           RunProgress& progress) = 0;
    // Makes one folder; false when it exists already or cannot be made.
    virtual bool MakeFolder(const QString& name) = 0;
    // Makes the drive named by the first letter of text current.
    virtual bool ChangeDrive(const QString& text) = 0;
    // Changes the current folder: a drive root ("c:\") or a path relative to the current
    // folder of the current drive.
    virtual bool ChangeFolder(const QString& path) = 0;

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
};

} // namespace tarnwick
