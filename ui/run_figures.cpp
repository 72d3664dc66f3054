#include "run_figures.h"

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

} // namespace

QString RunFigures::text() const {
    if (writingToDrive)
        return tr("Writing to the backup drive\u2026");
    const QLocale locale;
    QString text = tr("Backup: %1 of %2 files done").arg(done).arg(entries);
    if (totalBytes >= 0) {
        text += tr(", %1 of %2")
                    .arg(locale.formattedDataSize(bytesDone), locale.formattedDataSize(totalBytes));
        if (bytesPerSecond && *bytesPerSecond > 0) {
            const qint64 left = qint64(
                std::ceil(double(std::max<qint64>(totalBytes - bytesDone, 0)) / *bytesPerSecond));
            text += tr(", %1/s, %2 left")
                        .arg(locale.formattedDataSize(qint64(*bytesPerSecond)), durationText(left));
        }
    }
    if (!currentFile.isEmpty())
        text += tr(" \u2014 %1").arg(currentFile);
    return text;
}

} // namespace tarnwick
