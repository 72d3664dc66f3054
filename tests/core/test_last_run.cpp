/*
 * Checks two outputs built from a job's kept run result: the one-line "Last run" text from
 * lastRunText, and the reminder that JobReminder gathers of scheduled jobs whose last success is
 * too old. Every case is judged against a fixed Now and a fixed one-hour zone, so the dates and
 * ages in the expected words do not depend on the machine's clock or zone. The helpers build
 * JobResult values from ISO times: endedAs leaves lastSuccess unset, which the code under test
 * reads as never having succeeded, while succeededAt sets it to the end time.
 */
#include "core/job_reminder.h"
#include "core/last_run.h"

#include <QTest>

using namespace tarnwick;

namespace {

QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// An hour ahead of UTC, as Central Europe in winter.
const QTimeZone Berlin(3600);
// The moment every reminder is judged from: 6 days and 11 hours after endedAs's default end of
// Monday 14 December 01:00 UTC.
const QDateTime Now = utc("2026-12-20T12:00:00Z");

// The default end of 01:00 UTC is 02:00 in the one-hour zone, which is why most expected texts
// read "Monday 14 December 2026 02:00".
JobResult endedAs(RunEnd end, const char* ended = "2026-12-14T01:00:00Z") {
    JobResult result;
    result.ended = utc(ended);
    result.end = end;
    return result;
}

// The run counts as succeeded at the very moment it ended.
JobResult succeededAt(const char* when) {
    JobResult result = endedAs(RunEnd::Done, when);
    result.lastSuccess = result.ended;
    return result;
}

} // namespace

// addColumn and QFETCH need these types registered with the meta-type system before a data row can
// hold them.
Q_DECLARE_METATYPE(std::optional<tarnwick::JobResult>)
Q_DECLARE_METATYPE(tarnwick::WatchedJob)

// The words a person reads of a job's last run, and which scheduled jobs the window reminds
// of at start.
class TestLastRun : public QObject {
    Q_OBJECT

private slots:
    void lastRunWords_data() {
        QTest::addColumn<std::optional<JobResult>>("result");
        QTest::addColumn<QString>("text");
        // With no result kept, the text has a fixed wording and no time.
        QTest::newRow("none kept") << std::optional<JobResult>() << "Last run: none yet";

        JobResult done = endedAs(RunEnd::Done);
        done.copied = 12;
        done.current = 30;
        done.lastSuccess = done.ended;
        // The success equals the end, and the expected text carries no last-success part.
        QTest::newRow("done, shown in the person's zone")
            << std::optional(done)
            << "Last run: Monday 14 December 2026 02:00 \u2014 12 copied, 30 current, 0 not copied";

        JobResult late = endedAs(RunEnd::Done, "2026-12-13T23:30:00Z");
        late.lastSuccess = late.ended;
        // 23:30 UTC on Sunday plus one hour crosses midnight, so the shown date is Monday 14
        // December at 00:30; counts left unset read as 0.
        QTest::newRow("the next day in the person's zone")
            << std::optional(late)
            << "Last run: Monday 14 December 2026 00:30 \u2014 0 copied, 0 current, 0 not copied";

        JobResult some = endedAs(RunEnd::SomeNotCopied);
        some.copied = 12;
        some.current = 30;
        some.notCopied = 2;
        some.firstCause = QStringLiteral("the file may not be read");
        some.lastSuccess = utc("2026-12-13T01:00:00Z");
        // When some files were not copied, the first cause follows the not-copied count after a
        // colon, and the earlier success is shown in the same zone (01:00 UTC becomes 02:00).
        QTest::newRow("some not copied, a success before")
            << std::optional(some)
            << "Last run: Monday 14 December 2026 02:00 \u2014 12 copied, 30 current, 2 not "
               "copied: the file may not be read; last success: Sunday 13 December 2026 02:00";

        JobResult stopped = endedAs(RunEnd::Stopped);
        stopped.copied = 3;
        stopped.notCopied = 5;
        stopped.firstCause = QStringLiteral("the run was stopped before it");
        // A stopped run puts "stopped:" before the counts; with lastSuccess unset, the text ends
        // "no run has succeeded yet".
        QTest::newRow("stopped, never a success")
            << std::optional(stopped)
            << "Last run: Monday 14 December 2026 02:00 \u2014 stopped: 3 copied, 0 current, 5 "
               "not copied: the run was stopped before it; no run has succeeded yet";

        JobResult volume = endedAs(RunEnd::VolumeMissing);
        volume.volumeLabel = QStringLiteral("STICK");
        volume.firstCause = QStringLiteral("the backup volume STICK is not there");
        volume.lastSuccess = utc("2026-12-01T01:00:00Z");
        // A missing volume replaces the counts with the label in "could not start: … is not
        // plugged in"; the firstCause set here does not appear.
        QTest::newRow("the stick not plugged in")
            << std::optional(volume)
            << "Last run: Monday 14 December 2026 02:00 \u2014 could not start: STICK is not "
               "plugged in; last success: Tuesday 1 December 2026 02:00";

        JobResult oddLabel = endedAs(RunEnd::VolumeMissing);
        oddLabel.volumeLabel = QStringLiteral("A\nB");
        // The line feed in the label is expected as %0A, so the whole text stays on one line.
        QTest::newRow("a label with a line feed, shown on one line")
            << std::optional(oddLabel)
            << "Last run: Monday 14 December 2026 02:00 \u2014 could not start: A%0AB is not "
               "plugged in; no run has succeeded yet";

        // JobMissing needs no cause: its words are fixed.
        QTest::newRow("the job's file gone")
            << std::optional(endedAs(RunEnd::JobMissing))
            << "Last run: Monday 14 December 2026 02:00 \u2014 could not start: the job's file "
               "is gone; no run has succeeded yet";

        JobResult unreadable = endedAs(RunEnd::JobUnreadable);
        unreadable.firstCause = QStringLiteral("line 3: the backup pivot is missing");
        // For an unreadable job file, the kept cause itself follows "could not start:".
        QTest::newRow("the job's file unreadable")
            << std::optional(unreadable)
            << "Last run: Monday 14 December 2026 02:00 \u2014 could not start: line 3: the "
               "backup pivot is missing; no run has succeeded yet";

        // StartFailed with no cause kept gives "could not start" with nothing after it.
        QTest::newRow("could not start, no cause kept")
            << std::optional(endedAs(RunEnd::StartFailed))
            << "Last run: Monday 14 December 2026 02:00 \u2014 could not start; no run has "
               "succeeded yet";
    }
    void lastRunWords() {
        QFETCH(std::optional<JobResult>, result);
        QFETCH(QString, text);
        // Formats in the fixed zone, not the machine's.
        QCOMPARE(lastRunText(result, Berlin), text);
    }

