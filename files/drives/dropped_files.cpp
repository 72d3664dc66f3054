#include "files/drives/dropped_files.h"
#include "files/drives/drive_table.h"
#include "files/drives/host_names.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace tarnwick {

namespace {

// A file URL of this machine: no host, or "localhost". Another machine's file must not be
// taken for the local file of the same path.
bool isFileOfThisMachine(const QUrl& url) {
    return url.isLocalFile() &&
           (url.host().isEmpty() || url.host().compare(u"localhost", Qt::CaseInsensitive) == 0);
}

} // namespace

bool carriesFileList(const QMimeData& data) {
    if (!data.hasUrls())
        return false;
    const QList<QUrl> urls = data.urls();
    return std::any_of(urls.begin(), urls.end(), isFileOfThisMachine);
}

FileDrop fileDropFromMimeData(const QMimeData& data, const DriveTable& drives) {
    FileDrop drop;
    drop.hasFileList = carriesFileList(data);
    if (!drop.hasFileList)
        return drop;
    for (const QUrl& url : data.urls()) {
        if (!isFileOfThisMachine(url))
            continue;
        // Decoded by hand: a percent-encoded name that is not UTF-8 would otherwise turn
        // into replacement characters and could name a look-alike file.
        const std::optional<QString> local = strictUtf8Text(
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
        if (!local)
            continue;
        if (const std::optional<QString> path = drives.pathTextForHostPath(*local))
            drop.paths.append(*path);
    }
    return drop;
}

} // namespace tarnwick
