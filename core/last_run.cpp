/*
 * Builds the Schedule window's one-line account of a job's last result. lastRunText starts with
 * the run's time, then adds outcomeText, which uses refusalText for a run that never started and
 * countsText for one that did. Where the run failed, it adds the last success, or that none
 * happened. shownRunTime formats with a fixed UK English locale, so day and month names do not
 * follow the system's language.
 */
#include "last_run.h"

#include "shown_name.h"

#include <QLocale>

namespace tarnwick {

namespace {

QString countsText(const JobResult& result) {
    return QStringLiteral("%1 copied, %2 current, %3 not copied")
        .arg(result.copied)
        .arg(result.current)
        .arg(result.notCopied);
}

// Why a run could not start, in a few words.
QString refusalText(const JobResult& result) {
    switch (result.end) {
    case RunEnd::VolumeMissing:
        return QStringLiteral("%1 is not plugged in").arg(ShownName(result.volumeLabel));
    case RunEnd::JobMissing:
        return QStringLiteral("the job's file is gone");
    default:
        // JobUnreadable and StartFailed show their kept cause; an empty cause leaves outcomeText
        // saying only "could not start".
        return result.firstCause;
    }
}

// What the run did, after the dash.
QString outcomeText(const JobResult& result) {
    if (!result.started()) {
        const QString why = refusalText(result);
        return why.isEmpty() ? QStringLiteral("could not start")
                             : QStringLiteral("could not start: ") + why;
    }
    QString text = countsText(result);
    // Stopped runs still show their counts, behind a "stopped: " prefix.
    if (result.end == RunEnd::Stopped)
        text.prepend(QStringLiteral("stopped: "));
    // A cause is added for SomeNotCopied and Stopped only; a Done run shows bare counts.
    if (!result.succeeded() && !result.firstCause.isEmpty())
        text += QStringLiteral(": ") + result.firstCause;
    return text;
}

} // namespace

QString shownRunTime(const QDateTime& time, const QTimeZone& zone) {
    return QLocale(QLocale::English, QLocale::UnitedKingdom)
        .toString(time.toTimeZone(zone), QStringLiteral("dddd d MMMM yyyy HH:mm"));
}

QString lastRunText(const std::optional<JobResult>& result, const QTimeZone& zone) {
    if (!result)
        return QStringLiteral("Last run: none yet");
    QString text = QStringLiteral("Last run: %1 \u2014 %2")
                       .arg(shownRunTime(result->ended, zone), outcomeText(*result));
    // A Done run says nothing of the last success, because this run is that success.
    if (!result->succeeded())
        text += result->lastSuccess
                    ? QStringLiteral("; last success: ") + shownRunTime(*result->lastSuccess, zone)
                    : QStringLiteral("; no run has succeeded yet");
    return text;
}

} // namespace tarnwick
