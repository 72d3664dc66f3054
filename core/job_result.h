#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <variant>

namespace tarnwick {

// How a run of a saved job ended.
enum class RunEnd {
    Done,          // every file was copied, or its backup found current
    SomeNotCopied, // the run went through, but some files were not copied
    Stopped,       // the run was stopped (SIGINT, SIGTERM) before every file was done
    JobMissing,    // could not start: the job's file is gone
    JobUnreadable, // could not start: the job's file could not be read or holds no job
    VolumeMissing, // could not start: the backup volume is not there (its label kept)
    StartFailed,   // could not start for another reason (its message kept)
};

// The last result of a job, kept so that a run that nobody watched can be told of later,
// and so that the next scheduled run knows when the job last succeeded.
struct JobResult {
    QDateTime ended; // UTC, to the second
    RunEnd end = RunEnd::Done;
    qsizetype copied = 0;
    qsizetype current = 0; // found current by If Changed, so not written
    qsizetype notCopied = 0;
    // The first file not copied's cause in plain words, or why the run could not start;
    // without a closing full stop. Empty where nothing went wrong.
    QString firstCause;
    QString volumeLabel; // for VolumeMissing: the label of the volume to plug in
    // When the job last ran to Done: this run where it did, else carried over from the
    // result before. None where it never did.
    std::optional<QDateTime> lastSuccess;

    bool succeeded() const { return end == RunEnd::Done; }
    bool started() const {
        return end == RunEnd::Done || end == RunEnd::SomeNotCopied || end == RunEnd::Stopped;
    }

    friend bool operator==(const JobResult&, const JobResult&) = default;
};

// The result of a run that ended at `ended` as `result` says, with the last success
// carried over from the result before it (where there is one).
JobResult followingResult(JobResult result, const std::optional<JobResult>& before);

// Why a result's text holds no result: the line (from 1; 0 for the text as a whole) and
// what is wrong there, in plain words without a closing full stop.
struct JobResultError {
    int line = 0;
    QString text;

    friend bool operator==(const JobResultError&, const JobResultError&) = default;
};

inline constexpr int JobResultFormatVersion = 1;

// The result a text holds, or why it holds none. The text is UTF-8, its lines end in LF
// (or CR LF); blank lines and lines starting with "#" say nothing. The first line that
// says something is "tarnwick-result N", N being the format version; every other one is
// "key: value", each key at most once:
//
//     ended          when the run ended, UTC, "2024-05-01T03:00:00Z"; needed
//     end            done, some-not-copied, stopped, job-missing, job-unreadable,
//                    volume-missing or start-failed; needed
//     copied         how many files were copied; 0 if not given
//     current        how many backups were found current; 0 if not given
//     not-copied     how many files were not copied; 0 if not given
//     first-cause    the first file not copied's cause, or why the run could not start
//     volume         the label of the missing volume; needed for volume-missing only
//     last-success   when the job last ran to done, UTC as for ended
//
// Keys this version does not know are passed over, so that a newer program's result
// still reads.
std::variant<JobResult, JobResultError> parseJobResult(const QByteArray& text);

// The text of a result, UTF-8, every line ending in LF; parseJobResult gives the same
// result back (a control character in a text value is written as a space, so that it
// keeps to its line).
QByteArray jobResultText(const JobResult& result);

// The word of an end in the text ("volume-missing").
QString runEndWord(RunEnd end);

} // namespace tarnwick
