#include "batch_command.h"

#include "batch_options.h"
#include "batch_run_progress.h"
#include "core/backup_core.h"
#include "core/path_text_rules.h"
#include "core/recording_message_service.h"
#include "files/host_file_services.h"
#include "headless_window.h"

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

    QString warning;
    const DriveTable table = DriveTable::fromEnvironment(&warning);
    if (!warning.isEmpty())
        err << "tarnwick-batch: " << warning << '\n';

    QStringList arguedFiles = options->files;
    for (const QString& list : options->listFiles) {
        if (!readList(list, standardInput, arguedFiles, &error)) {
            err << "tarnwick-batch: " << error << '\n';
            return UsageError;
        }
    }

    const std::optional<QString> sourcePivot = toPathText(table, options->sourcePivot);
    const std::optional<QString> backupPivot = toPathText(table, options->backupPivot);
    for (const auto& [pivot, given] : {std::pair{sourcePivot, options->sourcePivot},
                                       std::pair{backupPivot, options->backupPivot}}) {
        if (!pivot) {
            err << "tarnwick-batch: " << given << " lies on no drive\n";
            return UsageError;
        }
    }

    HostFileServices files(table);
    RecordingMessageService messages;
    HeadlessWindow window;
    BackupCore core(files, messages, window);
    core.ResetState();
    if (options->extension.isEmpty())
        core.DisableExtension();
    else
        core.ChooseExtension(options->extension);
    core.SetOverwriteFiles(options->overwrite);
    core.SetSourcePivot(*sourcePivot);
    core.SetBackupPivot(*backupPivot);

    // Each file's path text is kept once and split where it is looked at: a list may name
    // tens of thousands of files. Where every file is given as a path text, as a list
    // written for this program gives them, the files given, their path texts and the drop
    // are one list.
    QStringList pathTexts = arguedFiles; // per file given: its path text, or null
    for (qsizetype i = 0; i < arguedFiles.size(); ++i) {
        const std::optional<QString> path = toPathText(table, arguedFiles.at(i));
        if (!path || !path->contains(u'\\')) // no folder to split off
            pathTexts[i] = QString();
        else if (path->constData() != arguedFiles.at(i).constData())
            pathTexts[i] = *path;
    }
    // Shared still where no file lacks a path text: removing none makes no copy.
    FileDrop drop{true, pathTexts};
    drop.paths.removeIf([](const QString& path) { return path.isNull(); });
    const auto splitAt = [&](qsizetype i) {
        return pathTexts.at(i).isNull() ? std::nullopt : SplitDroppedPath(pathTexts.at(i));
    };
    // Whether the file given as i split into the entry's folder and name.
    const auto givenAsEntry = [&](qsizetype i, const SelectionEntry& entry) {
        return !pathTexts.at(i).isNull() &&
               SplitsInto(pathTexts.at(i), entry.FolderPath, entry.FileName);
    };
    core.AddDroppedFiles(drop);

    // Each file given either entered the selection, in the order given, or never did: not
    // found, on no drive, a folder, or beyond what the selection holds. Those never entered
    // are not copied either, and say so.
    // No copy of the selection is kept: the run changes its entries, and a copy would make
    // it duplicate the whole list.
    QList<std::optional<qsizetype>> entries; // per file given: its entry in the selection
    entries.reserve(arguedFiles.size());
    const qsizetype added = core.state().Selection.size();
    for (qsizetype i = 0, next = 0; i < arguedFiles.size(); ++i) {
        if (next < added && givenAsEntry(i, core.state().Selection[next])) {
            entries.append(next++);
            continue;
        }
        entries.append(std::nullopt);
        const std::optional<SplitPath> split = splitAt(i);
        if (!split || !IsFolderPath(files, split->folder + u'\\' + split->name).has_value())
            err << "Not found: " << arguedFiles.at(i) << '\n';
    }
    RunReport report;
    {
        // SIGINT and SIGTERM stop the run only while it lives: after it, the log is printed
        // and a signal ends the program as usual.
        BatchRunProgress progress(err, options->progress && ::isatty(STDERR_FILENO));
        report = core.RunBackup(progress);
    }

    // Written many lines at a time: the log holds two lines a copy.
    QString lines;
    for (const QString& line : core.state().BCKList) {
        lines.append(line).append(u'\n');
        if (lines.size() >= 16384) {
            out << lines;
            lines.resize(0);
        }
    }
    out << lines;
    out.flush();
    for (const RecordedMessage& message : messages.messages())
        printLines(err, message.text);

    QStringList notCopied;
    for (qsizetype i = 0; i < arguedFiles.size(); ++i) {
        if (entries.at(i) && report.entries.at(*entries.at(i)).outcome == EntryOutcome::Copied)
            continue;
        const std::optional<SplitPath> split = splitAt(i);
        notCopied.append(split ? split->folder + u'\\' + split->name : arguedFiles.at(i));
    }
    if (!notCopied.isEmpty()) {
        err << "Not copied:\n";
        for (const QString& path : std::as_const(notCopied))
            err << path << '\n';
    }
    err.flush();
    return notCopied.isEmpty() ? AllCopied : SomeNotCopied;
}

} // namespace tarnwick
