#include "batch_command.h"

#include "batch_options.h"
#include "batch_run_progress.h"
#include "core/backup_core.h"
#include "core/path_text_rules.h"
#include "core/recording_message_service.h"
#include "core/saved_job.h"
#include "files/host_file_services.h"
#include "headless_window.h"
#include "restore_list.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace tarnwick {

namespace {

// A path text already names its drive; anything else is a host path, relative ones taken
// from the working directory.
std::optional<QString> toPathText(const DriveTable& table, const QString& argument) {
    const auto isLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (argument.size() >= 2 && isLetter(argument[0]) && argument[1] == u':' &&
        (argument.size() == 2 || argument[2] == u'\\'))
        return argument;
    if (argument.isEmpty())
        return std::nullopt;
    return table.pathTextForHostPath(QDir::cleanPath(QDir::current().absoluteFilePath(argument)));
}

bool readList(const QString& name, QIODevice& standardInput, QStringList& files, QString* error) {
    QFile file;
    QIODevice* device = &standardInput;
    if (name != u"-") {
        file.setFileName(name);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *error = QStringLiteral("cannot read the list %1: %2").arg(name, file.errorString());
            return false;
        }
        device = &file;
    }
    const QByteArray text = device->readAll();
    files.reserve(files.size() + text.count('\n') + 1);
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QString line = QString::fromUtf8(QByteArrayView(text).sliced(start, end - start));
        line.remove(u'\r');
        if (!line.trimmed().isEmpty())
            files.append(line);
        start = end + 1;
    }
    return true;
}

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

// The job that --job names, or none after a fault, which is said on err as
// "FILE:LINE: what", or "FILE: what" where it is about the whole text.
std::optional<SavedJob> readSavedJob(const QString& name, QTextStream& err) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "tarnwick-batch: cannot read the job " << name << ": " << file.errorString() << '\n';
        return std::nullopt;
    }
    std::variant<SavedJob, JobError> parsed = parseJob(file.readAll());
    if (const JobError* error = std::get_if<JobError>(&parsed)) {
        err << "tarnwick-batch: " << name;
        if (error->line > 0)
            err << ':' << error->line;
        err << ": " << error->text << '\n';
        return std::nullopt;
    }
    return std::get<SavedJob>(std::move(parsed));
}

// What the command line asks for: its options over those of the saved job it names, the
// files it names and lists, or else the job's, and its pivots as path texts; none after a
// fault, which is said on err.
struct BatchRequest {
    DriveTable table;
    QStringList files;
    QString sourcePivot;
    QString backupPivot;
    QString extension;
    OverwriteChoice overwrite = OverwriteChoice::No;
};

std::optional<BatchRequest> readRequest(const BatchOptions& options, QIODevice& standardInput,
                                        QTextStream& err) {
    QString warning;
    BatchRequest request{DriveTable::fromEnvironment(&warning), options.files, {}, {}, {}, {}};
    if (!warning.isEmpty())
        err << "tarnwick-batch: " << warning << '\n';
    SavedJob saved;
    saved.extension = QStringLiteral(".bck");
    if (options.savedJob) {
        std::optional<SavedJob> job = readSavedJob(*options.savedJob, err);
        if (!job)
            return std::nullopt;
        saved = std::move(*job);
    }
    // Files named or listed take the place of the job's.
    if (options.files.isEmpty() && options.listFiles.isEmpty())
        request.files = saved.files;
    QString error;
    for (const QString& list : options.listFiles) {
        if (!readList(list, standardInput, request.files, &error)) {
            err << "tarnwick-batch: " << error << '\n';
            return std::nullopt;
        }
    }
    for (const auto& [pivot, given] :
         {std::pair{&request.sourcePivot, options.sourcePivot.value_or(saved.sourcePivot)},
          std::pair{&request.backupPivot, options.backupPivot.value_or(saved.backupPivot)}}) {
        const std::optional<QString> text = toPathText(request.table, given);
        if (!text) {
            err << "tarnwick-batch: " << given << " lies on no drive\n";
            return std::nullopt;
        }
        *pivot = *text;
    }
    request.extension = options.extension.value_or(saved.extension);
    request.overwrite = options.overwrite.value_or(saved.overwrite);
    return request;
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
            if (!split || !IsFolderPath(files, split->folder + u'\\' + split->name).has_value())
                err << "Not found: " << m_files.at(i) << '\n';
        }
    }

    // The files given that the run did not copy, in the order given, as path texts where
    // they have one.
    QStringList notCopied(const RunReport& report) const {
        QStringList notCopied;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            const std::optional<qsizetype> entry = m_entries.at(i);
            if (entry && report.entries.at(*entry).backedUp())
                continue;
            const std::optional<SplitPath> split = splitAt(i);
            notCopied.append(split ? split->folder + u'\\' + split->name : m_files.at(i));
        }
        return notCopied;
    }

