/*
 * Tests the job result record. jobResultText writes a JobResult as "key: value" lines under a
 * "tarnwick-result 1" header. parseJobResult reads bytes back as either a JobResult or a
 * JobResultError that gives a line number and a reason. followingResult carries the last success
 * over from an earlier result. runIsDue and reminderIsDue compare that success time with a
 * SchedulePeriod. noticeOfRun turns a result into summary and body words, or into no notice for a
 * success. Every time is measured against the fixed instant Now, so the due arithmetic is
 * repeatable.
 */
#include "core/job_notice.h"
#include "core/job_result.h"

#include <QTest>

using namespace tarnwick;

namespace {

// Parses ISO 8601 text and expresses it in UTC, which matches the UTC ended time the result text
// requires (see the local time row).
QDateTime utc(const char* text) {
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// One fixed instant shared by every test, so elapsed times such as a day or two periods are exact.
const QDateTime Now = utc("2024-05-20T03:00:00Z");

// Only ended and end are set. Every other field keeps its default, so each row sets just the
// fields it tests.
JobResult resultOf(RunEnd end) {
    JobResult result;
    result.ended = Now;
    result.end = end;
    return result;
}

} // namespace

// Registering these types lets QTest columns and QFETCH carry them as row values.
Q_DECLARE_METATYPE(tarnwick::JobResult)
Q_DECLARE_METATYPE(tarnwick::SchedulePeriod)

// A job's last result as its file keeps it, and the words a scheduled run tells of it.
class TestJobResult : public QObject {
    Q_OBJECT

private slots:
    // The done row holds a current value beyond the 32-bit range. The volume label mixes non-ASCII
    // letters with a ": " inside the value. The remaining ends, with default fields, are added in
    // a loop and named by runEndWord.
    void textReadsBackAsTheResult_data() {
        QTest::addColumn<JobResult>("result");
        JobResult done = resultOf(RunEnd::Done);
        done.copied = 12;
        done.current = 30000000000;
        done.lastSuccess = Now;
        QTest::newRow("done") << done;
        JobResult some = resultOf(RunEnd::SomeNotCopied);
        some.copied = 3;
        some.notCopied = 2;
        some.firstCause = QStringLiteral("the file may not be read");
        some.lastSuccess = utc("2024-05-01T00:00:01Z");
        QTest::newRow("some not copied, success before") << some;
        JobResult volume = resultOf(RunEnd::VolumeMissing);
        volume.volumeLabel = QStringLiteral("MY STICK: ünï");
        volume.firstCause = QStringLiteral("the backup volume is not there");
        QTest::newRow("volume missing, never a success") << volume;
        for (RunEnd end :
             {RunEnd::Stopped, RunEnd::JobMissing, RunEnd::JobUnreadable, RunEnd::StartFailed})
            QTest::newRow(qPrintable(runEndWord(end))) << resultOf(end);
    }
    // Writing and then parsing must give a JobResult equal field by field to the one written, so
    // no field is lost or changed by the text form.
    void textReadsBackAsTheResult() {
        QFETCH(JobResult, result);
        const std::variant<JobResult, JobResultError> read = parseJobResult(jobResultText(result));
        QVERIFY(std::holds_alternative<JobResult>(read));
        QCOMPARE(std::get<JobResult>(read), result);
    }

    // A cause holding a line break keeps to its line, and the rest of the result reads.
    void causeKeepsToItsLine() {
        // The written text turns \n, \r and \t each into a space. This keeps the embedded "end:
        // done" from being read as its own line, so \r\t becomes the two spaces in the expected
        // cause.
        JobResult result = resultOf(RunEnd::StartFailed);
        result.firstCause = QStringLiteral("one\nend: done\r\ttwo");
        const auto read = parseJobResult(jobResultText(result));
        QVERIFY(std::holds_alternative<JobResult>(read));
        QCOMPARE(std::get<JobResult>(read).end, RunEnd::StartFailed);
        QCOMPARE(std::get<JobResult>(read).firstCause, QStringLiteral("one end: done  two"));
    }

