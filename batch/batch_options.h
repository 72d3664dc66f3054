#pragma once

#include "core/backup_state.h"
#include "core/job_notice.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// What tarnwick-batch does: backs the files up; with --restore, copies backups back, from
// the backup pivot to the source pivot; with --check, reads the backups and compares them
// with their files, copying nothing.
enum class BatchMode { Backup, Restore, Check };

// What the command line of tarnwick-batch asks for, before any path is looked up. An option
// not given is left to the saved job, where one is named, and else to its default.
struct BatchOptions {
    BatchMode mode = BatchMode::Backup;
    std::optional<QString> savedJob; // --job: a job's file, which the other options change
    std::optional<QString> sourcePivot;
    std::optional<QString> backupPivot;
    std::optional<QString> extension; // empty for "none"; .bck where neither gives one
    // The last of --overwrite, --changed and --no-overwrite; No where neither gives one.
    std::optional<OverwriteChoice> overwrite;
    // The last of --verify and --no-verify: each copy read back from the backup drive before
    // it is named; off where neither gives it.
    std::optional<bool> verify;
    bool progress = false; // shown on standard error where it is a terminal
    QStringList listFiles; // "-" is standard input
    QStringList files;
    bool help = false;
    // --scheduled: started by the scheduler, which nobody watches; the run keeps the job's
    // last result and tells the desktop when it did not succeed. Needs --job.
    std::optional<SchedulePeriod> scheduled;
    // --if-older: with --scheduled, run only where the job's last success is a period old.
    bool ifOlder = false;
    // --last-result: the job (a name or a job's file) whose last result is printed; nothing
    // is run.
    std::optional<QString> lastResult;
};

extern const QString BatchUsage;

// The options, or no options and a message in *error.
std::optional<BatchOptions> parseBatchArguments(const QStringList& arguments, QString* error);

} // namespace tarnwick
