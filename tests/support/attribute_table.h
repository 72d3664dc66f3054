#pragma once

#include "core/file_services.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// File services with no files: FileAttributes answers from a table that the test fills,
// keyed by path text, and every other service finds nothing and does nothing.
class AttributeTable : public FileServices {
public:
    QHash<QString, quint32> attributes;

    CopyResult CopyFile(const QString&, const QString&) override {
        return {CopyCause::Unreachable};
    }
    CopyResult CopyToOwnName(const QString&, const QString&) override {
        return {CopyCause::Unreachable};
    }
    std::optional<bool> TellsCaseApart(const QString&) override { return std::nullopt; }
    bool BackupMatches(const QString&, const QString&) override { return false; }
    BackupComparison CompareBackup(const QString&, const QString&, RunProgress&) override {
        return {ComparisonFinding::Missing};
    }
    bool MakeFolder(const QString&) override { return false; }
    bool ChangeDrive(const QString&) override { return false; }
    bool ChangeFolder(const QString&) override { return false; }
    std::optional<qint64> FileLength(const QString&) override { return std::nullopt; }
    std::optional<QDateTime> FileTimeStamp(const QString&) override { return std::nullopt; }
    std::optional<quint32> FileAttributes(const QString& path) override {
        if (!attributes.contains(path))
            return std::nullopt;
        return attributes.value(path);
    }
    std::optional<QStringList> ListFolderFiles(const QString&, const QString&) override {
        return std::nullopt;
    }
};

} // namespace tarnwick
