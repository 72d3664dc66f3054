#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

// How far a backup run is, as the status bar shows it.
struct RunFigures {
    qsizetype entries = 0;
    qsizetype done = 0;
    qint64 totalBytes = -1; // -1: not counted
    qint64 bytesDone = 0;
    QString currentFile;                  // the file being copied, as a path text
    std::optional<double> bytesPerSecond; // once the rate is steady
    bool writingToDrive = false;
    bool stopped = false; // the run ended at the user's Stop

    // The status bar's text: files, bytes, rate and time left where known, and the file.
    QString text() const;
};

} // namespace tarnwick
