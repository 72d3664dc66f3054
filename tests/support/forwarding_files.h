#pragma once

#include "core/file_services.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// File services that hand every call that all services must answer to other, real ones,
// and keep the defaults for the rest (nothing kept between calls, every copy written
// through): a fake built on it overrides only what it fakes.
class ForwardingFiles : public FileServices {
public:
    explicit ForwardingFiles(FileServices& real)
        : m_real(real) {}

    CopyResult CopyFile(const QString& source, const QString& target) override {
        return m_real.CopyFile(source, target);
    }
    CopyResult CopyToOwnName(const QString& source, const QString& target) override {
        return m_real.CopyToOwnName(source, target);
    }
    std::optional<bool> TellsCaseApart(const QString& folder) override {
        return m_real.TellsCaseApart(folder);
    }
    bool BackupMatches(const QString& source, const QString& target) override {
        return m_real.BackupMatches(source, target);
    }
    BackupComparison CompareBackup(const QString& source, const QString& target,
                                   RunProgress& progress) override {
        return m_real.CompareBackup(source, target, progress);
    }
    bool MakeFolder(const QString& name) override { return m_real.MakeFolder(name); }
    bool ChangeDrive(const QString& text) override { return m_real.ChangeDrive(text); }
    bool ChangeFolder(const QString& path) override { return m_real.ChangeFolder(path); }
    std::optional<qint64> FileLength(const QString& path) override {
        return m_real.FileLength(path);
    }
    std::optional<QDateTime> FileTimeStamp(const QString& path) override {
        return m_real.FileTimeStamp(path);
    }
    std::optional<quint32> FileAttributes(const QString& path) override {
        return m_real.FileAttributes(path);
    }
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override {
        return m_real.ListFolderFiles(folder, pattern);
    }
    std::optional<QStringList> FolderFileNames(const QString& folder) override {
        return m_real.FolderFileNames(folder);
    }

private:
    FileServices& m_real;
};

} // namespace tarnwick
