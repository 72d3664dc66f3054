#include "copy_result.h"

#include <QtGlobal>

namespace tarnwick {

QString copyCauseText(const CopyResult& result) {
    switch (result.cause) {
    case CopyCause::None:
        return QStringLiteral("copied");
    case CopyCause::SourceGone:
        return QStringLiteral("the file no longer exists");
    case CopyCause::SourceNotFile:
        return QStringLiteral("it is not a file");
    case CopyCause::SourceUnreadable:
        return QStringLiteral("the file may not be read");
    case CopyCause::SameFile:
        return QStringLiteral("the file and its backup are the same file");
    case CopyCause::BackupReadOnly:
        return QStringLiteral("the existing backup may not be written");
    case CopyCause::BackupNotFile:
        return QStringLiteral("something that is not a file stands where the backup belongs");
    case CopyCause::NameRefused:
        return QStringLiteral("the backup drive does not take a file of that name");
    case CopyCause::DriveFull:
        return QStringLiteral("the backup drive is full");
    case CopyCause::FileTooLarge:
        return QStringLiteral("the file is larger than the backup drive or the file size "
                              "limit allows");
    case CopyCause::DriveReadOnly:
        return QStringLiteral("the backup drive is read-only");
    case CopyCause::FolderNotWritable:
        return QStringLiteral("the backup folder may not be written");
    case CopyCause::Unreachable:
        return QStringLiteral("the drive of the file or of its backup is not ready");
    case CopyCause::BackupFolderGone:
        return QStringLiteral("the backup folder was moved or removed during the run");
    case CopyCause::NotStoredByDrive:
        return QStringLiteral("the backup drive did not store the copy (%1)")
            .arg(qt_error_string(result.systemError));
    case CopyCause::Stopped:
        return QStringLiteral("the run was stopped before the copy was complete");
    case CopyCause::SystemError:
        break;
    }
    return QStringLiteral("reading or writing failed (%1)")
        .arg(qt_error_string(result.systemError));
}

} // namespace tarnwick
