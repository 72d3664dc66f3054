#pragma once

#include "backup_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace tarnwick {

// The volume a pivot lies on, known by what it is rather than by the letter it had when the
// job was saved: letters are given anew each time the program starts, in the order the
// volumes are mounted, so another stick may stand at that letter by the time the job runs.
struct JobVolume {
    QString uuid;   // the file system's UUID as the system tells it ("1234-ABCD"); may be empty
    QString label;  // the file system's label ("STICK"); may be empty, not both
    QString folder; // the pivot's folder below the volume's top: "\" for the top, "\Bak"

    friend bool operator==(const JobVolume&, const JobVolume&) = default;
};

// A backup saved to be run again: the list and the options that make it, as a person can
// read and edit them in a text file (see jobText for the format).
struct SavedJob {
    QStringList files; // full path texts ("c:\Work\a.txt"), in the list's order
    QString sourcePivot;
    QString backupPivot;
    QString extension; // ".bck", ".bkp" or ".bcp"; empty for none
    OverwriteChoice overwrite = OverwriteChoice::No;
    bool verify = false; // each copy read back from the backup drive before it is named
    // For a pivot on a mounted volume, that volume; none for a pivot on a drive that is
    // always there (the home folder, the system's root).
    std::optional<JobVolume> sourceVolume = std::nullopt;
    std::optional<JobVolume> backupVolume = std::nullopt;

    friend bool operator==(const SavedJob&, const SavedJob&) = default;
};

// Why a job's text holds no job: the line it was found on (from 1; 0 where it is the text
// as a whole) and what is wrong there, in plain words without a closing full stop.
struct JobError {
    int line = 0;
    QString text;

    friend bool operator==(const JobError&, const JobError&) = default;
};

// The oldest format, which every version reads: a job without volumes is written in it.
inline constexpr int PlainJobFormatVersion = 1;
// The newest format, which this program reads and writes for a job that knows the volumes
// of its pivots.
inline constexpr int JobFormatVersion = 2;

// The job a text holds, or why it holds none. The text is UTF-8 (a byte order mark before
// its first line is skipped), its lines end in LF or CR LF. Blank lines and lines whose
// first character other than a space or tab is "#" say nothing. The first line that says
// something is "tarnwick-job N", N being the format version (1 or 2); every other one is
// "key: value", the value running from the first character after the colon that is not a
// space or tab to the end of the line, as it is:
//
//     source-pivot, backup-pivot   a full path text of a folder ("c:", "c:\" or "c:\Work");
//                                  each once, both needed
//     source-volume, backup-volume the volume that pivot lies on (format 2 only); at most
//                                  once each, none if not given. Fields "name=value"
//                                  apart by blanks, in any order, each at most once:
//                                  uuid, label (one of them at least, not empty) and
//                                  folder ("\" or "\Bak", needed). A value is a word
//                                  without blanks or double quotes, or a text in double
//                                  quotes, a quote inside it doubled:
//                                  uuid=1234-ABCD label="MY STICK" folder="\Bak ""2"""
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
// that versions that know no such key still read the job), the volume of each pivot that
// has one and a line for each file, every line ending in LF. The version line says format
// 1 where the job has no volume, so that versions that read only that format read it. parseJob
// gives the same job back where the job's values are ones that parseJob takes. Values are written
// as they are, so the caller must not pass one that holds a line break, another control character
// or a lone surrogate: such a text reads back as another job, or as none.
QByteArray jobText(const SavedJob& job);

} // namespace tarnwick
