#pragma once

#include "core/file_queries.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// File queries with no files: FileAttributes answers from a table that the test fills,
// keyed by path text, and every other query finds nothing.
class AttributeTable : public FileQueries {
public:
    QHash<QString, quint32> attributes;

    bool BackupMatches(const QString&, const QString&) override { return false; }
    BackupComparison CompareBackup(const QString&, const QString&, RunProgress&) override {
        return {ComparisonFinding::Missing};
    }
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
    std::optional<QStringList> ListSubFolders(const QString&) override { return std::nullopt; }
    std::optional<QString> ExistingFolderText(const QString&) override { return std::nullopt; }
};

} // namespace tarnwick
