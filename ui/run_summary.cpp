/*
 * Turns a run's report into the one sentence said at its end: runSummary sorts every entry as
 * done, already current, or left, then builds the sentence from those counts and, where any are
 * left, adds the cause of the first left entry, which entryCause words from its outcome. Every
 * phrase goes through summaryText, so the plural forms chosen by %n come from the RunSummary
 * translation context.
 */
#include "run_summary.h"

#include <QCoreApplication>

namespace tarnwick {

namespace {

// Named apart from the other translation helpers of the window layer: the sources may be
// compiled together in one unit.
QString summaryText(const char* text, int n = -1) {
    // An n of -1 is passed for texts without %n; any other n picks the plural form and fills %n.
    return QCoreApplication::translate("RunSummary", text, nullptr, n);
}

} // namespace

QString entryCause(RunKind kind, const EntryReport& entry) {
    switch (entry.outcome) {
    case EntryOutcome::Failed:
        return entry.cause;
    case EntryOutcome::Kept:
        return kind == RunKind::Restore
                   ? summaryText("a file stands there and overwriting is off")
                   : summaryText("a backup stands there and overwriting is off");
    case EntryOutcome::OutsidePivot:
        return kind == RunKind::Restore ? summaryText("it lies outside the backup pivot")
                                        : summaryText("it lies outside the source pivot");
    case EntryOutcome::NotReached:
        return summaryText("the run was stopped");
    case EntryOutcome::Copied:
    case EntryOutcome::Current:
    case EntryOutcome::Same:
        break;
    }
    // Copied, Current and Same are not left, so they have no cause; the same empty text comes back
    // for any outcome not listed.
    return QString();
}

QString runSummary(RunKind kind, const RunReport& report) {
    const int total = int(report.entries.size());
    const EntryReport* firstLeft = nullptr;
    int good = 0;
    int current = 0;
    for (const EntryReport& entry : report.entries) {
        // In a check, only Same counts as done, and Current is counted as left; in a backup or
        // restore, only Copied counts as done.
        const bool done = kind == RunKind::Check ? entry.outcome == EntryOutcome::Same
                                                 : entry.outcome == EntryOutcome::Copied;
        if (done) {
            ++good;
        } else if (kind != RunKind::Check && entry.outcome == EntryOutcome::Current) {
            ++current;
        } else if (!firstLeft) {
            firstLeft = &entry;
        }
    }
    QString sentence;
    switch (kind) {
    case RunKind::Backup:
        // %n takes the total and chooses the plural, %1 takes the good count: 3 entries with 2
        // copied and 1 failed give "Backup finished: 2 of 3 files copied; 1 not copied: " and then
        // the failure's cause.
        sentence = (report.stopped ? summaryText("Backup stopped: %1 of %n files copied", total)
                                   : summaryText("Backup finished: %1 of %n files copied", total))
                       .arg(good);
        break;
    case RunKind::Restore:
        sentence =
            (report.stopped ? summaryText("Restore stopped: %1 of %n backups restored", total)
                            : summaryText("Restore finished: %1 of %n backups restored", total))
                .arg(good);
        break;
    case RunKind::Check:
        sentence =
            (report.stopped
                 ? summaryText("Check stopped: %1 of %n backups the same as their files", total)
                 : summaryText("Check finished: %1 of %n backups the same as their files", total))
                .arg(good);
        break;
    }
    if (current > 0)
        sentence += summaryText(", %n already up to date", current);
    const int left = total - good - current;
    if (left > 0) {
        sentence += kind == RunKind::Check     ? summaryText("; %n not the same", left)
                    : kind == RunKind::Restore ? summaryText("; %n not restored", left)
                                               : summaryText("; %n not copied", left);
        sentence += QStringLiteral(": ") + entryCause(kind, *firstLeft);
    }
    return sentence;
}

} // namespace tarnwick
