#pragma once

#include "backup_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <variant>

namespace tarnwick {

// A backup saved to be run again: the list and the options that make it, as a person can
// read and edit them in a text file (see jobText for the format).
struct SavedJob {
    QStringList files; // full path texts ("c:\Work\a.txt"), in the list's order
    QString sourcePivot;
    QString backupPivot;
    QString extension; // ".bck", ".bkp" or ".bcp"; empty for none
    OverwriteChoice overwrite = OverwriteChoice::No;
    bool verify = false; // each copy read back from the backup drive before it is named

    friend bool operator==(const SavedJob&, const SavedJob&) = default;
};

// Why a job's text holds no job: the line it was found on (from 1; 0 where it is the text
// as a whole) and what is wrong there, in plain words without a closing full stop.
struct JobError {
    int line = 0;
    QString text;

    friend bool operator==(const JobError&, const JobError&) = default;
};

// The version of the job format that this program writes, and the newest it reads.
inline constexpr int JobFormatVersion = 1;

// The job a text holds, or why it holds none. The text is UTF-8 (a byte order mark before
// its first line is skipped), its lines end in LF or CR LF. Blank lines and lines whose
// first character other than a space or tab is "#" say nothing. The first line that says
// something is "tarnwick-job N", N being the format version; every other one is
// "key: value", the value running from the first character after the colon that is not a
// space or tab to the end of the line, as it is:
//
//     source-pivot, backup-pivot   a full path text of a folder ("c:", "c:\" or "c:\Work");
//                                  each once, both needed
//     extension                    .bck, .bkp, .bcp or none; at most once, .bck if not given
//     overwrite                    no, yes or if-changed; at most once, no if not given
//     verify                       yes or no; at most once, no if not given
//     file                         a full path text of a file ("c:\a.txt", "c:\Work\a.txt");
//                                  once a file, in the list's order, at least one
//
// No value holds a control character.
std::variant<SavedJob, JobError> parseJob(const QByteArray& text);

// The text of a job, UTF-8: a comment, the version line, the four options (each given, so
// a person sees them all), "verify: yes" where the job verifies (left out otherwise, so
// that versions that know no such key still read the job) and a line for each file, every
// line ending in LF. parseJob gives the same job back where the job's values are ones that
// parseJob takes. Values are written as they are, so the caller must not pass one that
// holds a line break, another control character or a lone surrogate: such a text reads
// back as another job, or as none.
QByteArray jobText(const SavedJob& job);

} // namespace tarnwick
