#include "run_summary.h"

#include <QCoreApplication>

namespace tarnwick {

namespace {

QString tr(const char* text, int n = -1) {
    return QCoreApplication::translate("RunSummary", text, nullptr, n);
}

} // namespace

QString entryCause(RunKind kind, const EntryReport& entry) {
    switch (entry.outcome) {
    case EntryOutcome::Failed:
        return entry.cause;
    case EntryOutcome::Kept:
        return kind == RunKind::Restore ? tr("a file stands there and overwriting is off")
                                        : tr("a backup stands there and overwriting is off");
    case EntryOutcome::OutsidePivot:
        return kind == RunKind::Restore ? tr("it lies outside the backup pivot")
                                        : tr("it lies outside the source pivot");
    case EntryOutcome::NotReached:
        return tr("the run was stopped");
    case EntryOutcome::Copied:
    case EntryOutcome::Current:
    case EntryOutcome::Same:
        break;
    }
    return QString();
}

QString runSummary(RunKind kind, const RunReport& report) {
    const int total = int(report.entries.size());
    const EntryReport* firstLeft = nullptr;
    int good = 0;
    int current = 0;
    for (const EntryReport& entry : report.entries) {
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
        sentence = (report.stopped ? tr("Backup stopped: %1 of %n files copied", total)
                                   : tr("Backup finished: %1 of %n files copied", total))
                       .arg(good);
        break;
    case RunKind::Restore:
        sentence = (report.stopped ? tr("Restore stopped: %1 of %n backups restored", total)
                                   : tr("Restore finished: %1 of %n backups restored", total))
                       .arg(good);
        break;
    case RunKind::Check:
        sentence =
            (report.stopped ? tr("Check stopped: %1 of %n backups the same as their files", total)
                            : tr("Check finished: %1 of %n backups the same as their files", total))
                .arg(good);
        break;
    }
    if (current > 0)
        sentence += tr(", %n already up to date", current);
    const int left = total - good - current;
    if (left > 0) {
        sentence += kind == RunKind::Check     ? tr("; %n not the same", left)
                    : kind == RunKind::Restore ? tr("; %n not restored", left)
                                               : tr("; %n not copied", left);
        sentence += QStringLiteral(": ") + entryCause(kind, *firstLeft);
    }
    return sentence;
}

} // namespace tarnwick
