#include "backup_core.h"
#include "backup_target.h"
#include "entry_walk.h"
#include "file_services.h"
#include "folder_listing_cache.h"
#include "log_lines.h"
#include "message_service.h"
#include "path_text_rules.h"
#include "run_progress.h"
#include "run_report.h"
#include "window_steps.h"
#include "written_backups.h"

#include <QScopeGuard>
#include <QStringBuilder>

#include <deque>

namespace tarnwick {

namespace {

const QString CopyFailedMessage =
    QStringLiteral("Error copying files, files not copied.\r\n"
                   "Copying of directories is not allowed, only files are allowed.");
const QString SourcePivotMessage = QStringLiteral("Some files are not copied.\r\n"
                                                  "Pivot Path for Source Does not Exist.\r\n"
                                                  "Please reselect Pivot Path for Source.");
const QString BackupPivotMessage = QStringLiteral("Some files are not copied.\r\n"
                                                  "Pivot Path for Backup Does not Exist.\r\n"
                                                  "Please reselect Pivot Path for Backup.");
const QString DestinationMessage =
    QStringLiteral("Some files are not copied.\r\n"
                   "File Destination Directory writing/creating is unsuccessful.\r\n"
                   "This program CANNOT copy Folders and sub Folders, only files.\r\n"
                   "Check if Drives are working.");
const QString KeptCopiesMessage =
    QStringLiteral("At least one destination file exists and overwrite function \r\n"
                   "is disabled. The affected files are not copied.\r\n"
                   "Disable overwrite function to copy the files. Click on \"Yes\" \r\n"
                   "under \"Overwrite Files?\" options.");

// The message of a failed copy: its first two lines are the same for every cause, so
// that scripts may match them; the third names the file and why.
QString copyFailedMessage(const QString& source, const QString& cause) {
    return CopyFailedMessage % u"\r\n" % ShownName(source) % u": " % cause % u'.';
}

QString copyFailedMessage(const QString& source, const CopyResult& result) {
    return copyFailedMessage(source, copyCauseText(result));
}

// The message of copies that were written but that the backup drive did not store: the
// same first two lines as any failed copy, the third names the first file, how many more
// there are and why.
QString notStoredMessage(const QStringList& sources, const CopyResult& result) {
    QString files = sources.first();
    if (sources.size() == 2)
        files += QStringLiteral(" and 1 other file");
    else if (sources.size() > 2)
        files += QStringLiteral(" and %1 other files").arg(sources.size() - 1);
    return copyFailedMessage(files, result);
}

// Why an entry gets no backup: its backup's name is that of another file's backup made in
// this run, in another case, and the drive would take the one for the other.
QString claimedByAnotherText(const WrittenBackups::Claims& claims) {
    return u"its backup would replace the backup of " % ShownName(claims.claimedBy) %
           (claims.claimedInSameFolder
                ? u" made in this run; the backup drive does not tell the two names apart"
                : u" made in this run; the names of their backup folders differ only in case");
}

// Why a file given to a restore is not restored.
QString notABackupText(const QString& extension) {
    return u"its name does not end with " % extension % u", so it is no backup to restore";
}

// Why an entry whose destination folder could not be made or entered was not copied.
const QString DestinationFailedText =
    QStringLiteral("its backup folder could not be made or entered");

} // namespace

// One run over a list of entries: a backup of the selection, or a restore. What it finds on the
// drives, the copies it waits for and what it reports belong to it, and end with it.
class BackupCore::Run : private RunSources {
public:
    // The run copies the files of entries by rule; overwrite says what becomes of a target
    // that exists.
    Run(BackupCore& core, RunProgress& progress, QList<SelectionEntry>& entries, TargetRule rule,
        OverwriteChoice overwrite, CopyCheck check)
        : m_core(core)
        , m_state(core.m_state)
        , m_files(core.m_files)
        , m_window(core.m_window)
        , m_progress(progress)
        , m_entries(entries)
        , m_rule(std::move(rule))
        , m_overwrite(overwrite)
        , m_check(check)
        , m_written(m_entries, m_rule) {}

