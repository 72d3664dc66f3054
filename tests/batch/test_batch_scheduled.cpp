#include "core/job_result.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/private_session_bus.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace tarnwick;

namespace {

// When a result is kept: the time, as the result file writes it.
QString resultTime(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

QDateTime daysAgo(double days) {
    return QDateTime::currentDateTimeUtc().addSecs(-qint64(days * 24 * 60 * 60));
}

} // namespace

// tarnwick-batch started as a schedule starts it (--scheduled), over a private session bus
// with a mock notification service: what it keeps as the job's last result and what it
// tells the desktop.
class TestBatchScheduled : public QObject {
    Q_OBJECT

    std::optional<BatchFixture> m_fixture;
    std::optional<PrivateSessionBus> m_bus;

    BatchFixture& fixture() { return *m_fixture; }
    QString jobPath() const {
        return m_fixture->path(QStringLiteral("config/tarnwick/jobs/Work.job"));
    }
    QString resultPath() const {
        return m_fixture->path(QStringLiteral("state/tarnwick/Work.result"));
    }

    // The job Work: c:\Work to d:\Bak, overwriting, for the files named; with a volume line,
    // the backup pivot is known by the volume it was on.
    void writeJob(const QStringList& names, const QString& overwrite = QStringLiteral("yes"),
                  const QByteArray& backupVolume = {}) {
        QByteArray text = (backupVolume.isEmpty() ? "tarnwick-job 1\n" : "tarnwick-job 2\n") +
                          QByteArray("source-pivot: c:\\Work\nbackup-pivot: d:\\Bak\n"
                                     "overwrite: ") +
                          overwrite.toUtf8() + "\n";
        if (!backupVolume.isEmpty())
            text += "backup-volume: " + backupVolume + '\n';
        for (const QString& name : names)
            text += "file: c:\\Work\\" + name.toUtf8() + '\n';
        fixture().writeFile(QStringLiteral("config/tarnwick/jobs/Work.job"), text);
    }

    // A result kept before the run, whose last success was at lastSuccess (none: never).
    void writeResultBefore(const std::optional<QDateTime>& lastSuccess) {
        QByteArray text = "tarnwick-result 1\nended: " + resultTime(daysAgo(1)).toUtf8() +
                          "\nend: some-not-copied\nnot-copied: 1\n";
        if (lastSuccess)
            text += "last-success: " + resultTime(*lastSuccess).toUtf8() + '\n';
        fixture().writeFile(QStringLiteral("state/tarnwick/Work.result"), text);
    }

    std::optional<JobResult> keptResult() const {
        QFile file(resultPath());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        std::variant<JobResult, JobResultError> result = parseJobResult(file.readAll());
        if (auto* error = std::get_if<JobResultError>(&result)) {
            qWarning() << "result:" << error->line << error->text;
            return std::nullopt;
        }
        return std::get<JobResult>(result);
    }

    BatchResult runScheduled(const QStringList& more = {}, const QString& period = "daily") {
        return fixture().runWith(QStringList{"--job", jobPath(), "--scheduled", period} + more);
    }

    // The backup drive d: where a stick would be mounted, but with no stick there.
    void unplugBackupVolume() {
        fixture().settings.insert(QStringLiteral("TARNWICK_DRIVES"),
                                  QStringLiteral("c=%1;d=%2")
                                      .arg(fixture().path(QStringLiteral("c")),
                                           fixture().path(QStringLiteral("media/STICK"))));
    }

    void startNotificationService() {
        const QString fault = m_bus->startNotificationService();
        if (!fault.isEmpty())
            QFAIL(qPrintable(fault));
    }

private slots:
    void initTestCase() {
        const QString missing = PrivateSessionBus::missingTools();
        if (!missing.isEmpty())
            QSKIP(qPrintable(QStringLiteral("needs ") + missing));
    }

