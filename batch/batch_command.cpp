#include "batch_command.h"

#include "batch_options.h"
#include "batch_request.h"
#include "batch_run_progress.h"
#include "core/backup_core.h"
#include "core/path_text.h"
#include "core/path_text_rules.h"
#include "core/recording_message_service.h"
#include "core/shown_name.h"
#include "files/host_file_services.h"
#include "files/job_result_file.h"
#include "headless_window.h"
#include "restore_list.h"
#include "scheduled_run.h"

#include <QSet>
#include <QTextStream>

#include <unistd.h>

namespace tarnwick {

namespace {

void printLines(QTextStream& stream, const QString& text) {
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        stream << line << '\n';
}

// Written many lines at a time: the log holds two lines a copy.
void printLog(QTextStream& out, const QStringList& log) {
    QString lines;
    for (const QString& line : log) {
        lines.append(line).append(u'\n');
        if (lines.size() >= 16384) {
            out << lines;
            lines.resize(0);
        }
    }
    out << lines;
    out.flush();
}

// The files given, as they enter the selection and as they are reported. Each file's path
// text is kept once and split where it is looked at: a list may name tens of thousands of
// files. Where every file is given as a path text, as a list written for this program
// gives them, the files given, their path texts and the drop are one list.
class GivenFiles {
public:
    GivenFiles(const DriveTable& table, const QStringList& files)
        : m_files(files)
        , m_pathTexts(files) {
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const std::optional<QString> path = toPathText(table, m_files.at(i));
            if (!path || !path->contains(u'\\')) // no folder to split off
                m_pathTexts[i] = QString();
            else if (path->constData() != m_files.at(i).constData())
                m_pathTexts[i] = *path;
        }
    }

    // The files that have a path text, dropped on the selection.
    FileDrop drop() const {
        // Shared still where no file lacks a path text: removing none makes no copy.
        FileDrop drop{true, m_pathTexts};
        drop.paths.removeIf([](const QString& path) { return path.isNull(); });
        return drop;
    }

    // Matches each file given with the entry it became. Each either entered the selection,
    // in the order given, or never did: not found, on no drive, a folder, or beyond what
    // the selection holds. Those never entered are not copied either; the ones not found
    // say so on err. No copy of the selection is kept: the run changes its entries, and a
    // copy would make it duplicate the whole list.
    void matchEntries(const QList<SelectionEntry>& selection, FileServices& files,
                      QTextStream& err) {
        m_entries.reserve(m_files.size());
        for (qsizetype i = 0, next = 0; i < m_files.size(); ++i) {
            if (next < selection.size() && givenAsEntry(i, selection[next])) {
                m_entries.append(next++);
                continue;
            }
            m_entries.append(std::nullopt);
            const std::optional<SplitPath> split = splitAt(i);
            if (!split || !files.IsFolder(JoinPathText(split->folder, split->name)).has_value())
                err << "Not found: " << ShownName(m_files.at(i)) << '\n';
        }
    }

    // The files given whose entry the run did not bring to what it was for (done), in the
    // order given, as path texts where they have one. A file given again beyond what the
    // selection holds is done where its entry is.
    QStringList notDone(const RunReport& report, bool (*done)(const EntryReport&)) const {
        QSet<QString> donePaths;
        if (m_entries.contains(std::nullopt))
            for (qsizetype i = 0; i < m_files.size(); ++i)
                if (m_entries.at(i) && done(report.entries.at(*m_entries.at(i))))
                    donePaths.insert(m_pathTexts.at(i));
        QStringList left;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const std::optional<qsizetype> entry = m_entries.at(i);
            if (entry ? done(report.entries.at(*entry))
                      : !m_pathTexts.at(i).isNull() && donePaths.contains(m_pathTexts.at(i)))
                continue;
            const std::optional<SplitPath> split = splitAt(i);
            left.append(split ? JoinPathText(split->folder, split->name) : m_files.at(i));
        }
        return left;
    }

    // Why the first file given that is not done (as notDone finds it) was not, in plain
    // words; empty where every file is done.
    QString firstNotDoneCause(const RunReport& report, bool (*done)(const EntryReport&)) const {
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const std::optional<qsizetype> entry = m_entries.at(i);
            if (entry && done(report.entries.at(*entry)))
                continue;
            if (!entry)
                return m_pathTexts.at(i).isNull() ? QStringLiteral("it lies on no drive")
                                                  : QStringLiteral("it was not found");
            return notDoneCause(report.entries.at(*entry));
        }
        return QString();
    }

