#include "restore_list.h"

#include "core/backup_target.h"
#include "core/path_text_rules.h"
#include "files/host_file_services.h"

#include <QFileInfo>
#include <QSet>
#include <QStringBuilder>

namespace tarnwick {

namespace {

QString joined(const QString& folder, const QString& name) {
    if (folder.endsWith(u'\\'))
        return folder % name;
    return folder % u'\\' % name;
}

class Gathering {
public:
    Gathering(HostFileServices& files, const QString& extension, RestoreList& list)
        : m_files(files)
        , m_extension(extension)
        , m_list(list) {}

    // Every backup below the folder, its own files first, then its sub-folders'. A folder
    // reached again through a link is not walked twice.
    void walk(const QString& folder) {
        const std::optional<QByteArray> host = m_files.HostPath(folder);
        if (!host)
            return;
        const QString real = QFileInfo(QFile::decodeName(*host)).canonicalFilePath();
        if (real.isEmpty() || m_walked.contains(real))
            return;
        m_walked.insert(real);
        const QString entryFolder = TrimDriveRoot(folder);
        if (const std::optional<QStringList> names =
                m_files.ListFolderFiles(folder, QStringLiteral("*.*"))) {
            for (const QString& name : *names)
                if (m_extension.isEmpty() || (name.size() > m_extension.size() &&
                                              name.endsWith(m_extension, Qt::CaseInsensitive)))
                    m_list.entries.append({name, entryFolder, false, QString()});
        }
        if (const std::optional<QStringList> folders = m_files.ListSubFolders(folder))
            for (const QString& name : *folders)
                walk(joined(folder, name));
    }

private:
    HostFileServices& m_files;
    const QString& m_extension;
    RestoreList& m_list;
    QSet<QString> m_walked;
};

} // namespace

std::optional<RestoreList> gatherBackups(HostFileServices& files, const QString& backupPivot,
                                         const QString& extension, const QStringList& paths,
                                         QString* error) {
    RestoreList list;
    Gathering gathering(files, extension, list);
    if (paths.isEmpty()) {
        gathering.walk(backupPivot);
        return list;
    }
    for (const QString& path : paths) {
        const std::optional<SplitPath> split = SplitDroppedPath(path);
        const QString folder = split ? TrimDriveRoot(split->folder) : path;
        const std::optional<bool> isFolder = IsFolderPath(files, path);
        // A folder is below the pivot where it is the pivot or lies below it; a file where
        // its folder does.
        if (!LiesBelowPivot(isFolder == true ? TrimDriveRoot(path) : folder, backupPivot)) {
            *error = QStringLiteral("%1 lies outside the backup pivot %2").arg(path, backupPivot);
            return std::nullopt;
        }
        if (!isFolder)
            list.notFound.append(path);
        else if (*isFolder)
            gathering.walk(path);
        else if (split && !split->name.isEmpty())
            list.entries.append({split->name, folder, false, QString()});
        else
            list.notFound.append(path);
    }
    return list;
}

} // namespace tarnwick
