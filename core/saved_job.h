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

// The job a text holds, or why it holds none.
std::variant<SavedJob, JobError> parseJob(const QByteArray& text);
// The text of a job, UTF-8; parseJob gives the same job back.
QByteArray jobText(const SavedJob& job);

} // namespace tarnwick