    void init() {
        m_fixture.emplace();
        QVERIFY(fixture().isValid());
        m_bus.emplace();
        const QString fault = m_bus->start();
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        fixture().settings.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        fixture().settings.insert(QStringLiteral("XDG_STATE_HOME"), fixture().path("state"));
        fixture().settings.insert(QStringLiteral("XDG_CONFIG_HOME"), fixture().path("config"));
        fixture().writeFile(QStringLiteral("c/Work/a.txt"), "A");
    }

    void cleanup() {
        m_bus.reset(); // ends the bus and its services
        m_fixture.reset();
    }

    // Each way a scheduled run fails tells the person once, in words that say what to do,
    // and keeps the result, with the last success carried over.
    void failedRunTellsOnce_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("copied");
        QTest::addColumn<int>("notCopied");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("body");

        QTest::newRow("backup volume missing") << "volume" << 1 << "volume-missing" << 0 << 2
                                               << "Work was not backed up: STICK is not plugged in"
                                               << "Plug in STICK to back up Work.";
        QTest::newRow("backup volume missing, known by its file system")
            << "volume uuid" << 1 << "volume-missing" << 0 << 0
            << "Work was not backed up: STICK is not plugged in"
            << "Plug in STICK to back up Work.";
        QTest::newRow("a file missing")
            << "missing file" << 1 << "some-not-copied" << 1 << 1 << "Work: 1 file not backed up"
            << "1 file of Work was not copied; the first: it was not found. Open the job Work "
               "in Tarnwick to see which and copy them.";
        QTest::newRow("a file unreadable")
            << "unreadable file" << 1 << "some-not-copied" << 1 << 1 << "Work: 1 file not backed up"
            << "1 file of Work was not copied; the first: the file may not be read. Open the "
               "job Work in Tarnwick to see which and copy them.";
        QTest::newRow("job file gone")
            << "job gone" << 2 << "job-missing" << 0 << 0
            << "Work cannot be backed up: its job file is gone"
            << "The file of the job Work is gone. Turn off its schedule, or save the job again "
               "in Tarnwick as Work.";
    }
    void failedRunTellsOnce() {
        QFETCH(QString, failure);
        QFETCH(int, exitCode);
        QFETCH(QString, end);
        QFETCH(int, copied);
        QFETCH(int, notCopied);
        QFETCH(QString, summary);
        QFETCH(QString, body);

        startNotificationService();
        // No file system of this machine has this UUID.
        writeJob({"a.txt", "b.txt"}, QStringLiteral("yes"),
                 failure == u"volume uuid" ? "uuid=00000000-dead-beef-0000-000000000000 "
                                             "label=STICK folder=\\Bak"
                                           : QByteArray());
        fixture().writeFile(QStringLiteral("c/Work/b.txt"), "B");
        const QDateTime lastSuccess = daysAgo(1).addSecs(-60);
        writeResultBefore(lastSuccess);
        if (failure == u"volume") {
            unplugBackupVolume();
        } else if (failure == u"volume uuid") {
            // d: is there, as another stick would be at its letter: the job writes nothing.
            QVERIFY(QDir().mkpath(fixture().path(QStringLiteral("d/Bak"))));
        } else if (failure == u"missing file") {
            QVERIFY(QFile::remove(fixture().path("c/Work/b.txt")));
        } else if (failure == u"unreadable file") {
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            QVERIFY(QFile::setPermissions(fixture().path("c/Work/b.txt"), {}));
        } else {
            QVERIFY(QFile::remove(jobPath()));
        }

        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const BatchResult run = runScheduled();
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, exitCode);
        if (failure == u"volume uuid")
            QVERIFY(QDir(fixture().path(QStringLiteral("d/Bak"))).isEmpty());

