#pragma once

#include "core/file_services.h"
#include "drive_table.h"
#include "folder_name_index.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// The file services over the emulated drives. Path texts resolve as on Windows: drive
// letters and names case-blind (an exact match wins), repeated backslashes count as one,
// "." is ignored and ".." never climbs above the drive's folder. The current drive and each
// drive's current folder are kept here, never in the process's working directory.
class HostFileServices : public FileServices {
public:
    explicit HostFileServices(DriveTable table);

    bool CopyFile(const QString& source, const QString& target) override;
    bool MakeFolder(const QString& name) override;
    bool ChangeDrive(const QString& text) override;
    bool ChangeFolder(const QString& path) override;
    std::optional<qint64> FileLength(const QString& path) override;
    std::optional<QDateTime> FileTimeStamp(const QString& path) override;
    std::optional<quint32> FileAttributes(const QString& path) override;
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override;

    const DriveTable& driveTable() const { return m_table; }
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

private:
    // Where a path text leads: the drive and the names below its folder, spelt as on disk
    // as far as they exist and as given from the first missing one on.
    struct ResolvedPath {
        QChar drive;
        QStringList names;
        qsizetype existing = 0; // how many leading names were found on disk
        QByteArray host;
        bool exists() const { return existing == names.size(); }
    };
    std::optional<ResolvedPath> resolve(const QString& path) const;
    // Resolves a path text that must name an existing folder.
    std::optional<ResolvedPath> resolveFolder(const QString& path) const;

    // The on-disk spelling of name in a host folder: itself when it exists exactly, else
    // the first in byte order of the names that match it ignoring case.
    std::optional<QString> findEntry(const QByteArray& folder, const QString& name) const;

    DriveTable m_table;
    mutable FolderNameIndex m_names;
    QChar m_currentDrive = u'c';
    QHash<QChar, QStringList> m_currentFolders; // names below each drive's folder
};

} // namespace tarnwick
