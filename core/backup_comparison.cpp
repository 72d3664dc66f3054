/*
 * Turns a BackupComparison into the phrase the log prints after a backup's name. Byte places are
 * worded through bytePlaceText, and system errors through qt_error_string.
 */
#include "backup_comparison.h"

#include "copy_result.h"

#include <QStringBuilder>

namespace tarnwick {

QString comparisonText(const BackupComparison& comparison) {
    switch (comparison.finding) {
    case ComparisonFinding::Same:
        return QStringLiteral("is the same as its file");
    case ComparisonFinding::Differs:
        return u"differs from its file from byte " % bytePlaceText(comparison.differsAt);
    case ComparisonFinding::Shorter:
        return u"is shorter than its file: it ends before byte " %
               bytePlaceText(comparison.differsAt);
    case ComparisonFinding::Longer:
        // For Longer, differsAt is the first byte beyond the file's end, so the last shared byte
        // is one before it: a 100-byte file gives differsAt 100, and 99 is passed.
        return u"is longer than its file: it goes on past byte " %
               bytePlaceText(comparison.differsAt - 1);
    case ComparisonFinding::Missing:
        return QStringLiteral("is missing");
    case ComparisonFinding::BackupNotFile:
        return QStringLiteral("is not a file");
    case ComparisonFinding::SourceUnreadable:
        return u"cannot be compared: its file cannot be read (" %
               qt_error_string(comparison.systemError) % u')';
    case ComparisonFinding::BackupUnreadable:
        return u"cannot be read from the backup drive (" % qt_error_string(comparison.systemError) %
               u')';
    case ComparisonFinding::Stopped:
        return QStringLiteral("was not compared to the end: the check was stopped");
    }
    // Reached only for a value outside the listed enumerators, and yields an empty phrase.
    return QString();
}

} // namespace tarnwick
