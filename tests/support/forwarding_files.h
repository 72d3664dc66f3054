/*
 * Two pass-through bases for test fakes. ForwardingSession owns a real CopySession, and
 * ForwardingFiles holds a reference to real FileServices. Each override hands its arguments to the
 * real object and returns its answer unchanged, so a subclass keeps the real behaviour wherever it
 * does not override a method. The two are separate: a session reached through ForwardingFiles is
 * whatever the real services return.
 */
#pragma once

#include "core/file_services.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tarnwick {

// A run's copy session that hands every call to a real one: a fake built on it overrides
// only what it fakes.
class ForwardingSession : public CopySession {
public:
    // Takes ownership, so the real session lives exactly as long as this wrapper. real must not be
    // null, since every call dereferences it.
    explicit ForwardingSession(std::unique_ptr<CopySession> real)
        : m_real(std::move(real)) {}

    CopyResult Copy(const CopyRequest& request) override { return m_real->Copy(request); }
    // Settled results pass back as the real session builds them, so a fake that overrides Copy
    // alone still sees the real results here and in Finish.
    QList<CopyResult> TakeSettled() override { return m_real->TakeSettled(); }
    QList<CopyResult> Finish() override { return m_real->Finish(); }
    bool BackupMatches(const QString& source, const QString& target) override {
        return m_real->BackupMatches(source, target);
    }
    std::optional<bool> TellsCaseApart(const QString& folder) override {
        return m_real->TellsCaseApart(folder);
    }
    void ForgetFound() override { m_real->ForgetFound(); }
    void ReadingFrom(qsizetype entry) override { m_real->ReadingFrom(entry); }

private:
    std::unique_ptr<CopySession> m_real;
};

// File services that hand every call to real ones: a fake built on it overrides only what
// it fakes, a fake of copies StartRun, wrapping the real session in a ForwardingSession.
class ForwardingFiles : public FileServices {
public:
    // Holds only a reference and owns nothing, so real must outlive this object and every call
    // made through it.
    explicit ForwardingFiles(FileServices& real)
        : m_real(real) {}

    std::unique_ptr<CopySession> StartRun(RunProgress& progress, CopyCheck check,
                                          const RunSources& sources) override {
        // The real session is returned as it is, not wrapped, so calls made on it never reach a
        // subclass's overrides of this class.
        return m_real.StartRun(progress, check, sources);
    }
    std::optional<qint64> FileLength(const QString& path) override {
        return m_real.FileLength(path);
    }
    std::optional<QDateTime> FileTimeStamp(const QString& path) override {
        return m_real.FileTimeStamp(path);
    }
    std::optional<quint32> FileAttributes(const QString& path) override {
        return m_real.FileAttributes(path);
    }
    std::optional<bool> IsFolder(const QString& path) override { return m_real.IsFolder(path); }
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override {
        return m_real.ListFolderFiles(folder, pattern);
    }
    std::optional<QStringList> FolderFileNames(const QString& folder) override {
        return m_real.FolderFileNames(folder);
    }
    std::optional<QStringList> ListSubFolders(const QString& folder) override {
        return m_real.ListSubFolders(folder);
    }
    std::optional<QString> ExistingFolderText(const QString& path) override {
        return m_real.ExistingFolderText(path);
    }
    bool BackupMatches(const QString& source, const QString& target) override {
        return m_real.BackupMatches(source, target);
    }
    BackupComparison CompareBackup(const QString& source, const QString& target,
                                   RunProgress& progress) override {
        return m_real.CompareBackup(source, target, progress);
    }
    void TrustFound() override { m_real.TrustFound(); }
    void ForgetFound() override { m_real.ForgetFound(); }
    bool MakeFolder(const QString& name) override { return m_real.MakeFolder(name); }
    bool ChangeDrive(const QString& text) override { return m_real.ChangeDrive(text); }
    bool ChangeFolder(const QString& path) override { return m_real.ChangeFolder(path); }

private:
    // A reference member keeps the class from being copy-assigned, which matches its role as a
    // thin view over one real object.
    FileServices& m_real;
};

} // namespace tarnwick
