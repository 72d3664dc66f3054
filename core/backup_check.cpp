#include "backup_core.h"
#include "backup_target.h"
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
        const qsizetype n = entries.size();
        RunReport report;
        report.entries.resize(n);
        m_progress.runStarted(n, -1);
        m_core.appendLog(u"Check of the backups in " % m_state.BackupPivot);
        const TargetRule rule{TargetRule::Direction::Backup, m_state.SourcePivot,
                              m_state.BackupPivot, m_state.BackupExtension};
        std::optional<BackupTarget> target;
        for (qsizetype i = 0; i < n; ++i) {
            if (m_progress.stopRequested()) {
                report.stopped = true;
                break;
            }
            const SelectionEntry& entry = entries[i];
            m_progress.fileStarted(entry.fullPath(), -1);
            const bool sameFolder =
                target && i > 0 && entries[i - 1].FolderPath == entry.FolderPath;
            target = rule.derive(entry, sameFolder ? &*target : nullptr);
            EntryReport& outcome = report.entries[i];
            m_core.appendLog(entry.fullPath());
            if (!target || !StaysBelowBackupPivot(*target)) {
                outcome = {EntryOutcome::OutsidePivot,
                           target ? OutsideBackupPivotText : OutsideSourcePivotText};
                m_core.appendLog(LogArrow % outcome.cause % u'.');
                m_progress.entryDone(i + 1);
                continue;
            }
            const BackupComparison found =
                m_core.m_files.CompareBackup(target->sourcePath, target->targetPath, m_progress);
            const QString text = comparisonText(found);
            m_core.appendLog(backupLine(*target, QString(u' ' % text % u'.')));
            if (found.finding == ComparisonFinding::Stopped) {
                report.stopped = true;
                break;
            }
            outcome = found.finding == ComparisonFinding::Same
                          ? EntryReport{EntryOutcome::Same, QString()}
                          : EntryReport{EntryOutcome::Failed, u"its backup " % text};
            m_progress.entryDone(i + 1);
        }
        m_core.appendLog(LogEndLine.toString());
        return report;
    }

private:
    BackupCore& m_core;
    BackupState& m_state;
    RunProgress& m_progress;
};

RunReport BackupCore::RunCheck(RunProgress& progress) {
    RunReport report = Check(*this, progress).execute();
    if (m_window.isForm4Shown())
        BuildCopiedDetails();
    return report;
}

} // namespace tarnwick