private:
    static QString notDoneCause(const EntryReport& entry) {
        switch (entry.outcome) {
        case EntryOutcome::Failed:
            return entry.cause;
        case EntryOutcome::NotReached:
            return QStringLiteral("the run was stopped before it");
        case EntryOutcome::Kept:
            return QStringLiteral("its backup exists and the job does not overwrite it");
        case EntryOutcome::OutsidePivot:
            return QStringLiteral("it lies outside the source pivot");
        case EntryOutcome::Copied:
        case EntryOutcome::Current:
        case EntryOutcome::Same:
            break;
        }
        return QString();
    }

    std::optional<SplitPath> splitAt(qsizetype i) const {
        return m_pathTexts.at(i).isNull() ? std::nullopt : SplitDroppedPath(m_pathTexts.at(i));
    }
    // Whether the file given as i split into the entry's folder and name.
    bool givenAsEntry(qsizetype i, const SelectionEntry& entry) const {
        return !m_pathTexts.at(i).isNull() &&
               SplitsInto(m_pathTexts.at(i), entry.FolderPath, entry.FileName);
    }

    const QStringList& m_files;
    QStringList m_pathTexts;                   // per file given: its path text, or null
    QList<std::optional<qsizetype>> m_entries; // per file given: its entry in the selection
};

// The core that runs, whatever the mode, with the services it calls: the drives of the
// request, messages kept to be printed after the log, and no window.
struct HeadlessCore {
    explicit HeadlessCore(const DriveTable& table)
        : files(table)
        , core(files, messages, window) {}
    HeadlessCore(const HeadlessCore&) = delete;
    HeadlessCore& operator=(const HeadlessCore&) = delete;

    HostFileServices files;
    RecordingMessageService messages;
    HeadlessWindow window;
    BackupCore core;
};

// Prints the log, the messages and, after their heading, the paths that the run did not
// do; the exit status they make.
int finish(QTextStream& out, QTextStream& err, const HeadlessCore& run, const QStringList& notDone,
           const char* heading = "Not copied:") {
    printLog(out, run.core.state().BCKList);
    for (const RecordedMessage& message : run.messages.messages())
        printLines(err, message.text);
    if (!notDone.isEmpty()) {
        err << heading << '\n';
        for (const QString& path : notDone)
            err << ShownName(path) << '\n';
    }
    err.flush();
    return notDone.isEmpty() ? AllCopied : SomeNotCopied;
}

bool backedUp(const EntryReport& entry) {
    return entry.backedUp();
}

bool sameAsItsFile(const EntryReport& entry) {
    return entry.outcome == EntryOutcome::Same;
}

// Copies backups back below the source pivot: the run of a restore over the backups the
// paths given name, reported as a backup's run is.
int runRestore(const BatchRequest& request, HeadlessCore& run, bool showProgress, QTextStream& out,
               QTextStream& err) {
    run.core.ResetState();

    QStringList paths;
    QStringList notCopied;
    for (const QString& file : request.files) {
        if (const std::optional<QString> path = toPathText(request.table, file))
            paths.append(*path);
        else
            notCopied.append(file);
    }
    QString error;
    std::optional<RestoreList> backups =
        gatherBackups(run.files, run.files, request.backupPivot, request.extension, paths, &error);
    if (!backups) {
        err << "tarnwick-batch: " << error << '\n';
        return UsageError;
    }
    notCopied += backups->notFound;
    for (const QString& path : std::as_const(notCopied))
        err << "Not found: " << ShownName(path) << '\n';
    // Nothing to restore is no success: the extension or the pivot may be wrong.
    if (backups->entries.isEmpty() && notCopied.isEmpty()) {
        err << "tarnwick-batch: no backup found below " << ShownName(request.backupPivot);
        if (!request.extension.isEmpty())
            err << " whose name ends with " << request.extension;
        err << '\n';
        return SomeNotCopied;
    }
    QStringList given;
    given.reserve(backups->entries.size());
    for (const SelectionEntry& entry : std::as_const(backups->entries))
        given.append(entry.fullPath());

    RunReport report;
    {
        BatchRunProgress progress(err, showProgress);
        report = run.core.RunRestore(backups->entries,
                                     {request.backupPivot, request.sourcePivot, request.extension,
                                      request.overwrite, request.verify},
                                     progress);
    }
    QStringList notRestored;
    for (qsizetype i = 0; i < given.size(); ++i)
        if (!report.entries.at(i).backedUp())
            notRestored.append(given.at(i));
    return finish(out, err, run, notRestored + notCopied);
}

