#pragma once

#include "core/file_drop.h"

class QMimeData;

namespace tarnwick {

class DriveTable;

// Whether dragged data carries a list of local files, as file managers offer it
// (text/uri-list with file URLs).
bool carriesFileList(const QMimeData& data);

// The dropped files as path texts on the emulated drives, in the order of the drop; files
// outside every drive are left out.
FileDrop fileDropFromMimeData(const QMimeData& data, const DriveTable& drives);

} // namespace tarnwick
