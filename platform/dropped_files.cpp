/*
 * Turns dropped MIME data into a list of drive paths: local-file URLs are cleaned and mapped
 * through the drive table, and those it gives no path text for are left out.
 */
#include "dropped_files.h"
#include "drive_table.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace tarnwick {

bool carriesFileList(const QMimeData& data) {
    if (!data.hasUrls())
        return false;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

FileDrop fileDropFromMimeData(const QMimeData& data, const DriveTable& drives) {
    FileDrop drop;
    // hasFileList stays true even when no URL maps to a drive, so paths may be empty.
    drop.hasFileList = carriesFileList(data);
    if (!drop.hasFileList)
        return drop;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        if (const std::optional<QString> path =
                drives.pathTextForHostPath(QDir::cleanPath(url.toLocalFile())))
            drop.paths.append(*path);
    }
    return drop;
}

} // namespace tarnwick
