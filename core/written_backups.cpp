#include "written_backups.h"

#include "path_text_rules.h"

#include <QStringBuilder>

namespace tarnwick {

WrittenBackups::WrittenBackups(const QList<SelectionEntry>& selection, const QString& sourcePivot,
                               const QString& backupPivot, const QString& extension) {
    // Names are compared first, without deriving any target: names that differ only in case
    // are rare, and a run may hold tens of thousands of entries.
    QHash<QString, QString> spellings; // case-folded file name -> first spelling
    QSet<QString> twoSpellings;
    for (const SelectionEntry& entry : selection) {
        const QString folded = FoldedCase(entry.FileName);
        const auto first = spellings.constFind(folded);
        if (first == spellings.cend())
            spellings.insert(folded, entry.FileName);
        else if (*first != entry.FileName)
            twoSpellings.insert(folded);
    }
    if (twoSpellings.isEmpty())
        return;
    QHash<QString, QString> names; // folder and case-folded name -> first name
    for (const SelectionEntry& entry : selection) {
        if (!twoSpellings.contains(FoldedCase(entry.FileName)))
            continue;
        const std::optional<BackupTarget> target =
            DeriveBackupTarget(entry, sourcePivot, backupPivot, extension);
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

QList<WrittenBackups::Written> WrittenBackups::writtenAs(const BackupTarget& target) const {
    if (m_written.isEmpty())
        return {};
    return m_written.value(foldedKey(target));
}

bool WrittenBackups::hasCaseSibling(const BackupTarget& target) const {
    return !m_siblings.isEmpty() &&
           m_siblings.contains(keysOf(target).key % u'\\' % FoldedCase(target.targetName));
}

void WrittenBackups::add(const BackupTarget& target) {
    m_written[foldedKey(target)].append({keysOf(target).key, target.targetName, target.sourcePath});
}

} // namespace tarnwick
