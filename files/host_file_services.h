#pragma once

#include "core/file_services.h"
#include "files/copy/copies_in_flight.h"
#include "files/drives/found_folders.h"
#include "files/host_drives.h"
#include "files/path_resolution.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

class HostCopySession;

// The file services over the emulated drives: path texts reach host files as
// PathResolution says; a run's copies go through its HostCopySession.
class HostFileServices : public FileServices, public HostDrives {
public:
    explicit HostFileServices(DriveTable table);
    ~HostFileServices() override;

    std::unique_ptr<CopySession> StartRun(RunProgress& progress, CopyCheck check,
                                          const RunSources& sources) override;

    std::optional<qint64> FileLength(const QString& path) override;
    std::optional<QDateTime> FileTimeStamp(const QString& path) override;
    std::optional<quint32> FileAttributes(const QString& path) override;
    std::optional<bool> IsFolder(const QString& path) override;
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override;
    std::optional<QStringList> FolderFileNames(const QString& folder) override;
    std::optional<QStringList> ListSubFolders(const QString& folder) override;
    std::optional<QString> ExistingFolderText(const QString& path) override;
    bool BackupMatches(const QString& source, const QString& target) override;
    BackupComparison CompareBackup(const QString& source, const QString& target,
                                   RunProgress& progress) override;
    void TrustFound() override;
    void ForgetFound() override;

    bool MakeFolder(const QString& name) override;
    bool ChangeDrive(const QString& text) override;
    bool ChangeFolder(const QString& path) override;

    const DriveTable& driveTable() const override { return m_paths.driveTable(); }
    bool takeMounts(const QByteArray& mounts) override {
        return m_paths.driveTable().takeMounts(mounts);
    }
    std::optional<QByteArray> HostPath(const QString& path) const override;

    // For tests that look behind the path texts.
    QChar currentDrive() const { return m_paths.currentDrive(); }
    QString currentFolder(QChar drive) const { return m_paths.currentFolder(drive); }

private:
    // The status of a file in a folder taken as found since TrustFound, links followed; none
    // outside a TrustFound and where it is not found that way.
    std::optional<struct stat> statusTakenAsFound(const QString& path);

    PathResolution m_paths;
    // The run's session, while one goes on: it learns of the folders made meanwhile.
    HostCopySession* m_session = nullptr;
    // The folders found while many files are looked at, from TrustFound to ForgetFound.
    std::optional<FoundFolders> m_trusted;
    // How many copies a run puts in flight, as the environment sets it.
    const FlightRule m_flightRule = FlightRule::fromEnvironment();
};

} // namespace tarnwick
