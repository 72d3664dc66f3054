/*
 * Turns a CopyResult into the plain-words cause of a failed copy. Each CopyCause picks a fixed
 * text, and some fill in numbers the result carries: the system's error text through
 * qt_error_string, the first differing byte as a person counts it, or a name or path length
 * against its limit.
 */
#include "copy_result.h"

#include <QStringBuilder>
#include <QtGlobal>

namespace tarnwick {

namespace {

// Words a length with its unit, "12 characters" or "300 bytes", the unit chosen by the flag alone.
QString lengthText(qint64 length, bool inCharacters) {
    return QString::number(length) % (inCharacters ? u" characters" : u" bytes");
}

} // namespace

// Every listed cause returns from inside the switch; SystemError breaks out to the generic text
// below, and so does any value the switch does not name.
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
        // The system's error number is kept for this cause, so its text ends with the system's own
        // words.
        return QStringLiteral("the backup drive did not store the copy (%1)")
            .arg(qt_error_string(result.systemError));
    case CopyCause::Stopped:
        return QStringLiteral("the run was stopped before the copy was complete");
    case CopyCause::ReadBackDiffers:
        // differsAt counts from 0 and the user counts from 1: a differsAt of 65536 reads "65,537".
        return u"the backup drive gave back other bytes than were written, from byte " %
               bytePlaceText(result.differsAt) %
               u"; the drive may be failing or smaller than it claims";
    case CopyCause::SourceChanged:
        return QStringLiteral("the file changed while it was copied, so its copy was not kept; "
                              "back it up again once it is no longer being written");
    case CopyCause::NameTooLong:
        return u"its backup's name would be " % lengthText(result.length, result.inCharacters) %
               u" long, and the backup drive takes names of at most " %
               lengthText(result.limit, result.inCharacters);
    case CopyCause::PathTooLong:
        // A host path is always measured in bytes, so inCharacters is ignored here and false is
        // passed for both numbers.
        return u"its backup's path on this machine would be " % lengthText(result.length, false) %
               u" long, and the system takes paths of at most " % lengthText(result.limit, false);
    case CopyCause::SystemError:
        break;
    }
    // Reached for SystemError and for any cause without its own case.
    return QStringLiteral("reading or writing failed (%1)")
        .arg(qt_error_string(result.systemError));
}

} // namespace tarnwick

namespace tarnwick {

// Puts a comma before each digit that starts a group of three counted from the right. Offset 1233
// gives "1234", and the comma goes before i = 1, where 4 - 1 is a multiple of 3, giving "1,234".
QString bytePlaceText(qint64 offset) {
    const QString digits = QString::number(offset + 1);
    QString grouped;
    // At most one comma per three digits, so this reserves the full size up front.
    grouped.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // The i > 0 test keeps a comma off the front when the digit count is a multiple of three.
        // "123456" has (6 - 0) % 3 == 0 at i = 0, yet it becomes "123,456".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += u',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace tarnwick
