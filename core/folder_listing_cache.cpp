/*
 * Keeps, for one run, the case-folded file names of each destination folder, read from disk once
 * through FolderFileNames. Two one-entry memos, the last folder's keys and the last folded name,
 * spare repeated folding. The folder memo also points into the name table, so that pointer is
 * cleared whenever another folder's set is inserted.
 */
#include "folder_listing_cache.h"

#include "file_services.h"
#include "path_text_rules.h"

namespace tarnwick {

FolderListingCache::FolderKeys& FolderListingCache::keysOf(const QString& folder) {
    // A null key marks a memo that was never filled, so the folder comparison alone is not relied
    // on.
    if (m_lastFolder.key.isNull() || m_lastFolder.folder != folder) {
        QString key = SingleBackslashes(folder);
        QString foldedKey = key.toCaseFolded();
        // The new memo starts with no names pointer and onlySpelling false, as the struct's
        // defaults give.
        m_lastFolder = {folder, std::move(key), std::move(foldedKey)};
    }
    return m_lastFolder;
}

const QString& FolderListingCache::folded(const QString& name) {
    if (m_lastFoldedName.isNull() || m_lastName != name) {
        m_lastName = name;
        m_lastFoldedName = FoldedCase(name);
    }
    return m_lastFoldedName;
}

std::optional<bool> FolderListingCache::contains(FileServices& files, const QString& folder,
                                                 const QString& name) {
    FolderKeys& keys = keysOf(folder);
    // Fast path: this folder's set was found before and no other set has been inserted since.
    if (keys.names)
        return keys.names->contains(folded(name));
    const QString& key = keys.key;
    auto found = m_names.find(key);
    if (found == m_names.end()) {
        const std::optional<QStringList> listing = files.FolderFileNames(folder);
        if (!listing)
            return std::nullopt;
        QSet<QString> names;
        names.reserve(listing->size());
        for (const QString& listed : *listing)
            names.insert(FoldedCase(listed));
        found = m_names.insert(key, std::move(names));
        m_spellings[keys.foldedKey].append(key);
        // The insertion may have moved every set, so the stale pointer is dropped before the one
        // below is set.
        forgetNamesOfOthers();
    }
    keys.names = &*found;
    // onlySpelling holds when no other spelling differing only in case has been listed or made.
    keys.onlySpelling = m_spellings.value(keys.foldedKey).size() == 1;
    return found->contains(folded(name));
}

void FolderListingCache::forgetNamesOfOthers() {
    // Only the keys just made or looked up point into the table, and they are set after.
    m_lastFolder.names = nullptr;
}

void FolderListingCache::addMadeFolder(const QString& folder) {
    const FolderKeys& keys = keysOf(folder);
    if (!m_names.contains(keys.key))
        m_spellings[keys.foldedKey].append(keys.key);
    // A made folder holds no file yet, so any earlier set under this key is replaced by an empty
    // one.
    m_names.insert(keys.key, QSet<QString>());
    forgetNamesOfOthers();
}

void FolderListingCache::add(const QString& folder, const QString& name) {
    const FolderKeys& keys = keysOf(folder);
    if (keys.names && keys.onlySpelling) {
        keys.names->insert(folded(name));
        return;
    }
    const auto spellings = m_spellings.constFind(keys.foldedKey);
    // A folder never listed or made is not tracked; a later contains reads it from disk and sees
    // the new file there.
    if (spellings == m_spellings.cend())
        return;
    const QString& foldedName = folded(name);
    for (const QString& key : *spellings)
        m_names[key].insert(foldedName);
}

} // namespace tarnwick