    // Due where a timer is enabled, a result is kept and the last success is more than twice
    // the period ago.
    void remindsOfJobsDue_data() {
        // Rows hold the whole WatchedJob (name, optional period, optional result), so the check
        // can compare the due list with the very job taken.
        QTest::addColumn<WatchedJob>("job");
        QTest::addColumn<bool>("due");
        const auto daily = std::optional(SchedulePeriod::Daily);
        const auto weekly = std::optional(SchedulePeriod::Weekly);
        // Three days and one hour before Now is more than 48 hours, twice a daily period, so the
        // job is due.
        QTest::newRow("daily, 3 days")
            << WatchedJob{"A", daily, succeededAt("2026-12-17T11:00:00Z")} << true;
        QTest::newRow("daily, 1 day")
            << WatchedJob{"A", daily, succeededAt("2026-12-19T12:00:00Z")} << false;
        // Exactly 48 hours is not due; one more second (next row) is, so the limit is strictly
        // more than twice the period.
        QTest::newRow("daily, exactly 2 days")
            << WatchedJob{"A", daily, succeededAt("2026-12-18T12:00:00Z")} << false;
        QTest::newRow("daily, 2 days and a second")
            << WatchedJob{"A", daily, succeededAt("2026-12-18T11:59:59Z")} << true;
        // Weekly doubles to 14 days: 10 days is within it, and 15 days is beyond it.
        QTest::newRow("weekly, 10 days")
            << WatchedJob{"A", weekly, succeededAt("2026-12-10T12:00:00Z")} << false;
        QTest::newRow("weekly, 15 days")
            << WatchedJob{"A", weekly, succeededAt("2026-12-05T12:00:00Z")} << true;
        // Without a period nothing is due, however old the success.
        QTest::newRow("no timer enabled")
            << WatchedJob{"A", std::nullopt, succeededAt("2026-01-01T00:00:00Z")} << false;
        // With no kept result the job is not due, while a kept result with no success at all (next
        // row) is due at once.
        QTest::newRow("no result kept") << WatchedJob{"A", daily, std::nullopt} << false;
        QTest::newRow("kept, never a success")
            << WatchedJob{"A", weekly, endedAs(RunEnd::VolumeMissing)} << true;
    }
    void remindsOfJobsDue() {
        QFETCH(WatchedJob, job);
        QFETCH(bool, due);
        // A fresh reminder for each row, so due() can hold at most this one job.
        JobReminder reminder(Now, Berlin);
        reminder.take(job);
        QCOMPARE(reminder.due(), due ? QList<WatchedJob>{job} : QList<WatchedJob>());
        // text() has a value exactly when the job is due.
        QCOMPARE(reminder.text().has_value(), due);
    }

    // The words name each job due, when it last succeeded and what to do; not a job that is
    // not due.
    void reminderWords() {
        // The expected text lists the due jobs in the order they were taken, and Fresh is skipped.
        JobReminder reminder(Now, Berlin);
        // From 14 December 01:00 UTC to Now is 6 days and 11 hours, shown as "6 days ago", with
        // the success time itself in the zone as 02:00.
        reminder.take({"Work", SchedulePeriod::Daily, succeededAt("2026-12-14T01:00:00Z")});
        // Succeeded 11 hours before Now, so this job is not due and is absent from the text.
        reminder.take({"Fresh", SchedulePeriod::Daily, succeededAt("2026-12-20T01:00:00Z")});
        // Never succeeded, and its last run lacked the volume, so its line ends by naming the
        // label to plug in.
        JobResult stick = endedAs(RunEnd::VolumeMissing);
        stick.volumeLabel = QStringLiteral("STICK");
        reminder.take({"Photos", SchedulePeriod::Weekly, stick});
        const std::optional<QString> text = reminder.text();
        QVERIFY(text);
        QCOMPARE(*text, QStringLiteral(
                            "Scheduled backups have not succeeded for more than twice their "
                            "period:\n\n"
                            "Work (daily): last succeeded on Monday 14 December 2026 02:00, 6 "
                            "days ago\n"
                            "Photos (weekly): no run has succeeded yet; plug in STICK\n\n"
                            "Plug in the backup drive, or open the job (File, Open Job\u2026) and "
                            "start it; Schedule Job\u2026 shows how its last run ended."));
    }
};

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLastRun)
#include "test_last_run.moc"