private:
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

// Prints the log, the messages and the paths not copied; the exit status they make.
int finish(QTextStream& out, QTextStream& err, const BackupCore& core,
           const RecordingMessageService& messages, const QStringList& notCopied) {
    printLog(out, core.state().BCKList);
    for (const RecordedMessage& message : messages.messages())
        printLines(err, message.text);
    if (!notCopied.isEmpty()) {
        err << "Not copied:\n";
        for (const QString& path : notCopied)
            err << path << '\n';
    }
    err.flush();
    return notCopied.isEmpty() ? AllCopied : SomeNotCopied;
}

// Copies backups back below the source pivot: the run of a restore over the backups the
// paths given name, reported as a backup's run is.
int runRestore(const BatchOptions& options, const BatchRequest& request, QTextStream& out,
               QTextStream& err) {
    HostFileServices files(request.table);
    RecordingMessageService messages;
    HeadlessWindow window;
    BackupCore core(files, messages, window);
    core.ResetState();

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
        gatherBackups(files, request.backupPivot, request.extension, paths, &error);
    if (!backups) {
        err << "tarnwick-batch: " << error << '\n';
        return UsageError;
    }
    notCopied += backups->notFound;
    for (const QString& path : std::as_const(notCopied))
        err << "Not found: " << path << '\n';
    // Nothing to restore is no success: the extension or the pivot may be wrong.
    if (backups->entries.isEmpty() && notCopied.isEmpty()) {
        err << "tarnwick-batch: no backup found below " << request.backupPivot;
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
        BatchRunProgress progress(err, options.progress && ::isatty(STDERR_FILENO));
        report = core.RunRestore(
            backups->entries,
            {request.backupPivot, request.sourcePivot, request.extension, request.overwrite},
            progress);
    }
    QStringList notRestored;
    for (qsizetype i = 0; i < given.size(); ++i)
        if (!report.entries.at(i).backedUp())
            notRestored.append(given.at(i));
    return finish(out, err, core, messages, notRestored + notCopied);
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
    const std::optional<BatchRequest> request = readRequest(*options, standardInput, err);
    if (!request)
        return UsageError;
    if (options->restore)
        return runRestore(*options, *request, out, err);

    HostFileServices files(request->table);
    RecordingMessageService messages;
    HeadlessWindow window;
    BackupCore core(files, messages, window);
    GivenFiles given(request->table, request->files);
    // Opened as the windows open a saved job: as if it had all been chosen by hand, the files
    // dropped on the list.
    core.OpenJob({given.drop().paths, request->sourcePivot, request->backupPivot,
                  request->extension, request->overwrite});
    given.matchEntries(core.state().Selection, files, err);

    RunReport report;
    {
        // SIGINT and SIGTERM stop the run only while it lives: after it, the log is printed
        // and a signal ends the program as usual.
        BatchRunProgress progress(err, options->progress && ::isatty(STDERR_FILENO));
        report = core.RunBackup(progress);
    }

    return finish(out, err, core, messages, given.notCopied(report));
}

} // namespace tarnwick