    void badTextsSayWhereAndWhy_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("error");
        const QByteArray head = "tarnwick-result 1\nended: 2024-05-20T03:00:00Z\n";
        QTest::newRow("empty") << QByteArray() << 0 << "the text holds no result";
        QTest::newRow("another file")
            << QByteArray("tarnwick-job 1\n") << 1 << "the first line is not \"tarnwick-result 1\"";
        QTest::newRow("newer format") << QByteArray("# c\n\ntarnwick-result 2\n") << 3
                                      << "result format 2 is newer than this program reads";
        QTest::newRow("no end") << head << 0 << "end is not given";
        QTest::newRow("no ended") << QByteArray("tarnwick-result 1\nend: done\n") << 0
                                  << "ended is not given";
        QTest::newRow("unknown end") << head + "end: finished\n"
                                     << 3 << "end is no known way a run ends";
        QTest::newRow("local time") << QByteArray("tarnwick-result 1\nended: 2024-05-20T03:00:00\n")
                                    << 2 << "ended is no UTC time such as 2024-05-01T03:00:00Z";
        QTest::newRow("negative count") << head + "end: done\ncopied: -1\n"
                                        << 4 << "copied is no count of files";
        QTest::newRow("twice") << head + "end: done\r\nend: done\n" << 4 << "end is given twice";
        QTest::newRow("no colon") << head + "end done\n" << 3 << "the line is not \"key: value\"";
        QTest::newRow("volume without its label") << head + "end: volume-missing\n"
                                                  << 0 << "volume is not given for volume-missing";
        QTest::newRow("not UTF-8") << head + "first-cause: \xff\n" << 0 << "the text is not UTF-8";
    }
    void badTextsSayWhereAndWhy() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, error);
        const auto read = parseJobResult(text);
        QVERIFY(std::holds_alternative<JobResultError>(read));
        QCOMPARE(std::get<JobResultError>(read), (JobResultError{line, error}));
    }

    // A newer program's keys are passed over.
    void unknownKeysArePassedOver() {
        // "duration" is no key of format 1, yet parsing succeeds and the known keys still read.
        const auto read = parseJobResult("tarnwick-result 1\nended: 2024-05-20T03:00:00Z\n"
                                         "end: done\nduration: 12 s\n");
        QVERIFY(std::holds_alternative<JobResult>(read));
        QCOMPARE(std::get<JobResult>(read).ended, Now);
    }

    // A Done end takes its own ended time (Now) as its last success. Any other end keeps the
    // earlier result's last success. With no earlier result and a failing end there is none,
    // compared here as an invalid QDateTime through value_or.
    void lastSuccessIsCarriedOver_data() {
        QTest::addColumn<RunEnd>("end");
        QTest::addColumn<bool>("resultBefore");
        QTest::addColumn<QDateTime>("lastSuccess"); // invalid: none
        const QDateTime before = utc("2024-05-01T00:00:00Z");
        QTest::newRow("done") << RunEnd::Done << true << Now;
        QTest::newRow("failed after a success") << RunEnd::SomeNotCopied << true << before;
        QTest::newRow("could not start") << RunEnd::VolumeMissing << true << before;
        QTest::newRow("stopped, first run") << RunEnd::Stopped << false << QDateTime();
    }
    void lastSuccessIsCarriedOver() {
        QFETCH(RunEnd, end);
        QFETCH(bool, resultBefore);
        QFETCH(QDateTime, lastSuccess);
        JobResult earlier = resultOf(RunEnd::Done);
        earlier.ended = utc("2024-05-01T00:00:00Z");
        earlier.lastSuccess = earlier.ended;
        const JobResult result =
            followingResult(resultOf(end), resultBefore ? std::optional(earlier) : std::nullopt);
        QCOMPARE(result.lastSuccess.value_or(QDateTime()), lastSuccess);
    }

    // A run is due once a full period has passed since the last success: a day less one second is
    // not due, while a day is. A reminder needs more than two periods: two days exactly gives
    // none, one second more gives one, and weekly 15 days passes 14. With no success at all, both
    // are due.
    void dueAndReminder_data() {
        QTest::addColumn<SchedulePeriod>("period");
        QTest::addColumn<qint64>("secondsAgo"); // of the last success; negative: none
        QTest::addColumn<bool>("due");
        QTest::addColumn<bool>("reminder");
        // 86400 seconds.
        constexpr qint64 Day = 24 * 60 * 60;
        QTest::newRow("daily, just now") << SchedulePeriod::Daily << qint64(0) << false << false;
        QTest::newRow("daily, a second short of a day")
            << SchedulePeriod::Daily << Day - 1 << false << false;
        QTest::newRow("daily, a day") << SchedulePeriod::Daily << Day << true << false;
        QTest::newRow("daily, two days") << SchedulePeriod::Daily << 2 * Day << true << false;
        QTest::newRow("daily, past two days")
            << SchedulePeriod::Daily << 2 * Day + 1 << true << true;
        QTest::newRow("weekly, six days") << SchedulePeriod::Weekly << 6 * Day << false << false;
        QTest::newRow("weekly, eight days") << SchedulePeriod::Weekly << 8 * Day << true << false;
        QTest::newRow("weekly, fifteen days") << SchedulePeriod::Weekly << 15 * Day << true << true;
        QTest::newRow("never") << SchedulePeriod::Weekly << qint64(-1) << true << true;
    }
    void dueAndReminder() {
        QFETCH(SchedulePeriod, period);
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, due);
        QFETCH(bool, reminder);
        JobResult last = resultOf(RunEnd::SomeNotCopied);
        if (secondsAgo >= 0)
            last.lastSuccess = Now.addSecs(-secondsAgo);
        QCOMPARE(runIsDue(last, period, Now), due);
        QCOMPARE(reminderIsDue(last, period, Now), reminder);
    }

    // Without any earlier result, runIsDue reports a run as due.
    void noneIsDueWithoutAResult() { QVERIFY(runIsDue(std::nullopt, SchedulePeriod::Daily, Now)); }

    // The words of each end: the summary names the job and what happened, the body what
    // to do; a success is quiet.
    void noticeSaysWhatToDo_data() {
        // Each end has its own wording, filled with the job name "Work" and, where given, the
        // volume label, cause and count of files not copied. The reminder row's last success lies
        // 3 days and 5 seconds before Now, more than two daily periods, so the body adds "3 days
        // ago". A result with no success adds a different closing sentence instead.
        QTest::addColumn<JobResult>("result");
        QTest::addColumn<QString>("summary"); // empty: no notice
        QTest::addColumn<QString>("body");
        const QDateTime recent = Now.addDays(-1);

        JobResult done = resultOf(RunEnd::Done);
        done.lastSuccess = Now;
        QTest::newRow("done") << done << ""
                              << "";

        JobResult volume = resultOf(RunEnd::VolumeMissing);
        volume.volumeLabel = QStringLiteral("STICK");
        volume.lastSuccess = recent;
        QTest::newRow("volume missing")
            << volume << "Work was not backed up: STICK is not plugged in"
            << "Plug in STICK to back up Work.";

        JobResult some = resultOf(RunEnd::SomeNotCopied);
        some.notCopied = 3;
        some.firstCause = QStringLiteral("the file may not be read");
        some.lastSuccess = recent;
        QTest::newRow("some not copied")
            << some << "Work: 3 files not backed up"
            << "3 files of Work were not copied; the first: the file may not be read. Open the "
               "job Work in Tarnwick to see which and copy them.";

        JobResult stopped = resultOf(RunEnd::Stopped);
        stopped.notCopied = 1;
        stopped.lastSuccess = recent;
        QTest::newRow("stopped") << stopped << "Work: the backup was stopped"
                                 << "1 file was not copied. Open the job Work in Tarnwick to "
                                    "copy them, or wait for its next run.";

        JobResult gone = resultOf(RunEnd::JobMissing);
        gone.lastSuccess = recent;
        QTest::newRow("job missing") << gone << "Work cannot be backed up: its job file is gone"
                                     << "The file of the job Work is gone. Turn off its schedule, "
                                        "or save the job again in Tarnwick as Work.";

        JobResult unreadable = resultOf(RunEnd::JobUnreadable);
        unreadable.firstCause = QStringLiteral("its job file Work.job, line 3: overwrite is wrong");
        unreadable.lastSuccess = recent;
        QTest::newRow("job unreadable")
            << unreadable << "Work cannot be backed up: its job file cannot be read"
            << "Its job file Work.job, line 3: overwrite is wrong. Open the job Work in Tarnwick "
               "and save it again, or turn off its schedule.";

        JobResult start = resultOf(RunEnd::StartFailed);
        start.firstCause = QStringLiteral("/x lies on no drive.");
        start.lastSuccess = recent;
        QTest::newRow("could not start")
            << start << "Work could not be backed up"
            << "/x lies on no drive. Open the job Work in Tarnwick to set it right.";

        JobResult late = volume;
        late.lastSuccess = Now.addSecs(-(3 * 24 * 60 * 60 + 5));
        QTest::newRow("reminder") << late << "Work was not backed up: STICK is not plugged in"
                                  << "Plug in STICK to back up Work. The last backup of Work that "
                                     "succeeded was 3 days ago.";
        JobResult never = volume;
        never.lastSuccess.reset();
        QTest::newRow("never a success")
            << never << "Work was not backed up: STICK is not plugged in"
            << "Plug in STICK to back up Work. No run of Work has succeeded yet.";
    }
    void noticeSaysWhatToDo() {
        QFETCH(JobResult, result);
        QFETCH(QString, summary);
        QFETCH(QString, body);
        // The period and Now are the same for every row, so only the result decides the words and
        // whether a notice appears.
        const std::optional<JobNotice> notice =
            noticeOfRun(QStringLiteral("Work"), result, SchedulePeriod::Daily, Now);
        if (summary.isEmpty()) {
            QVERIFY(!notice);
            return;
        }
        QVERIFY(notice);
        QCOMPARE(notice->summary, summary);
        QCOMPARE(notice->body, body);
    }

    // A name that would break the text is shown escaped, as every name is.
    void namesAreShownEscaped() {
        // In both the label and the job name, a newline becomes %0A and a tab %09. The "%1" in the
        // name is shown unchanged rather than being taken as a placeholder.
        JobResult volume = resultOf(RunEnd::VolumeMissing);
        volume.volumeLabel = QStringLiteral("ST\nICK");
        volume.lastSuccess = Now;
        const std::optional<JobNotice> notice =
            noticeOfRun(QStringLiteral("W%1\tork"), volume, SchedulePeriod::Daily, Now);
        QVERIFY(notice);
        QCOMPARE(notice->body, QStringLiteral("Plug in ST%0AICK to back up W%1%09ork."));
    }
};

QTEST_GUILESS_MAIN(TestJobResult)
#include "test_job_result.moc"
