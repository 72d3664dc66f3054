#pragma once

#include "core/file_services.h"
#include "files/copy/write_copy.h"
#include "files/drives/drive_table.h"
#include "files/drives/file_descriptor.h"
#include "files/drives/folder_name_index.h"
#include "files/drives/found_folders.h"
#include "files/run_files.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace tarnwick {

// The file services over the emulated drives. Path texts resolve as on Windows: drive
// letters and names case-blind (an exact match wins), repeated backslashes count as one,
// "." is ignored and ".." never climbs above the drive's folder. The current drive and each
// drive's current folder are kept here, never in the process's working directory.
class HostFileServices : public FileServices {
public:
    explicit HostFileServices(DriveTable table);

    CopyResult CopyFile(const QString& source, const QString& target) override;
    CopyResult CopyToFreeName(const QString& source, const QString& target) override;
    CopyResult CopyOverFound(const QString& source, const QString& target) override;
    CopyResult CopyToOwnName(const QString& source, const QString& target) override;
    std::optional<bool> TellsCaseApart(const QString& folder) override;
    bool BackupMatches(const QString& source, const QString& target) override;
    BackupComparison CompareBackup(const QString& source, const QString& target,
                                   RunProgress& progress) override;
    void ReadingFrom(const QList<SelectionEntry>& entries, qsizetype i) override;
    void ForgetFound() override;
    void TrustFound() override;
    void StartRun(RunProgress& progress, CopyCheck check) override;
    QList<CopyResult> TakeSettled() override;
    QList<CopyResult> FinishRun() override;
    bool MakeFolder(const QString& name) override;
    bool ChangeDrive(const QString& text) override;
    bool ChangeFolder(const QString& path) override;
    std::optional<qint64> FileLength(const QString& path) override;
    std::optional<QDateTime> FileTimeStamp(const QString& path) override;
    std::optional<quint32> FileAttributes(const QString& path) override;
    std::optional<bool> IsFolder(const QString& path) override;
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override;
    std::optional<QStringList> FolderFileNames(const QString& folder) override;

    const DriveTable& driveTable() const { return m_table; }
    // The mount table's text as it is now, for a drive table that follows it (see
    // DriveTable::takeMounts): whether a drive came or went.
    bool takeMounts(const QByteArray& mounts) { return m_table.takeMounts(mounts); }
    QChar currentDrive() const { return m_currentDrive; }
    // The current folder of a drive as a folder text: "d:\" at the root, else "d:\work".
    QString currentFolder(QChar drive) const;

    // The sub-folders of a folder, in case-blind alphabetical order.
    std::optional<QStringList> ListSubFolders(const QString& folder);
    // The folder text of an existing folder, spelt as on disk: "c:\" for a root, else
    // "c:\Work\x" without a closing backslash. A bare drive gives its current folder.
    std::optional<QString> ExistingFolderText(const QString& path);
    // The host path that a path text names (existing or not); no path when the drive is
    // unknown or not ready, or the text cannot name a host entry.
    std::optional<QByteArray> HostPath(const QString& path);

    // A file named by a full path text in a folder taken as found.
    struct FoundEntry {
        QByteArray folder; // the host folder
        int held = -1;     // the folder held open, while it is one of the recent ones
        std::optional<mode_t> creationMask; // for a folder written to, see creationMask
        QByteArray path;                    // the host path of the entry
        QStringView name;                   // its name, in the path text

        // The entry's host name in its folder.
        const char* nameInFolder() const { return path.constData() + path.lastIndexOf('/') + 1; }
    };

private:
    // Where a path text leads: the host path of the drive's folder and the names below it,
    // spelt as on disk as far as they exist and as given from the first missing one on.
    struct ResolvedPath {
        QChar drive;
        QByteArray host;
        qsizetype namesFrom = 0; // where the names begin in host
        bool exists = false;     // every name was found on disk
        // The status of the entry, links followed, when the lookup read it on the way.
        std::optional<struct stat> status;
        // How the folder that holds the last name looked when the lookup read it.
        std::optional<FolderNameIndex::Stamp> folderStamp;
        QString spelledLast; // the last name, when the lookup had to spell it out

