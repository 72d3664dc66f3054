/*
 * Lists backup files below a folder by a recursive walk. Walk appends each matching file of a
 * folder to the caller's list, then descends into each sub-folder, remembering the real host paths
 * already walked so that links cannot make it walk a folder twice.
 */
#include "files/backups_below.h"

#include "core/backup_extensions.h"
#include "core/file_queries.h"
#include "core/path_text.h"
#include "core/path_text_rules.h"
#include "files/host_drives.h"

#include <QFileInfo>
#include <QSet>
#include <QStringBuilder>

namespace tarnwick {

namespace {

class Walk {
public:
    Walk(FileQueries& files, const HostDrives& drives, const QString& extension,
         QList<SelectionEntry>& found)
        : m_files(files)
        , m_drives(drives)
        , m_extension(extension)
        , m_found(found) {}

    void folder(const QString& folder) {
        const std::optional<QByteArray> host = m_drives.HostPath(folder);
        if (!host)
            return;
        // The canonical path resolves links, so a folder reached again through a link gives the
        // same real path and is skipped. An empty result, where the path cannot be resolved, also
        // ends the walk there.
        const QString real = QFileInfo(QFile::decodeName(*host)).canonicalFilePath();
        if (real.isEmpty() || m_walked.contains(real))
            return;
        m_walked.insert(real);
        const QString entryFolder = TrimDriveRoot(folder);
        if (const std::optional<QStringList> names =
                m_files.ListFolderFiles(folder, QStringLiteral("*.*")))
            for (const QString& name : *names)
                if (endsWithExtension(name, m_extension))
                    m_found.append({name, entryFolder, false, QString()});
        // Sub-folders are walked depth first after the folder's own files, so each sub-folder's
        // backups follow its parent's in the list.
        if (const std::optional<QStringList> folders = m_files.ListSubFolders(folder))
            for (const QString& name : *folders)
                this->folder(JoinPathText(folder, name));
    }

private:
    FileQueries& m_files;
    const HostDrives& m_drives;
    const QString m_extension;
    QList<SelectionEntry>& m_found;
    QSet<QString> m_walked; // the real host folders walked
};

} // namespace

QList<SelectionEntry> backupsBelow(FileQueries& files, const HostDrives& drives,
                                   const QString& folder, const QString& extension) {
    QList<SelectionEntry> found;
    Walk(files, drives, extension, found).folder(folder);
    return found;
}

} // namespace tarnwick