    RunReport execute();

private:
    // The files the run copies, as its session may read them ahead.
    qsizetype count() const override { return m_entries.size(); }
    QString sourceOf(qsizetype entry) const override { return m_entries[entry].fullPath(); }
    // Does entry i, whose target is none where the rule has none for it.
    EntryStep doEntry(qsizetype i, const std::optional<BackupTarget>& target);

    // A copy that is written and waits until the drive holds it: its entry is marked and
    // its lines are logged only then. The log keeps the order of the entries, so lines of
    // later entries wait behind it too (entry -1).
    struct PendingCopy {
        BackupTarget target;
        qsizetype entry = -1;
        QString line;
    };

    QList<qint64> countBytes(qint64* total);
    // Does entry i; false where the run was stopped during it.
    bool backUp(qsizetype i, const BackupTarget& target);
    // Whether the entry's backup stands in a folder that this run has found or made, by that
    // folder's listing; none where the run has not found the folder or cannot read it.
    std::optional<bool> listedInFoundFolder(const BackupTarget& target);
    std::optional<CopyResult> copyAtOnce(const BackupTarget& target, bool listed);
    std::optional<CopyResult> copyUnderOwnName(qsizetype i, const BackupTarget& target,
                                               const WrittenBackups::Claims& claims);
    // Makes the entry's destination folders and looks whether its backup exists there,
    // ignoring case; none, with the entry failed, where the folder cannot be made or read.
    std::optional<bool> reachDestination(qsizetype i, const BackupTarget& target);
    void destinationFailed(qsizetype i);
    // folderMadeNow: the run has just made the folder.
    std::optional<bool> lookUpExisting(const QString& folder, const QString& name,
                                       bool folderMadeNow);
    // Takes what a copy came to: made, failed (said at once) or stopped (false).
    bool takeCopy(qsizetype i, const BackupTarget& target, const CopyResult& copy);
    void madeCopy(qsizetype i, const BackupTarget& target, const CopyResult& copy);
    void failed(qsizetype i, const BackupTarget& target, const QString& cause);
    // Logs a copy that is on the drive, counts it and marks its entry.
    void recordCopy(qsizetype i, const BackupTarget& target);
    // Whether an existing backup stays as it is, logged: kept where overwriting is off, or
    // current where only changed files are copied.
    bool leavesExisting(qsizetype i, const BackupTarget& target);
    void logKeptCopy(qsizetype i, const BackupTarget& target);
    // Tells the kept entries of files listed twice whose backup this run made as backed up.
    void keptThisRunsBackups();
    void logCurrentCopy(qsizetype i, const BackupTarget& target);
    void settleCopies(const QList<CopyResult>& settled);
    void appendLog(const QString& line) { m_core.appendLog(line); }
    void appendLogInOrder(const QString& line);
    // Something may have changed on the drives: no folder is taken as found any more,
    // here or in the copy session.
    void forgetFound() {
        m_foundFolders.clear();
        m_session->ForgetFound();
    }
    CopyResult copy(const BackupTarget& target, KnownTarget known) {
        return m_session->Copy({target.sourcePath, target.targetPath, known});
    }
    void showMessage(const QString& text) {
        m_core.m_messages.ShowMessage(text, MessageIcon::None, QString());
    }

    BackupCore& m_core;
    BackupState& m_state;
    FileServices& m_files;
    WindowSteps& m_window;
    RunProgress& m_progress;
    QList<SelectionEntry>& m_entries;
    const TargetRule m_rule;
    const OverwriteChoice m_overwrite;
    const CopyCheck m_check;
    bool restoring() const { return m_rule.direction == TargetRule::Direction::Restore; }