        bool isDriveFolder() const { return namesFrom >= host.size(); }
        QStringList names() const;
        QString lastName() const;
    };
    // Whether a lookup reads the status of the entry itself (links followed) on the way.
    enum class Lookup { Entry, Status };
    std::optional<ResolvedPath> resolve(const QString& path, Lookup lookup = Lookup::Entry) const;
    // Name by name from the drive's folder: for texts that climb with "..", names spelt in
    // another case above the last one, and folders that change while they are looked up.
    ResolvedPath resolveByWalk(QChar drive, const QByteArray& driveFolder,
                               const QStringList& components) const;
    // Resolves a path text that must name an existing folder.
    std::optional<ResolvedPath> resolveFolder(const QString& path) const;
    // The status of a resolved entry, links followed; none when it does not exist.
    static std::optional<struct stat> statusOf(const ResolvedPath& resolved);
    // The status of a file in a folder taken as found since TrustFound, links followed; none
    // outside a TrustFound and where it is not found that way.
    std::optional<struct stat> trustedStatus(const QString& path);
    // The entry a path text names, with its status; none when there is no such entry.
    std::optional<std::pair<ResolvedPath, struct stat>> entryStatus(const QString& path) const;

    // On a file system that matches names without regard to case (FAT, exFAT), an existing
    // entry found as spelt may stand on disk in another case: it is spelt as on disk, so
    // that a copy replaces it under its own name, as Windows does, instead of renaming it
    // (and exfat-fuse ends when a rename changes the case of a file that is open). The
    // name spelt in the other case is looked up first, so that file systems that tell
    // cases apart need not read the folder.
    void spellAsOnDisk(ResolvedPath& resolved, const QByteArray& folder) const;

    // The on-disk spelling of name in a host folder: itself when it exists exactly, else
    // the first in byte order of the names that match it ignoring case.
    std::optional<QString> findEntry(const QByteArray& folder, const QString& name) const;

    // The host path of a file named by a full path text, its folder taken as found since
    // the last ForgetFound (and found now, the careful way, the first time); none for
    // texts that need the careful way: another name than a plain one, a path that climbs.
    // What a found folder is used for: only a folder that copies are written into needs to
    // know what it takes from a new file's permission bits.
    // Ahead: a look at a file the run reads later, which leaves the folders held as they are.
    enum class FolderUse { Read, Written, Ahead };
    std::optional<FoundEntry> foundEntry(const QString& path, FolderUse use = FolderUse::Read);
    // Copies source to target, a file in the host folder, as CopyFile does: the folder's
    // name index takes the name, where it holds the folder; looked is how the folder looked
    // when the target was looked up, where it was.
    CopyResult copyIntoFolder(const QByteArray& source, const QByteArray& folder,
                              const QByteArray& target, const QString& name,
                              const std::optional<FolderNameIndex::Stamp>& looked);
    // Writes a copy: into the run's group where a run goes on, else on its own and on the
    // drive when it returns.
    CopyResult copy(const QByteArray& source, const QByteArray& target, TargetName name,
                    HeldFolders held = {});

    DriveTable m_table;
    // Two things are remembered of folders, for two lifetimes. The name index answers which
    // name on disk a text matches without regard to case; it lives as long as the services,
    // and checks each folder's change times before it trusts what it read. The found folders
    // (of a run, or of a TrustFound) say which host folder a folder text leads to, trusted
    // without any look until ForgetFound; they end with the run.
    mutable FolderNameIndex m_names;
    QChar m_currentDrive = u'c';
    QHash<QChar, QStringList> m_currentFolders; // names below each drive's folder
    // The run going on, from StartRun to FinishRun.
    std::optional<RunFiles> m_run;
    // The folders found while many files are added, from TrustFound to ForgetFound.
    std::optional<FoundFolders> m_trusted;
};

} // namespace tarnwick
