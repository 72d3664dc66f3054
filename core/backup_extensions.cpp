/*
 * Reads the fixed BackupExtensions array to fill list boxes, parse extension words, word messages
 * and test backup names.
 */
#include "backup_extensions.h"

namespace tarnwick {

QStringList backupExtensionList() {
    QStringList list;
    for (QStringView extension : BackupExtensions)
        list.append(extension.toString());
    return list;
}

std::optional<QString> extensionNamed(QStringView word) {
    // Checked first, and yields an empty string rather than nullopt, so "none" is a valid choice.
    if (word == NoExtensionWord)
        return QString();
    for (QStringView extension : BackupExtensions)
        if (word == extension)
            return extension.toString();
    return std::nullopt;
}

QString extensionWordsText() {
    QString text;
    for (QStringView extension : BackupExtensions)
        text.append(extension).append(u", ");
    // Drops the ", " after the last extension before " or " and the no-extension word are added.
    text.chop(2);
    return text.append(u" or ").append(NoExtensionWord);
}

bool endsWithExtension(QStringView name, QStringView extension) {
    // The name must be strictly longer, so a bare ".bck" is not a backup name.
    return extension.isEmpty() ||
           (name.size() > extension.size() && name.endsWith(extension, Qt::CaseInsensitive));
}

} // namespace tarnwick
