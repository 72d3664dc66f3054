#pragma once

#include "core/backup_state.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarnwick {

// What the command line of tarnwick-batch asks for, before any path is looked up.
struct BatchOptions {
    QString sourcePivot;
    QString backupPivot;
    QString extension = QStringLiteral(".bck"); // empty for "none"
    OverwriteChoice overwrite = OverwriteChoice::No;
    bool progress = false; // shown on standard error where it is a terminal
    QStringList listFiles; // "-" is standard input
    QStringList files;
    bool help = false;
};

extern const QString BatchUsage;

// The options, or no options and a message in *error.
std::optional<BatchOptions> parseBatchArguments(const QStringList& arguments, QString* error);

} // namespace tarnwick
