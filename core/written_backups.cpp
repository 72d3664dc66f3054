#include "written_backups.h"

#include "path_text_rules.h"

#include <QStringBuilder>

#include <algorithm>
#include <utility>

namespace tarnwick {

namespace {

// A hash of the text case-folded: equal for texts that FoldedCase makes equal, and made
// without a folded copy where the text is plain ASCII, as most names are.
size_t foldedHash(const QString& text, size_t seed) {
    size_t hash = seed ^ 14695981039346656037ull; // FNV-1a
    for (const QChar c : text) {
        char16_t unit = c.unicode();
        if (unit >= 0x80)
            return qHash(FoldedCase(text), seed);
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit - u'A' + u'a');
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

} // namespace

WrittenBackups::WrittenBackups(const QList<SelectionEntry>& selection, const TargetRule& rule)
    : m_mayShare(selection.size(), false) {
    const QString& sourcePivot = rule.fromPivot;
    // Entries whose backups can share a path, in any case, are found by a hash of their
    // folder below the pivot and name, both case-folded: a run may hold tens of thousands of
    // entries, and as a rule none of them shares. Only those that may are looked at again.
    std::vector<std::pair<size_t, qsizetype>> hashes;
    hashes.reserve(selection.size());
    const QString* lastFolder = nullptr;
    size_t folderHash = 0;
    for (qsizetype i = 0; i < selection.size(); ++i) {
        const SelectionEntry& entry = selection[i];
        if (!lastFolder || *lastFolder != entry.FolderPath) {
            lastFolder = &entry.FolderPath;
            folderHash = 0;
            if (!LiesBelowPivot(entry.FolderPath, sourcePivot))
                continue;
            qsizetype below = sourcePivot.size();
            while (below < entry.FolderPath.size() && entry.FolderPath.at(below) == u'\\')
                ++below;
            folderHash = foldedHash(SingleBackslashes(entry.FolderPath.mid(below)), 0) | 1;
        }
        // A restore's targets are the names without the extension: as it is the same for
        // all, names that differ only in case stay so without it.
        if (folderHash != 0 && rule.takesName(entry.FileName))
            hashes.emplace_back(foldedHash(entry.FileName, folderHash), i);
    }
    std::sort(hashes.begin(), hashes.end());
    QList<qsizetype> mayShare;
    for (size_t i = 0; i < hashes.size();) {
        size_t end = i + 1;
        while (end < hashes.size() && hashes[end].first == hashes[i].first)
            ++end;
        for (size_t k = i; end - i > 1 && k < end; ++k)
            mayShare.append(hashes[k].second);
        i = end;
    }
    if (mayShare.isEmpty())
        return;
    // Of those, the ones whose backups' names in one folder differ only in case.
    std::sort(mayShare.begin(), mayShare.end());
    QHash<QString, QString> names; // folder and case-folded name -> first name
    for (const qsizetype i : std::as_const(mayShare)) {
        m_mayShare[i] = true;
        const std::optional<BackupTarget> target = rule.derive(selection[i]);
        if (!target)
            continue;
        const QString key = keysOf(*target).key % u'\\' % FoldedCase(target->targetName);
        const auto first = names.constFind(key);
        if (first == names.cend())
            names.insert(key, target->targetName);
        else if (*first != target->targetName)
            m_siblings.insert(key);
    }
}

bool WrittenBackups::mayShareABackup(qsizetype entry) const {
    return entry < qsizetype(m_mayShare.size()) && m_mayShare[size_t(entry)];
}

const WrittenBackups::FolderKeys& WrittenBackups::keysOf(const BackupTarget& target) const {
    if (m_lastFolder.key.isNull() || m_lastFolder.folder != target.destinationFolder) {
        QString key = SingleBackslashes(target.destinationFolder);
        QString foldedKey = FoldedCase(key);
        m_lastFolder = {target.destinationFolder, std::move(key), std::move(foldedKey)};
    }
    return m_lastFolder;
}

QString WrittenBackups::foldedKey(const BackupTarget& target) const {
    return keysOf(target).foldedKey % u'\\' % FoldedCase(target.targetName);
}

WrittenBackups::Claims WrittenBackups::claimsOn(const BackupTarget& target) const {
    Claims claims;
    const QString& folder = keysOf(target).key;
    claims.caseSibling = !m_siblings.isEmpty() &&
                         m_siblings.contains(folder % u'\\' % FoldedCase(target.targetName));
    if (m_written.isEmpty())
        return claims;
    const auto written = m_written.constFind(foldedKey(target));
    if (written == m_written.cend())
        return claims;
    for (const Written& backup : *written) {
        if (backup.folder == folder && backup.targetName == target.targetName) {
            claims.ownBackupEntry = backup.entry;
        } else if (claims.claimedBy.isNull()) {
            claims.claimedBy = backup.sourcePath;
            claims.claimedInSameFolder = backup.folder == folder;
        }
    }
    return claims;
}

void WrittenBackups::add(const BackupTarget& target, qsizetype entry) {
    m_written[foldedKey(target)].append(
        {keysOf(target).key, target.targetName, target.sourcePath, entry});
}

} // namespace tarnwick
