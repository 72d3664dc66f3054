#pragma once

#include <QString>
#include <QtGlobal>

namespace tarnwick {

// What a backup holds, read from its drive, against its file.
enum class ComparisonFinding {
    Same,             // every byte as in the file
    Differs,          // other bytes from differsAt on, at the same size
    Shorter,          // the backup ends at differsAt, before the file does
    Longer,           // the backup goes on past the file's end, at differsAt
    Missing,          // no file stands under the backup's name
    BackupNotFile,    // something that is no file stands there
    SourceUnreadable, // the file is gone or cannot be read, so there is nothing to compare with
    BackupUnreadable, // the drive did not give the backup back
    Stopped,          // the check was stopped while the backup was read
};

struct BackupComparison {
    ComparisonFinding finding = ComparisonFinding::Same;
    // For Differs, Shorter and Longer: the first byte (counted from 0) where the backup and
    // the file part.
    qint64 differsAt = -1;
    // For SourceUnreadable and BackupUnreadable: the system's error.
    int systemError = 0;
};

// What the log says of the backup after its name, without a closing full stop: "is the
// same as its file", "differs from its file from byte 65,537", ...
QString comparisonText(const BackupComparison& comparison);

} // namespace tarnwick