        const QList<LoggedNotification> told = m_bus->notifications();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().appName, QStringLiteral("Tarnwick"));
        QCOMPARE(told.first().icon, QStringLiteral("tarnwick"));
        QCOMPARE(told.first().summary, summary);
        QCOMPARE(told.first().body, body);

        const std::optional<JobResult> result = keptResult();
        QVERIFY(result);
        QCOMPARE(runEndWord(result->end), end);
        QCOMPARE(result->copied, copied);
        QCOMPARE(result->notCopied, notCopied);
        QVERIFY(!result->firstCause.isEmpty());
        QVERIFY(result->ended >= before);
        QVERIFY(result->ended <= QDateTime::currentDateTimeUtc());
        QCOMPARE(resultTime(*result->lastSuccess), resultTime(lastSuccess));
    }

    // The notification says when the job went unbacked for more than twice its period.
    void reminderSaysHowLongAgo_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<double>("lastSuccessDaysAgo"); // negative: never
        QTest::addColumn<QString>("reminder");          // empty: none
        QTest::newRow("daily, a day ago") << "daily" << 1.5 << "";
        QTest::newRow("daily, 10 days ago")
            << "daily" << 10.01 << "The last backup of Work that succeeded was 10 days ago.";
        QTest::newRow("weekly, 10 days ago") << "weekly" << 10.01 << "";
        QTest::newRow("weekly, 15 days ago")
            << "weekly" << 15.01 << "The last backup of Work that succeeded was 15 days ago.";
        QTest::newRow("never") << "daily" << -1.0 << "No run of Work has succeeded yet.";
    }
    void reminderSaysHowLongAgo() {
        QFETCH(QString, period);
        QFETCH(double, lastSuccessDaysAgo);
        QFETCH(QString, reminder);

        startNotificationService();
        writeJob({"a.txt"});
        writeResultBefore(lastSuccessDaysAgo < 0 ? std::nullopt
                                                 : std::optional(daysAgo(lastSuccessDaysAgo)));
        unplugBackupVolume();
        QCOMPARE(runScheduled({}, period).exitCode, 1);

        const QList<LoggedNotification> told = m_bus->notifications();
        QCOMPARE(told.size(), 1);
        const QString plugIn = QStringLiteral("Plug in STICK to back up Work.");
        QCOMPARE(told.first().body, reminder.isEmpty() ? plugIn : plugIn + u' ' + reminder);
    }

    // A run that copies every file, or finds its backup current, tells nothing and keeps
    // its result as the last success.
    void successIsQuiet() {
        startNotificationService();
        writeJob({"a.txt"}, QStringLiteral("if-changed"));
        writeResultBefore(daysAgo(30));
        for (const auto& [copied, current] : {std::pair{1, 0}, std::pair{0, 1}}) {
            const BatchResult run = runScheduled();
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(run.err, QStringList{""});
            const std::optional<JobResult> result = keptResult();
            QVERIFY(result);
            QCOMPARE(result->end, RunEnd::Done);
            QCOMPARE(result->copied, copied);
            QCOMPARE(result->current, current);
            QCOMPARE(result->notCopied, 0);
            QCOMPARE(result->lastSuccess, std::optional(result->ended));
        }
        QCOMPARE(fixture().readFile("d/Bak/a.txt.bck"), QByteArray("A"));
        QVERIFY(m_bus->notifications().isEmpty());
    }

    // --if-older runs only where the last success is a period old or more, or never was;
    // else it ends at once, leaving the result and the backups as they were.
    void ifOlderRunsOnlyWhenDue_data() {
        QTest::addColumn<QString>("period");
        QTest::addColumn<double>("lastSuccessDaysAgo"); // negative: no result kept
        QTest::addColumn<bool>("runs");
        QTest::newRow("daily, an hour ago") << "daily" << 0.04 << false;
        QTest::newRow("daily, two days ago") << "daily" << 2.0 << true;
        QTest::newRow("weekly, two days ago") << "weekly" << 2.0 << false;
        QTest::newRow("weekly, eight days ago") << "weekly" << 8.0 << true;
        QTest::newRow("no result") << "daily" << -1.0 << true;
    }
    void ifOlderRunsOnlyWhenDue() {
        QFETCH(QString, period);
        QFETCH(double, lastSuccessDaysAgo);
        QFETCH(bool, runs);

        startNotificationService();
        writeJob({"a.txt"});
        if (lastSuccessDaysAgo >= 0)
            writeResultBefore(daysAgo(lastSuccessDaysAgo));
        const QByteArray resultBefore = fixture().readFile("state/tarnwick/Work.result");
        // A missing volume would be told of: a skipped run tells nothing.
        unplugBackupVolume();

        const BatchResult run = runScheduled({"--if-older"}, period);
        QCOMPARE(run.exitCode, runs ? 1 : 0);
        QCOMPARE(m_bus->notifications().size(), runs ? 1 : 0);
        if (runs) {
            QCOMPARE(keptResult()->end, RunEnd::VolumeMissing);
        } else {
            QCOMPARE(run.out, QStringList{""});
            QCOMPARE(run.err, QStringList{""});
            QCOMPARE(fixture().readFile("state/tarnwick/Work.result"), resultBefore);
        }
    }

    // Where no notification service answers, or none is there at all, the run still keeps
    // its result and ends, and its journal (standard error) holds what it would have told.
    void withoutANotificationTheJournalTells_data() {
        QTest::addColumn<QString>("service");
        QTest::newRow("no service") << "none";
        QTest::newRow("a service that never answers") << "silent";
        QTest::newRow("no session bus") << "no bus";
    }
    void withoutANotificationTheJournalTells() {
        QFETCH(QString, service);
        if (service == u"silent") {
            const QString fault = m_bus->startSilentNotificationService();
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        } else if (service == u"no bus") {
            fixture().settings.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                                      QStringLiteral("unix:path=") + fixture().path("no-bus"));
        }
        writeJob({"a.txt"});
        unplugBackupVolume();
        QProcess process;
        fixture().startWith(process, {"--job", jobPath(), "--scheduled", "daily"});
        // Long beyond the notification's timeout, short of QtDBus's own 25 s.
        const bool ended = process.waitForFinished(20000);
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        QVERIFY(ended);
        QCOMPARE(process.exitCode(), 1);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("Work was not backed up: STICK is not plugged in. "
                                             "Plug in STICK to back up Work.")),
                 qPrintable(err));
        QVERIFY(keptResult());
        QCOMPARE(keptResult()->end, RunEnd::VolumeMissing);
        QCOMPARE(keptResult()->volumeLabel, QStringLiteral("STICK"));
    }

    // --last-result prints the result kept, found by the job's name or its file, and its
    // status says whether that run succeeded.
    void lastResultPrintsTheKeptResult() {
        writeJob({"a.txt"});
        const BatchResult none = fixture().runWith({"--last-result", "Work"});
        QCOMPARE(none.exitCode, 1);
        QVERIFY(none.err.first().startsWith(u"tarnwick-batch: no result is kept"));

        unplugBackupVolume();
        QCOMPARE(runScheduled().exitCode, 1);
        for (const QString& job : {QStringLiteral("Work"), jobPath()}) {
            const BatchResult failed = fixture().runWith({"--last-result", job});
            QCOMPARE(failed.exitCode, 1);
            QVERIFY(failed.out.contains(QStringLiteral("end: volume-missing")));
            QVERIFY(failed.out.contains(QStringLiteral("volume: STICK")));
        }

        fixture().settings.remove(QStringLiteral("TARNWICK_DRIVES"));
        QCOMPARE(runScheduled().exitCode, 0);
        const BatchResult done = fixture().runWith({"--last-result", jobPath()});
        QCOMPARE(done.exitCode, 0);
        QVERIFY(done.out.contains(QStringLiteral("end: done")));
        QVERIFY(done.out.contains(QStringLiteral("copied: 1")));

        fixture().writeFile(QStringLiteral("state/tarnwick/Work.result"),
                            "tarnwick-result 1\nend: late\n");
        const BatchResult spoilt = fixture().runWith({"--last-result", "Work"});
        QCOMPARE(spoilt.exitCode, 2);
        QVERIFY(spoilt.err.first().endsWith(u"Work.result:2: end is no known way a run ends"));
    }
};

QTEST_GUILESS_MAIN(TestBatchScheduled)
#include "test_batch_scheduled.moc"
