/*
 * Checks the selection's backups without writing anything. execute builds a backup-direction
 * TargetRule from the state's pivots and extension. WalkEntries then hands each entry and its
 * computed target to one lambda. The lambda logs the entry's path and either records why its
 * backup lies outside a pivot, or reads the backup through FileServices::CompareBackup and logs
 * and records what it found. The RunReport has one slot per selection entry, by index, and
 * RunCheck returns it after refreshing the copied-details window when that window is shown.
 */
#include "backup_core.h"
#include "backup_target.h"
#include "entry_walk.h"
#include "file_services.h"
#include "log_lines.h"
#include "run_progress.h"
#include "window_steps.h"

#include <QStringBuilder>

namespace tarnwick {

namespace {

// Why an entry's backup was not looked at.
const QString OutsideSourcePivotText =
    QStringLiteral("the file lies outside the source pivot, so it has no backup there");
const QString OutsideBackupPivotText =
    QStringLiteral("its backup would lie outside the backup pivot");

} // namespace

// One check of the selection's backups: reads each from its drive, compares it with its file
// and logs what it found. It writes nothing to any drive and leaves the selection as it is.
class BackupCore::Check {
public:
    Check(BackupCore& core, RunProgress& progress)
        : m_core(core)
        , m_state(core.m_state)
        , m_progress(progress) {}

    RunReport execute() {
        const QList<SelectionEntry>& entries = m_state.Selection;
        RunReport report;
        report.entries.resize(entries.size());
        // Passes -1 as the byte total, as Run::execute does when it has no total to show.
        m_progress.runStarted(entries.size(), -1);
        m_core.appendLog(u"Check of the backups in " % ShownName(m_state.BackupPivot));
        const TargetRule rule{TargetRule::Direction::Backup, m_state.SourcePivot,
                              m_state.BackupPivot, m_state.BackupExtension};
        const auto check = [&](qsizetype i, const std::optional<BackupTarget>& target) {
            EntryReport& outcome = report.entries[i];
            m_core.appendLog(pathLine(entries[i].fullPath()));
            // No target means the file lies outside the source pivot; a target that leaves the
            // backup pivot gets the other text, so the two cases log different causes.
            if (!target || !StaysBelowBackupPivot(*target)) {
                outcome = {EntryOutcome::OutsidePivot,
                           target ? OutsideBackupPivotText : OutsideSourcePivotText};
                m_core.appendLog(LogArrow % outcome.cause % u'.');
                return EntryStep::Done;
            }
            const BackupComparison found =
                m_core.m_files.CompareBackup(target->sourcePath, target->targetPath, m_progress);
            const QString text = comparisonText(found);
            m_core.appendLog(backupLine(*target, QString(u' ' % text % u'.')));
            // A stopped comparison leaves this entry's report slot as it was and ends the walk;
            // its log line already says it was not compared to the end.
            if (found.finding == ComparisonFinding::Stopped)
                return EntryStep::Stopped;
            // Every other finding, including Missing and both unreadable cases, counts as Failed,
            // with a cause such as "its backup is missing".
            outcome = found.finding == ComparisonFinding::Same
                          ? EntryReport{EntryOutcome::Same, QString()}
                          : EntryReport{EntryOutcome::Failed, u"its backup " % text};
            return EntryStep::Done;
        };
        // An empty size list is passed, and only the walk's stopped flag is kept.
        report.stopped = WalkEntries(entries, rule, m_progress, {}, check).stopped;
        m_core.appendLog(LogEndLine.toString());
        return report;
    }

private:
    BackupCore& m_core;
    BackupState& m_state;
    RunProgress& m_progress;
};

RunReport BackupCore::RunCheck(RunProgress& progress) {
    // Check lives only for this call and works on the core's own state by reference.
    RunReport report = Check(*this, progress).execute();
    if (m_window.isForm4Shown())
        BuildCopiedDetails();
    return report;
}

} // namespace tarnwick