    // The run's copies, from the start of its entries to its end.
    std::unique_ptr<CopySession> m_session;
    // What the run knows is on the drives is kept twice, in two layers: the listings of
    // the destination folders, case-folded, answer the core's existence check; the copy
    // session keeps the host folders it found, to reach files without lookups. The
    // folders both take as found are forgotten together (forgetFound).
    FolderListingCache m_listings;
    QSet<QString> m_foundFolders; // destination folders found or made by this run
    WrittenBackups m_written;
    std::deque<PendingCopy> m_pending;
    RunReport m_report;
    // Kept entries that found the backup this run wrote for another entry of their file.
    QList<std::pair<qsizetype, qsizetype>> m_keptOwnBackups; // kept entry, entry written for
    bool m_outsideSourcePivot = false;
    bool m_outsideBackupPivot = false;
    bool m_destinationFailed = false;
    bool m_keptCopy = false;
};

void BackupCore::Run::settleCopies(const QList<CopyResult>& settled) {
    QStringList notStored;
    CopyResult cause;
    const auto report = [&] {
        if (!notStored.isEmpty())
            showMessage(notStoredMessage(notStored, cause));
        notStored.clear();
    };
    const auto logWaitingLines = [&] {
        for (; !m_pending.empty() && m_pending.front().entry < 0; m_pending.pop_front())
            appendLog(m_pending.front().line);
    };
    for (const CopyResult& result : settled) {
        logWaitingLines();
        if (m_pending.empty())
            break;
        const PendingCopy copy = std::move(m_pending.front());
        m_pending.pop_front();
        if (result.copied()) {
            recordCopy(copy.entry, copy.target);
            continue;
        }
        // Its file has no new backup: it stays in the list, even where the user marked it.
        m_entries[copy.entry].Marked = false;
        // Stopped while it was read back: the entry counts as not reached, and stays listed.
        if (result.cause == CopyCause::Stopped) {
            m_report.stopped = true;
            continue;
        }
        m_report.entries[copy.entry] = {EntryOutcome::Failed, copyCauseText(result)};
        if (!notStored.isEmpty() &&
            (result.cause != cause.cause || result.systemError != cause.systemError))
            report();
        cause = result;
        notStored.append(copy.target.sourcePath);
    }
    logWaitingLines();
    report();
}

void BackupCore::Run::appendLogInOrder(const QString& line) {
    if (m_pending.empty())
        appendLog(line);
    else
        m_pending.push_back({{}, -1, line});
}

std::optional<bool> BackupCore::Run::lookUpExisting(const QString& folder, const QString& name,
                                                    bool folderMadeNow) {
    m_window.pointFile1At(folder);
    if (folderMadeNow)
        m_listings.addMadeFolder(folder); // nothing in it to read
    return m_listings.contains(m_files, folder, name);
}

void BackupCore::Run::recordCopy(qsizetype i, const BackupTarget& target) {
    if (!restoring())
        m_state.DList.append(target.targetPath);
    appendLog(pathLine(target.sourcePath));
    // Built in one piece of its exact size: the log keeps a line like it for every copy.
    appendLog(copiedLine(target.targetPath));
    m_entries[i].Marked = true;
    m_report.entries[i].outcome = EntryOutcome::Copied;
}

std::optional<bool> BackupCore::Run::listedInFoundFolder(const BackupTarget& target) {
    if (!m_foundFolders.contains(target.destinationFolder))
        return std::nullopt;
    return m_listings.contains(m_files, target.destinationFolder, target.targetName);
}

// Acts first: an entry whose destination folder this run has found or made is copied at
// once where that folder's listing does not hold its name, and over the backup that it
// holds where backups may be overwritten. When that copy fails, something may have changed
// since (a drive pulled out, a folder removed): everything found so far is forgotten and
// the entry takes the careful way, which reports what it finds, as it would have from the
// start. The copy made, or stopped; none where the entry takes the careful way.
std::optional<CopyResult> BackupCore::Run::copyAtOnce(const BackupTarget& target, bool listed) {
    if (listed && m_overwrite == OverwriteChoice::No)
        return std::nullopt;
    const CopyResult made = copy(target, listed ? KnownTarget::Found : KnownTarget::FreeName);
    // A copy stopped midway is no sign of a change: the run ends.
    if (!made.copied() && made.cause != CopyCause::Stopped) {
        forgetFound();
        return std::nullopt;
    }
    return made;
}

void BackupCore::Run::madeCopy(qsizetype i, const BackupTarget& target, const CopyResult& copy) {
    // The name is taken from now on, for the entries after it, even before it is given.
    m_listings.add(target.destinationFolder, target.targetName);
    if (m_written.mayShareABackup(i))
        m_written.add(target, i);
    if (copy.pending)
        m_pending.push_back({target, i, QString()});
    else
        recordCopy(i, target);
}

void BackupCore::Run::failed(qsizetype i, const BackupTarget& target, const QString& cause) {
    m_report.entries[i] = {EntryOutcome::Failed, cause};
    showMessage(copyFailedMessage(target.sourcePath, cause));
}

// The careful way for an entry that needs its own name (WrittenBackups::Claims). Where its folder
// tells names apart by case, its backup is the file of its exact name, kept or replaced as any
// backup; a backup of another spelling belongs to another file. Where the folder does not, a backup
// that this run wrote for another file is never replaced: the entry is not copied, and says why; an
// older backup of another spelling is the entry's copy, as for any file. The copy made, or
// none where there was none to make.
std::optional<CopyResult> BackupCore::Run::copyUnderOwnName(qsizetype i, const BackupTarget& target,
                                                            const WrittenBackups::Claims& claims) {
    std::optional<bool> exists = reachDestination(i, target);
    if (!exists)
        return std::nullopt;
    const bool apart = m_session->TellsCaseApart(target.destinationFolder).value_or(false);
    if (!claims.claimedBy.isNull() && (!apart || !claims.claimedInSameFolder)) {
        failed(i, target, claimedByAnotherText(claims));
        return std::nullopt;
    }
    if (apart && !claims.ownBackupWritten()) {
        // The listing that answered above matched the name ignoring case.
        const std::optional<QStringList> names =
            m_files.ListFolderFiles(target.destinationFolder, QStringLiteral("*.*"));
        if (!names) {
            destinationFailed(i);
            return std::nullopt;
        }
        exists = names->contains(target.targetName);
    }
    if (*exists && leavesExisting(i, target))
        return std::nullopt;
    return copy(target, apart ? KnownTarget::OwnName : KnownTarget::Nothing);
}

bool BackupCore::Run::leavesExisting(qsizetype i, const BackupTarget& target) {
    switch (m_overwrite) {
    case OverwriteChoice::No:
        logKeptCopy(i, target);
        return true;
    case OverwriteChoice::IfChanged:
        if (!m_session->BackupMatches(target.sourcePath, target.targetPath))
            return false;
        logCurrentCopy(i, target);
        return true;
    case OverwriteChoice::Yes:
        break;
    }
    return false;
}

// A backup that matches its file counts as backed up: its entry leaves the list, without a
// message, and nothing is written.
void BackupCore::Run::logCurrentCopy(qsizetype i, const BackupTarget& target) {
    appendLogInOrder(pathLine(target.sourcePath));
    appendLogInOrder(backupLine(target, u" is current."));
    m_entries[i].Marked = true;
    m_report.entries[i].outcome = EntryOutcome::Current;
}

void BackupCore::Run::logKeptCopy(qsizetype i, const BackupTarget& target) {
    appendLogInOrder(pathLine(target.sourcePath));
    appendLogInOrder(backupLine(target, u" EXISTS!. NOT Copied, Overwrite disabled."));
    m_keptCopy = true;
    m_report.entries[i].outcome = EntryOutcome::Kept;
    // A file listed twice finds the backup made for it before: whether that is on the drive
    // is known once the copy settles (keptThisRunsBackups).
    if (m_written.mayShareABackup(i))
        if (const WrittenBackups::Claims claims = m_written.claimsOn(target);
            claims.ownBackupWritten())
            m_keptOwnBackups.append({i, claims.ownBackupEntry});
}

void BackupCore::Run::keptThisRunsBackups() {
    for (const auto& [kept, madeBy] : std::as_const(m_keptOwnBackups))
        m_report.entries[kept].keptThisRunsBackup =
            m_report.entries[madeBy].outcome == EntryOutcome::Copied;
}

bool BackupCore::Run::takeCopy(qsizetype i, const BackupTarget& target, const CopyResult& copy) {
    if (copy.copied())
        madeCopy(i, target, copy);
    else if (copy.cause == CopyCause::Stopped)
        return false; // the entry counts as not reached, and nothing is said of it
    else
        failed(i, target, copyCauseText(copy));
    return true;
}

// What the entries' files hold, for a follower that shows bytes: -1 for each where it does
// not, or where a file cannot be looked at. Empty when the follower stopped the run meanwhile.
QList<qint64> BackupCore::Run::countBytes(qint64* total) {
    const qsizetype n = m_entries.size();
    QList<qint64> sizes(n, -1);
    *total = -1;
    if (!m_progress.wantsBytes())
        return sizes;
    *total = 0;
    m_files.TrustFound(); // thousands of files from a few folders
    const auto forget = qScopeGuard([this] { m_files.ForgetFound(); });
    for (qsizetype i = 0; i < n; ++i) {
        if (m_progress.stopRequested())
            return {};
        if (const std::optional<qint64> size = m_files.FileLength(m_entries[i].fullPath())) {
            sizes[i] = *size;
            *total += *size;
        }
    }
    return sizes;
}

std::optional<bool> BackupCore::Run::reachDestination(qsizetype i, const BackupTarget& target) {
    bool made = false;
    std::optional<bool> exists;
    if (!m_core.MakeDestinationFolders(target.destinationFolder, &made) ||
        !(exists = lookUpExisting(target.destinationFolder, target.targetName, made)))
        destinationFailed(i);
    return exists;
}

void BackupCore::Run::destinationFailed(qsizetype i) {
    m_destinationFailed = true;
    m_report.entries[i] = {EntryOutcome::Failed, DestinationFailedText};
}

bool BackupCore::Run::backUp(qsizetype i, const BackupTarget& target) {
    if (m_written.mayShareABackup(i)) {
        if (const WrittenBackups::Claims claims = m_written.claimsOn(target);
            claims.needOwnName()) {
            const std::optional<CopyResult> copy = copyUnderOwnName(i, target, claims);
            return !copy || takeCopy(i, target, *copy);
        }
    }
    if (const std::optional<bool> listed = listedInFoundFolder(target)) {
        // A backup found current is looked at without a lookup, as a copy is made.
        if (*listed && m_overwrite == OverwriteChoice::IfChanged &&
            m_session->BackupMatches(target.sourcePath, target.targetPath)) {
            m_window.pointFile1At(target.destinationFolder);
            logCurrentCopy(i, target);
            return true;
        }
        if (const std::optional<CopyResult> copy = copyAtOnce(target, *listed)) {
            if (copy->cause == CopyCause::Stopped)
                return false;
            m_window.pointFile1At(target.destinationFolder);
            madeCopy(i, target, *copy);
            return true;
        }
    }
    const std::optional<bool> exists = reachDestination(i, target);
    if (!exists)
        return true;
    m_foundFolders.insert(target.destinationFolder); // its chain answered
    if (*exists && leavesExisting(i, target))
        return true;
    return takeCopy(i, target, copy(target, KnownTarget::Nothing));
}

EntryStep BackupCore::Run::doEntry(qsizetype i, const std::optional<BackupTarget>& target) {
    SelectionEntry& entry = m_entries[i];
    if (!target && !m_rule.takesName(entry.FileName)) {
        entry.Marked = false;
        m_report.entries[i] = {EntryOutcome::Failed, notABackupText(m_rule.extension)};
        showMessage(copyFailedMessage(entry.fullPath(), m_report.entries[i].cause));
    } else if (!target) {
        entry.Marked = false;
        m_outsideSourcePivot = true;
        m_report.entries[i].outcome = EntryOutcome::OutsidePivot;
    } else if (!StaysBelowBackupPivot(*target)) {
        entry.Marked = false;
        m_outsideBackupPivot = true;
        m_report.entries[i].outcome = EntryOutcome::OutsidePivot;
    } else if (m_session->ReadingFrom(i); !backUp(i, *target)) {
        return EntryStep::Stopped; // the entry counts as not reached, and nothing is said of it
    }
    settleCopies(m_session->TakeSettled());
    if (!restoring())
        m_window.setNumBCKLbl(NumberText(m_state.DList.size()));
    return EntryStep::Done;
}

RunReport BackupCore::Run::execute() {
    const qsizetype n = m_entries.size();
    m_report.entries.resize(n);
    qint64 totalBytes = -1;
    const QList<qint64> sizes = countBytes(&totalBytes);
    const bool stoppedWhileCounting = sizes.size() != n;
    if (stoppedWhileCounting)
        totalBytes = -1;
    m_progress.runStarted(n, totalBytes);
    m_session = m_files.StartRun(m_progress, m_check, *this);
    if (restoring())
        appendLog(u"Restore from " % ShownName(m_rule.fromPivot) % u" to " %
                  ShownName(m_rule.toPivot));
    else
        m_state.DList.reserve(m_state.DList.size() + n);
    m_state.BCKList.reserve(m_state.BCKList.size() + 2 * n + 1);

    WalkEnd walked{0, stoppedWhileCounting};
    if (!stoppedWhileCounting)
        walked = WalkEntries(m_entries, m_rule, m_progress, sizes,
                             [this](qsizetype i, const std::optional<BackupTarget>& target) {
                                 return doEntry(i, target);
                             });
    // Entries not reached stay in the list, also those the user had marked in it.
    for (qsizetype i = walked.reached; walked.stopped && i < n; ++i)
        m_entries[i].Marked = false;
    m_report.stopped = m_report.stopped || walked.stopped;

    // The run ends only once the drive holds every copy: END means they are there.
    const bool waiting = !m_pending.empty();
    if (waiting)
        m_progress.writingToDrive();
    settleCopies(m_session->Finish());
    m_session.reset();
    keptThisRunsBackups();
    if (waiting && !restoring())
        m_window.setNumBCKLbl(NumberText(m_state.DList.size()));
    appendLog(LogEndLine.toString());
    // A restore's files lie below the backup pivot and go back below the restore pivot.
    if (m_outsideSourcePivot)
        showMessage(restoring() ? BackupPivotMessage : SourcePivotMessage);
    if (m_outsideBackupPivot)
        showMessage(restoring() ? SourcePivotMessage : BackupPivotMessage);
    if (m_destinationFailed)
        showMessage(DestinationMessage);
    if (m_keptCopy)
        showMessage(KeptCopiesMessage);
    return std::move(m_report);
}

void BackupCore::appendLog(const QString& line) {
    m_state.BCKList.append(line);
    m_window.appendBCKList(line);
}

RunReport BackupCore::RunBackup(RunProgress& progress) {
    RunReport report =
        Run(*this, progress, m_state.Selection,
            {TargetRule::Direction::Backup, m_state.SourcePivot, m_state.BackupPivot,
             m_state.BackupExtension},
            m_state.OverwriteFiles, m_state.VerifyCopies ? CopyCheck::ReadBack : CopyCheck::None)
            .execute();
    RemoveMarkedEntries();
    if (m_window.isForm4Shown())
        BuildCopiedDetails();
    if (m_window.isForm7Shown())
        BuildPathDetails();
    m_window.bringForm1ToFront();
    m_window.enterSelectionPhase();
    return report;
}

RunReport BackupCore::RunRestore(QList<SelectionEntry>& backups, const RestorePlan& plan,
                                 RunProgress& progress) {
    RunReport report =
        Run(*this, progress, backups,
            {TargetRule::Direction::Restore, plan.backupPivot, plan.restorePivot, plan.extension},
            plan.overwrite, plan.verify ? CopyCheck::ReadBack : CopyCheck::None)
            .execute();
    backups.removeIf([](const SelectionEntry& entry) { return entry.Marked; });
    if (m_window.isForm4Shown())
        BuildCopiedDetails();
    return report;
}

} // namespace tarnwick
