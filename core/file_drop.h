#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick {

// One row of the file list File1 as "Add to File List" reads it.
struct FileListRow {
    QString name;
    bool selected = false;
};

// What a drop on the "Selected File Box" carried.
struct FileDrop {
    bool hasFileList = false; // the drop carries the file-list format
    QStringList paths;        // full path texts, in the order of the drop
};

} // namespace tarnwick
