/*
 * Reads the command line of tarnwick-batch into BatchOptions, looking nothing up on disk. Options
 * come from two tables, one of flags and one of options that take a value, each matched by exact
 * name and each writing into a Reading. parseBatchArguments walks the arguments once, in order. An
 * argument not starting with "--", and every argument after "--", becomes a file. After the walk
 * it checks how the options combine, in a fixed order, so the first broken rule gives the message.
 * The mode is chosen only after those checks.
 */
#include "batch_options.h"

#include "core/backup_extensions.h"
#include "core/shown_name.h"

#include <algorithm>
#include <array>

namespace tarnwick {

// runBatchCommand prints this on --help, and after any message that refuses the arguments,
// following a blank line.
const QString BatchUsage = QStringLiteral(
    "Usage: tarnwick-batch --source-pivot PATH --backup-pivot PATH\n"
    "                      [--extension .bck|.bkp|.bcp|none]\n"
    "                      [--overwrite|--changed|--no-overwrite]\n"
    "                      [--verify|--no-verify] [--progress] [--list FILE] [FILE...]\n"
    "       tarnwick-batch --job JOB [OPTION...] [FILE...]\n"
    "       tarnwick-batch --check --source-pivot PATH --backup-pivot PATH\n"
    "                      [--extension .bck|.bkp|.bcp|none] [--progress] [--list FILE]\n"
    "                      [FILE...]\n"
    "       tarnwick-batch --restore --backup-pivot PATH --source-pivot PATH\n"
    "                      [--extension .bck|.bkp|.bcp|none] [--overwrite|--changed]\n"
    "                      [--verify] [--progress] [--list FILE] [PATH...]\n"
    "       tarnwick-batch --job JOB --scheduled daily|weekly [--if-older] [OPTION...]\n"
    "       tarnwick-batch --last-result NAME|JOB\n"
    "\n"
    "Copies each FILE below the source pivot to the same relative folder below the\n"
    "backup pivot, with the extension appended (default .bck). Existing copies are kept\n"
    "unless --overwrite is given; --changed replaces only those that no longer match\n"
    "their file (size, modification time, permission bits). Of --overwrite, --changed\n"
    "and --no-overwrite the last one given counts. PATH and FILE are drive path texts\n"
    "(\"c:\\Work\\a.txt\") or host paths; TARNWICK_DRIVES maps drive letters to host\n"
    "folders. --list FILE reads one file a line (\"-\" reads standard input).\n"
    "--progress shows the files and bytes done on standard error while it is a terminal.\n"
    "--verify reads each copy back from the backup drive and compares it with its\n"
    "file before it takes the backup's name; a copy that differs is dropped and the\n"
    "old backup kept. Of --verify and --no-verify the last one given counts.\n"
    "\n"
    "--job JOB runs a saved job (tarnwick-job(5)): its files, pivots, extension,\n"
    "overwrite and verify choices. An option given on the command line replaces the\n"
    "job's; files named or listed replace the job's files.\n"
    "\n"
    "--check copies nothing: it reads the backup of each file given (or of the job)\n"
    "from the backup drive and compares it with its file. The log tells of each; the\n"
    "files whose backup is not the same are listed on standard error. It takes no\n"
    "--restore and no --verify.\n"
    "\n"
    "--scheduled daily|weekly says the run was started by a schedule: it keeps the\n"
    "job's last result in $XDG_STATE_HOME/tarnwick/NAME.result (NAME being the job\n"
    "file's name without .job; ~/.local/state by default), and where the run did not\n"
    "copy every file, or could not start, it tells the desktop in one notification\n"
    "(also when the last run that succeeded is more than twice the period ago).\n"
    "--if-older runs the job only where its last success is a period or more ago,\n"
    "and else ends at once with status 0.\n"
    "--last-result NAME|JOB prints the last result kept of the job (a job's name or\n"
    "its file) and ends: status 0 where that run succeeded, 1 where it did not or\n"
    "none is kept.\n"
    "\n"
    "--restore copies backups back: each PATH, a backup or a folder below the backup\n"
    "pivot (all of it where none is given), goes to the same relative folder below the\n"
    "source pivot with the extension taken off. A folder stands for the files below it\n"
    "whose names end with the extension (every file with --extension none). A file in\n"
    "the way is kept unless --overwrite or --changed says otherwise.\n"
    "\n"
    "Prints the log lines of the run on standard output, messages and the files not\n"
    "copied on standard error. SIGINT or SIGTERM stops the run: the copies made so far\n"
    "are kept and the rest is not copied; a second signal ends the program at once.\n"
    "Exit status: 0 all copied (with --check: every backup the same as its file), 1 some\n"
    "not copied (some backups missing or not the same), 2 usage or a bad job.\n");

namespace {

// The options read so far. --restore and --check are kept apart until all are read: the
// message that refuses both names them in one order, whichever came first.
struct Reading {
    // Filled as the arguments are read; parseBatchArguments returns it once the checks pass, or at
    // once after --help.
    BatchOptions options;
    bool restore = false;
    bool check = false;
};

// An option that takes no value; where one is given again or its opposite follows, the last
// one counts.
struct Flag {
    // Compared whole with the argument, so "--verify=yes" or "--verif" matches no entry and is
    // refused as unknown.
    QStringView name;
    void (*take)(Reading& reading);
};

// The count in the type must equal the entries listed. A flag given twice is harmless, and of two
// opposites the one read later overwrites the field.
constexpr std::array<Flag, 10> Flags{{
    {u"--help", [](Reading& r) { r.options.help = true; }},
    {u"--overwrite", [](Reading& r) { r.options.overwrite = OverwriteChoice::Yes; }},
    {u"--changed", [](Reading& r) { r.options.overwrite = OverwriteChoice::IfChanged; }},
    {u"--no-overwrite", [](Reading& r) { r.options.overwrite = OverwriteChoice::No; }},
    {u"--verify", [](Reading& r) { r.options.verify = true; }},
    {u"--no-verify", [](Reading& r) { r.options.verify = false; }},
    {u"--progress", [](Reading& r) { r.options.progress = true; }},
    {u"--restore", [](Reading& r) { r.restore = true; }},
    {u"--check", [](Reading& r) { r.check = true; }},
    {u"--if-older", [](Reading& r) { r.options.ifOlder = true; }},
}};

// An option that takes the argument after it as its value; the message where it refuses
// the value.
struct ValueOption {
    // The whole argument must equal this; the value is always the next argument, never joined to
    // it with "=".
    QStringView name;
    std::optional<QString> (*take)(Reading& reading, const QString& value);
};

// The value is taken whatever it starts with: "--source-pivot --check" makes "--check" the pivot.
// Given twice, a pivot, the job or the extension keeps the later value, while each --list adds one
// more list.
constexpr std::array<ValueOption, 7> ValueOptions{{
    {u"--source-pivot",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         r.options.sourcePivot = value;
         return std::nullopt;
     }},
    {u"--backup-pivot",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         r.options.backupPivot = value;
         return std::nullopt;
     }},
    {u"--extension",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         // extensionNamed refuses a word by giving nothing; "none" gives an empty text, which is
         // still a value and is kept as such.
         std::optional<QString> extension = extensionNamed(value);
         if (!extension)
             return QStringLiteral("--extension takes %1, not %2")
                 .arg(extensionWordsText(), ShownName(value));
         r.options.extension = std::move(extension);
         return std::nullopt;
     }},
    {u"--list",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         r.options.listFiles.append(value);
         return std::nullopt;
     }},
    {u"--job",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         r.options.savedJob = value;
         return std::nullopt;
     }},
    {u"--scheduled",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         // The field is set even when the word is refused, but the refusal ends the parse, so no
         // caller sees it.
         r.options.scheduled = periodOfWord(value);
         if (!r.options.scheduled)
             return QStringLiteral("--scheduled takes daily or weekly, not %1")
                 .arg(ShownName(value));
         return std::nullopt;
     }},
    {u"--last-result",
     [](Reading& r, const QString& value) -> std::optional<QString> {
         // Only this option refuses an empty value here; an empty pivot is refused after the walk,
         // and an empty job or list name is kept.
         if (value.isEmpty())
             return QStringLiteral("--last-result needs a job's name or file");
         r.options.lastResult = value;
         return std::nullopt;
     }},
}};