// Backs up the files given, or with a check compares them with their backups.
// A scheduled run's counts and end go to *kept, where it is given.
int runOnFiles(BatchMode mode, const BatchRequest& request, HeadlessCore& run, bool showProgress,
               QTextStream& out, QTextStream& err, JobResult* kept = nullptr) {
    GivenFiles given(request.table, request.files);
    // Opened as the windows open a saved job: as if it had all been chosen by hand, the files
    // dropped on the list.
    run.core.OpenJob({given.drop().paths,
                      request.sourcePivot,
                      request.backupPivot,
                      request.extension,
                      request.overwrite,
                      request.verify,
                      {},
                      {}});
    given.matchEntries(run.core.state().Selection, run.files, err);

    const bool check = mode == BatchMode::Check;
    RunReport report;
    {
        // SIGINT and SIGTERM stop the run only while it lives: after it, the log is printed
        // and a signal ends the program as usual.
        BatchRunProgress progress(err, showProgress);
        report = check ? run.core.RunCheck(progress) : run.core.RunBackup(progress);
    }

    // A check succeeds for the files whose backup it found the same as the file; a file
    // it never reached, or one not found, has no backup that it vouches for.
    if (check)
        return finish(out, err, run, given.notDone(report, sameAsItsFile), "Not the same:");
    const QStringList notCopied = given.notDone(report, backedUp);
    if (kept) {
        kept->copied = report.count(EntryOutcome::Copied);
        kept->current = report.count(EntryOutcome::Current);
        kept->notCopied = notCopied.size();
        kept->firstCause = given.firstNotDoneCause(report, backedUp);
        kept->end = notCopied.isEmpty() ? RunEnd::Done
                    : report.stopped    ? RunEnd::Stopped
                                        : RunEnd::SomeNotCopied;
    }
    return finish(out, err, run, notCopied);
}

// A run that a schedule started: it runs only where it is due (--if-older), keeps its
// result whatever comes of it, and tells the desktop where it did not succeed.
int runScheduled(const BatchOptions& options, QIODevice& standardInput, QTextStream& out,
                 QTextStream& err) {
    const SchedulePeriod period = *options.scheduled;
    // Named by the job's file even when that is gone: the person named it so.
    const QString name = jobNameOf(*options.savedJob);
    const std::optional<JobResult> before = keptJobResult(jobResultPath(name));
    if (options.ifOlder && !runIsDue(before, period, resultTimeNow()))
        return AllCopied;

    JobResult result;
    int status = SomeNotCopied;
    const std::variant<BatchRequest, RefusedRequest> read =
        readRequest(options, standardInput, err);
    const BatchRequest* request = std::get_if<BatchRequest>(&read);
    if (const auto* refused = std::get_if<RefusedRequest>(&read)) {
        result.end = refused->end;
        result.firstCause = refused->cause;
        if (refused->missingVolume)
            result.volumeLabel = refused->missingVolume->label.isEmpty()
                                     ? refused->missingVolume->uuid
                                     : refused->missingVolume->label;
        status = refused->status;
    } else if (const std::optional<QString> label =
                   missingVolumeLabel(request->table, request->backupPivot)) {
        err << "tarnwick-batch: the backup drive of " << ShownName(request->backupPivot)
            << " is not there: plug in " << ShownName(*label) << '\n';
        result.end = RunEnd::VolumeMissing;
        result.volumeLabel = *label;
        result.firstCause =
            QStringLiteral("the backup volume %1 is not there").arg(ShownName(*label));
        result.notCopied = request->files.size();
    } else {
        HeadlessCore run(request->table);
        const bool showProgress = options.progress && ::isatty(STDERR_FILENO);
        status = runOnFiles(BatchMode::Backup, *request, run, showProgress, out, err, &result);
    }
    result.ended = resultTimeNow();
    keepAndTell(name, std::move(result), before, period, err);
    return status;
}

} // namespace

int runBatchCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                    QIODevice& standardInput) {
    QString error;
    const std::optional<BatchOptions> options = parseBatchArguments(arguments, &error);
    if (!options) {
        err << "tarnwick-batch: " << error << "\n\n" << BatchUsage;
        return UsageError;
    }
    if (options->help) {
        out << BatchUsage;
        return AllCopied;
    }
    if (options->lastResult)
        return printLastResult(*options->lastResult, out, err);
    if (options->scheduled)
        return runScheduled(*options, standardInput, out, err);
    const std::variant<BatchRequest, RefusedRequest> read =
        readRequest(*options, standardInput, err);
    if (const auto* refused = std::get_if<RefusedRequest>(&read))
        return refused->status;
    const BatchRequest* request = &std::get<BatchRequest>(read);

    HeadlessCore run(request->table);
    const bool showProgress = options->progress && ::isatty(STDERR_FILENO);
    if (options->mode == BatchMode::Restore)
        return runRestore(*request, run, showProgress, out, err);
    return runOnFiles(options->mode, *request, run, showProgress, out, err);
}

} // namespace tarnwick
