#include "batch_options.h"

namespace tarnwick {

const QString BatchUsage = QStringLiteral(
    "Usage: tarnwick-batch --source-pivot PATH --backup-pivot PATH\n"
    "                      [--extension .bck|.bkp|.bcp|none] [--overwrite]\n"
    "                      [--progress] [--list FILE] [FILE...]\n"
    "\n"
    "Copies each FILE below the source pivot to the same relative folder below the\n"
    "backup pivot, with the extension appended (default .bck). Existing copies are kept\n"
    "unless --overwrite is given. PATH and FILE are drive path texts (\"c:\\Work\\a.txt\")\n"
    "or host paths; TARNWICK_DRIVES maps drive letters to host folders.\n"
    "--list FILE reads one file a line (\"-\" reads standard input). --progress shows\n"
    "the files and bytes done on standard error while it is a terminal.\n"
    "\n"
    "Prints the log lines of the run on standard output, messages and the files not\n"
    "copied on standard error. SIGINT or SIGTERM stops the run: the copies made so far\n"
    "are kept and the rest is not copied; a second signal ends the program at once.\n"
    "Exit status: 0 all copied, 1 some not copied, 2 usage.\n");

std::optional<BatchOptions> parseBatchArguments(const QStringList& arguments, QString* error) {
    BatchOptions options;
    bool haveSource = false;
    bool haveBackup = false;
    bool onlyFiles = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (onlyFiles || !argument.startsWith(u"--")) {
            options.files.append(argument);
            continue;
        }
        if (argument == u"--") {
            onlyFiles = true;
            continue;
        }
        if (argument == u"--help") {
            options.help = true;
            return options;
        }
        if (argument == u"--overwrite") {
            options.overwrite = OverwriteChoice::Yes;
            continue;
        }
        if (argument == u"--progress") {
            options.progress = true;
            continue;
        }
        const bool takesValue = argument == u"--source-pivot" || argument == u"--backup-pivot" ||
                                argument == u"--extension" || argument == u"--list";
        if (!takesValue) {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(argument);
            return std::nullopt;
        }
        const QString value = arguments.at(++i);
        if (argument == u"--source-pivot") {
            options.sourcePivot = value;
            haveSource = true;
        } else if (argument == u"--backup-pivot") {
            options.backupPivot = value;
            haveBackup = true;
        } else if (argument == u"--list") {
            options.listFiles.append(value);
        } else if (value == u".bck" || value == u".bkp" || value == u".bcp") {
            options.extension = value;
        } else if (value == u"none") {
            options.extension.clear();
        } else {
            *error =
                QStringLiteral("--extension takes .bck, .bkp, .bcp or none, not %1").arg(value);
            return std::nullopt;
        }
    }

    if (!haveSource || !haveBackup) {
        *error = QStringLiteral("both --source-pivot and --backup-pivot are needed");
        return std::nullopt;
    }
    if (options.sourcePivot.isEmpty() || options.backupPivot.isEmpty()) {
        *error = QStringLiteral("a pivot cannot be empty");
        return std::nullopt;
    }
    if (options.files.isEmpty() && options.listFiles.isEmpty()) {
        *error = QStringLiteral("no files given: name them or give --list FILE");
        return std::nullopt;
    }
    return options;
}

} // namespace tarnwick
