// A drop's text/uri-list, whatever it holds, gives path texts on the drives only: each one
// well formed, with no "." or ".." in it, and a split for the selection. A drop that lists
// no local file carries no file list.

#include "core/path_text_rules.h"
#include "files/drives/dropped_files.h"
#include "fuzz_drives.h"

#include <QMimeData>
#include <QUrl>

#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DriveTable table = fuzzDriveTable();
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const FileDrop drop = fileDropFromMimeData(mime, table);
    FUZZ_CHECK(drop.hasFileList == carriesFileList(mime));
    FUZZ_CHECK(drop.hasFileList || drop.paths.isEmpty());
    FUZZ_CHECK(drop.paths.size() <= mime.urls().size());
    for (const QString& path : drop.paths) {
        FUZZ_CHECK(path.size() >= 3 && path.mid(1, 2) == u":\\");
        FUZZ_CHECK(table.hostFolder(path.at(0)).has_value());
        FUZZ_CHECK(!path.contains(u'/') && !path.contains(QChar::Null));
        const QStringList names = path.mid(3).split(u'\\', Qt::SkipEmptyParts);
        FUZZ_CHECK(names.join(u'\\') == path.mid(3));
        FUZZ_CHECK(!names.contains(QStringLiteral(".")) && !names.contains(QStringLiteral("..")));
        FUZZ_CHECK(SplitDroppedPath(path).has_value());
    }
    return 0;
}
