#pragma once

#include "files/drives/drive_table.h"
#include "fuzz_support.h"

#include <QDir>
#include <QStringList>

namespace tarnwick {

// The drives the fuzz targets work over; none of them is written to. c: is the kept corpus,
// d: one folder of it, n: a drive that is not ready and z: the root folder.
inline DriveTable fuzzDriveTable() {
    const QString corpus = QStringLiteral(TARNWICK_FUZZ_DRIVE_FOLDER);
    return DriveTable({{u'c', corpus},
                       {u'd', corpus + QStringLiteral("/drive_path_resolution")},
                       {u'n', QStringLiteral("/nonexistent-tarnwick-fuzz-drive")},
                       {u'z', QStringLiteral("/")}});
}

// Whether a host path lies in a folder or below it.
inline bool liesIn(const QString& path, const QString& folder) {
    if (folder == u"/")
        return path.startsWith(u'/');
    return path == folder || path.startsWith(folder + u'/');
}

// What an absolute host path names, worked out name by name: "." stays, ".." goes up but
// never above the root, empty names between slashes do not count.
inline QString lexicalHostPath(const QString& path) {
    QStringList names;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (name == u"..") {
            if (!names.isEmpty())
                names.removeLast();
        } else if (name != u".") {
            names.append(name);
        }
    }
    return u'/' + names.join(u'/');
}

// A path text that the drive table produced: a known drive letter, ":\" and names joined by
// single backslashes, none of them "." or "..", and no slash or NUL anywhere; it names the
// host path given.
inline void checkPathText(const DriveTable& table, const QString& text, const QString& hostPath) {
    FUZZ_CHECK(text.size() >= 3 && text.mid(1, 2) == u":\\");
    const std::optional<QString> folder = table.hostFolder(text.at(0));
    FUZZ_CHECK(folder.has_value());
    FUZZ_CHECK(!text.contains(u'/') && !text.contains(QChar::Null));
    const QStringList names = text.mid(3).split(u'\\', Qt::SkipEmptyParts);
    FUZZ_CHECK(names.join(u'\\') == text.mid(3));
    FUZZ_CHECK(!names.contains(QStringLiteral(".")) && !names.contains(QStringLiteral("..")));
    QString back = *folder;
    for (const QString& name : names)
        back += (back.endsWith(u'/') ? QString() : QStringLiteral("/")) + name;
    FUZZ_CHECK(back == hostPath);
}

} // namespace tarnwick
