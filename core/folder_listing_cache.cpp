#include "folder_listing_cache.h"

#include "file_services.h"

#include <QRegularExpression>

namespace tarnwick {

QString FolderListingCache::folderKey(const QString& folder) {
    static const QRegularExpression backslashRuns(QStringLiteral("\\\\{2,}"));
    QString key = folder;
    key.replace(backslashRuns, QStringLiteral("\\"));
    return key;
}

std::optional<bool> FolderListingCache::contains(FileServices& files, const QString& folder,
                                                 const QString& name) {
    const QString key = folderKey(folder);
    auto found = m_names.find(key);
    if (found == m_names.end()) {
        const std::optional<QStringList> listing =
            files.ListFolderFiles(folder, QStringLiteral("*.*"));
        if (!listing)
            return std::nullopt;
        QSet<QString> names;
        names.reserve(listing->size());
        for (const QString& listed : *listing)
            names.insert(listed.toCaseFolded());
        found = m_names.insert(key, std::move(names));
        m_spellings[key.toCaseFolded()].append(key);
    }
    return found->contains(name.toCaseFolded());
}

void FolderListingCache::add(const QString& folder, const QString& name) {
    const QString folded = name.toCaseFolded();
    for (const QString& key : m_spellings.value(folderKey(folder).toCaseFolded()))
        m_names[key].insert(folded);
}

} // namespace tarnwick
