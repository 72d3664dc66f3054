#include "folder_listing_cache.h"

#include "file_services.h"

namespace tarnwick {

QString FolderListingCache::folderKey(const QString& folder) {
    QString key = folder;
    qsizetype size = 0;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        if (folder[i] == u'\\' && size > 0 && key[size - 1] == u'\\')
            continue;
        if (size != i)
            key[size] = folder[i]; // detaches only when a run was folded
        ++size;
    }
    key.truncate(size);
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
    const auto spellings = m_spellings.constFind(folderKey(folder).toCaseFolded());
    if (spellings == m_spellings.cend())
        return;
    for (const QString& key : *spellings)
        m_names[key].insert(folded);
}

} // namespace tarnwick