// A linear search over the table; the pointer returned points into the constant table, and nullptr
// means no entry has that exact name.
template <typename Option, std::size_t Count>
const Option* named(const std::array<Option, Count>& options, const QString& argument) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const Option& option) { return option.name == argument; });
    return found == options.end() ? nullptr : &*found;
}

} // namespace

std::optional<BatchOptions> parseBatchArguments(const QStringList& arguments, QString* error) {
    Reading reading;
    BatchOptions& options = reading.options;
    bool onlyFiles = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Single-dash arguments are files: "-" and "-v" both land in files, since only a leading
        // "--" marks an option.
        if (onlyFiles || !argument.startsWith(u"--")) {
            options.files.append(argument);
            continue;
        }
        // The "--" itself is dropped; after it "--help" or "--job" would be taken as file names.
        if (argument == u"--") {
            onlyFiles = true;
            continue;
        }
        // Flags are tried first; no name is in both tables, so the order decides nothing but
        // speed.
        if (const Flag* flag = named(Flags, argument)) {
            flag->take(reading);
            // Whatever follows --help is not looked at.
            if (options.help)
                return options;
            continue;
        }
        const ValueOption* option = named(ValueOptions, argument);
        if (!option) {
            *error = QStringLiteral("unknown option %1").arg(ShownName(argument));
            return std::nullopt;
        }
        // A value option as the last argument has nothing to take; the ++i below consumes the
        // value so the loop does not read it again as a file.
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(ShownName(argument));
            return std::nullopt;
        }
        if (std::optional<QString> refusal = option->take(reading, arguments.at(++i))) {
            *error = std::move(*refusal);
            return std::nullopt;
        }
    }

    // Nothing is run: whatever else is given would be asked for in vain.
    if (options.lastResult) {
        // Only exactly "--last-result NAME" passes: "--last-result a --progress" makes three
        // arguments and is refused, as is a second --last-result.
        if (arguments.size() != 2) {
            *error = QStringLiteral("--last-result takes no other option or file");
            return std::nullopt;
        }
        return options;
    }
    // From here the checks run in this order. "--restore --job J" without pivots, for example,
    // passes the pivot check because a job is named, and is then refused for taking --restore with
    // --job.
    if (options.scheduled && !options.savedJob) {
        *error = QStringLiteral("--scheduled needs --job JOB: the result is kept by the job");
        return std::nullopt;
    }
    if (options.ifOlder && !options.scheduled) {
        *error = QStringLiteral("--if-older needs --scheduled daily|weekly, whose period it "
                                "compares with");
        return std::nullopt;
    }
    // A saved job names the pivots and the files; the command line need not.
    if (!options.savedJob && (!options.sourcePivot || !options.backupPivot)) {
        *error = QStringLiteral("both --source-pivot and --backup-pivot are needed, "
                                "or --job JOB");
        return std::nullopt;
    }
    // Reached with both pivots set, or with a job; a pivot given as "" is refused, while one left
    // unset is left to the job.
    if ((options.sourcePivot && options.sourcePivot->isEmpty()) ||
        (options.backupPivot && options.backupPivot->isEmpty())) {
        *error = QStringLiteral("a pivot cannot be empty");
        return std::nullopt;
    }
    if (reading.restore && options.savedJob) {
        *error = QStringLiteral("--restore takes no --job: a job names files to back up");
        return std::nullopt;
    }
    if (reading.check && reading.restore) {
        *error = QStringLiteral("--check takes no --restore: it checks the backups of files");
        return std::nullopt;
    }
    if (options.scheduled && (reading.check || reading.restore)) {
        *error = QStringLiteral("--scheduled takes no --check or --restore: it runs the job");
        return std::nullopt;
    }
    // Check and restore can no longer both be set, so the order of the tests here chooses nothing.
    options.mode = reading.check     ? BatchMode::Check
                   : reading.restore ? BatchMode::Restore
                                     : BatchMode::Backup;
    // A check reads every backup back already; it copies nothing that could be verified.
    if (options.mode == BatchMode::Check && options.verify == true) {
        *error = QStringLiteral("--check takes no --verify: it copies nothing");
        // Reached only where --verify was the later of the two; --no-verify leaves verify false,
        // and a check accepts that.
        return std::nullopt;
    }
    // A restore without files restores the whole backup pivot.
    if (options.mode != BatchMode::Restore && !options.savedJob && options.files.isEmpty() &&
        options.listFiles.isEmpty()) {
        *error = QStringLiteral("no files given: name them, give --list FILE or --job JOB");
        return std::nullopt;
    }
    // Files come back in the order given; the --list files are only named here, and are read
    // later.
    return options;
}

} // namespace tarnwick
