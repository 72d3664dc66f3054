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

const FolderListingCache::FolderKeys& FolderListingCache::keysOf(const QString& folder) {
    if (m_lastFolder.key.isNull() || m_lastFolder.folder != folder) {
        QString key = folderKey(folder);
        QString foldedKey = key.toCaseFolded();
        m_lastFolder = {folder, std::move(key), std::move(foldedKey)};
    }
    return m_lastFolder;
}

const QString& FolderListingCache::folded(const QString& name) {
    if (m_lastFoldedName.isNull() || m_lastName != name) {
        m_lastName = name;
        m_lastFoldedName = name.toCaseFolded();
    }
    return m_lastFoldedName;
}

std::optional<bool> FolderListingCache::contains(FileServices& files, const QString& folder,
                                                 const QString& name) {
    const FolderKeys& keys = keysOf(folder);
    const QString& key = keys.key;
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
        m_spellings[keys.foldedKey].append(key);
    }
    return found->contains(folded(name));
}

void FolderListingCache::addMadeFolder(const QString& folder) {
    const FolderKeys& keys = keysOf(folder);
    if (!m_names.contains(keys.key))
        m_spellings[keys.foldedKey].append(keys.key);
    m_names.insert(keys.key, QSet<QString>());
}

void FolderListingCache::add(const QString& folder, const QString& name) {
    const auto spellings = m_spellings.constFind(keysOf(folder).foldedKey);
    if (spellings == m_spellings.cend())
        return;
    const QString& foldedName = folded(name);
    for (const QString& key : *spellings)
        m_names[key].insert(foldedName);
}

} // namespace tarnwick
