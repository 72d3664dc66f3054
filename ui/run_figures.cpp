#include "run_figures.h"
#include "core/shown_name.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace tarnwick {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("RunFigures", text);
}

// "45 s", "3 min 20 s", "2 h 5 min": coarse enough not to flicker.
QString durationText(qint64 seconds) {
    if (seconds < 60)
        return tr("%1 s").arg(seconds);
    if (seconds < 3600)
        return tr("%1 min %2 s").arg(seconds / 60).arg(seconds % 60 / 10 * 10);
    return tr("%1 h %2 min").arg(seconds / 3600).arg(seconds % 3600 / 60);
}

// What the run is about, at its end and where no file is under way.
QString runName(RunKind kind, bool stopped) {
    switch (kind) {
    case RunKind::Restore:
        return stopped ? tr("Restore stopped") : tr("Restore");
    case RunKind::Check:
        return stopped ? tr("Check stopped") : tr("Check");
    case RunKind::Backup:
        break;
    }
    return stopped ? tr("Backup stopped") : tr("Backup");
}

} // namespace

QString RunFigures::text() const {
    const QLocale locale;
    const auto size = [&](qint64 bytes) { return locale.formattedDataSize(bytes, 1); };
    const QString files = tr("%1 of %2 files done").arg(tally.done()).arg(tally.entries());
    // Heard at once: the piece of work under way (a read, a sync) may take a while to return.
    if (stopping)
        return tr("Stopping\u2026 %1").arg(files);
    // Reading back is what the run waits for, also once it writes to the drive.
    if (tally.isVerifying())
        return tr("Verifying %1 of %2; %3")
            .arg(size(tally.verifiedBytes()), size(tally.verifyTotal()), files);
    if (tally.isWritingToDrive())
        return tr("Writing to the backup drive\u2026");
    const qint64 totalBytes = tally.totalBytes();
    const qint64 bytesDone = tally.bytesDone();
    const QString& currentFile = tally.currentFile();
    QString bytes;
    if (totalBytes >= 0) {
        bytes = tr("%1 of %2").arg(size(bytesDone), size(totalBytes));
        if (bytesPerSecond && *bytesPerSecond > 0) {
            const qint64 left = qint64(
                std::ceil(double(std::max<qint64>(totalBytes - bytesDone, 0)) / *bytesPerSecond));
            bytes += tr(", %1/s, %2 left").arg(size(qint64(*bytesPerSecond)), durationText(left));
        }
    }
    // The status bar is narrow: the file being copied and the time left come first.
    if (!currentFile.isEmpty()) {
        const QString name = ShownName(currentFile.section(u'\\', -1));
        if (kind == RunKind::Check)
            return tr("Checking %1; %2").arg(name, files);
        return bytes.isEmpty() ? tr("Copying %1; %2").arg(name, files)
                               : tr("Copying %1: %2; %3").arg(name, bytes, files);
    }
    const QString what = runName(kind, stopped);
    return bytes.isEmpty() ? tr("%1: %2").arg(what, files)
                           : tr("%1: %2, %3").arg(what, files, bytes);
}

} // namespace tarnwick
