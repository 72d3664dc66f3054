// tarnwick-batch stopped by SIGINT or SIGTERM in the middle of a big file, which a FUSE
// source holds at an offset until the signal is in: the copies made before it are kept,
// the big one is dropped and its old backup stays, the log ends, and the files not reached
// are listed. A second signal ends the program at once. And --progress, shown only on a
// terminal.

#include "batch/batch_run_progress.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/held_source_drive.h"
#include "tests/support/sizes.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <functional>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// Generous: only a machine that broke the program or the drive should take this long.
constexpr int LongWaitMs = 120000;

const QString EndLine = QStringLiteral("END ------------------------------------");

// The files given, in this order: those before the held one are copied, those after it
// are not reached.
const QStringList Before{QStringLiteral("Before/one.txt"), QStringLiteral("Before/two.txt")};
const QString Held = QStringLiteral("Held/big.bin");
const QStringList After{QStringLiteral("After/three.txt"), QStringLiteral("four.txt")};
const qint64 HeldSize = 8 * MiB;
const QByteArray OldBackup = "the backup of big.bin from the run before";

QByteArray contentOf(const QString& name) {
    return "the bytes of " + name.toUtf8() + '\n';
}

QString pathText(const QString& name) {
    return "c:\\Work\\" + QString(name).replace(u'/', u'\\');
}

QString stopLine(int signal) {
    return QStringLiteral("tarnwick-batch: stopping on %1: the copies made so far are being "
                          "written to the backup drive; a second signal ends the program at once")
        .arg(signal == SIGINT ? "SIGINT" : "SIGTERM");
}

// One mask of /proc/<pid>/status: "SigBlk" of the main thread, or "ShdPnd", the signals
// pending for the whole process.
quint64 signalMask(qint64 pid, QByteArrayView field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field) && line.size() > field.size() && line[field.size()] == ':')
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool inMask(quint64 mask, int signal) {
    return (mask >> (signal - 1)) & 1;
}

// Waits, without handling events, until the condition holds while the process runs; false
// where it ended first or the wait ran out.
bool waitWhileRunning(QProcess& process, const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(LongWaitMs);
    while (!condition()) {
        if (process.state() != QProcess::Running || process.waitForFinished(0) ||
            deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// The files below a folder, hidden ones too, relative to it and sorted.
QStringList filesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// In the child: the stop signals with their default action, unblocked, whatever the test
// runner set.
void defaultStopSignals() {
    sigset_t stops;
    ::sigemptyset(&stops);
    ::sigaddset(&stops, SIGINT);
    ::sigaddset(&stops, SIGTERM);
    ::sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
}

} // namespace

class TestBatchStop : public QObject {
    Q_OBJECT

    // The source files and an old backup of the held file; the held drive is mounted by
    // the test, which must keep it until the program ended.
    static void writeSources(const BatchFixture& fixture) {
        for (const QString& name : Before + After)
            fixture.writeFile("c/Work/" + name, contentOf(name));
        fixture.writeFile("d/Bak/Held/big.bin.bck", OldBackup);
        QVERIFY(QDir().mkpath(fixture.path("c/Work/Held")));
    }

    static QStringList given() { return Before + QStringList{Held} + After; }

    // Sends the signal once the program waits at the hold, and lets the read go on once
    // the program has it; the signal is then pending until the program's next look.
    static void stopAtTheHold(QProcess& process, HeldSourceDrive& drive, int signal) {
        QVERIFY(drive.waitUntilHeld(LongWaitMs));
        QCOMPARE(process.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        // Pending, or taken already where the program read ahead of the hold.
        QVERIFY(waitWhileRunning(process, [&] {
            return inMask(signalMask(process.processId(), "ShdPnd"), signal) ||
                   !inMask(signalMask(process.processId(), "SigBlk"), signal);
        }));
        // The program looks for signals only so often; the read it waits in must end after
        // its next look is due, so that the look falls inside the big file.
        QThread::msleep(std::size_t((BatchRunProgress::StopLookInterval * 4).count()));
        drive.release();
    }

    static void addSignalRows() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

private slots:
    void stopsBetweenPiecesOfABigFile_data() { addSignalRows(); }
    void stopsBetweenPiecesOfABigFile() {
        QFETCH(int, signal);
        BatchFixture fixture;
        QVERIFY(fixture.isValid());
        writeSources(fixture);
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, fixture.path("c/Work/Held"), QStringLiteral("big.bin"),
                                     HeldSize, .holdFrom = 2 * MiB, .holdTimeoutSeconds = 600);
        const auto releaseOnFailure = qScopeGuard([&] { drive->release(); });

        QProcess process;
        fixture.start(process, given(), defaultStopSignals);
        QVERIFY(process.waitForStarted());
        stopAtTheHold(process, *drive, signal);
        QVERIFY(process.waitForFinished(LongWaitMs));

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // The log of the copies made, and its end.
        QStringList log;
        for (const QString& name : Before)
            log << pathText(name)
                << "------>d:\\Bak\\" + QString(name).replace(u'/', u'\\') + ".bck";
        log << EndLine << QString();
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'), log);
        // Said once, then every file not copied: the held one and those not reached.
        QStringList notCopied{stopLine(signal), QStringLiteral("Not copied:")};
        for (const QString& name : QStringList{Held} + After)
            notCopied << pathText(name);
        notCopied << QString();
        QCOMPARE(QString::fromUtf8(process.readAllStandardError()).split(u'\n'), notCopied);

        for (const QString& name : Before)
            QCOMPARE(fixture.readFile("d/Bak/" + name + ".bck"), contentOf(name));
        QCOMPARE(fixture.readFile("d/Bak/Held/big.bin.bck"), OldBackup);
        // Nothing else: no copy of a file not reached, no leftover of the dropped copy.
        const QStringList kept{"Before/one.txt.bck", "Before/two.txt.bck", "Held/big.bin.bck"};
        QCOMPARE(filesBelow(fixture.path("d/Bak")), kept);
    }

    // A restore stops alike: the files restored before the signal stay restored, the file in
    // the way of the one stopped midway is left byte for byte, those not reached are not
    // restored, and nothing else is left in the folder restored to.
    void stopsDuringARestore() {
        BatchFixture fixture;
        QVERIFY(fixture.isValid());
        for (const QString& name : Before + After)
            fixture.writeFile("d/Bak/" + name + ".bck", contentOf(name));
        const QByteArray inTheWay = "the big.bin that a restore replaces";
        fixture.writeFile("c/Restored/Held/big.bin", inTheWay);
        QVERIFY(QDir().mkpath(fixture.path("d/Bak/Held")));
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, fixture.path("d/Bak/Held"),
                                     QStringLiteral("big.bin.bck"), HeldSize, .holdFrom = 2 * MiB,
                                     .holdTimeoutSeconds = 600);
        const auto releaseOnFailure = qScopeGuard([&] { drive->release(); });
        QStringList arguments{"--restore",      "--backup-pivot", "d:\\Bak",
                              "--source-pivot", "c:\\Restored",   "--overwrite"};
        for (const QString& name : given())
            arguments << "d:\\Bak\\" + QString(name).replace(u'/', u'\\') + ".bck";

        QProcess process;
        fixture.startWith(process, arguments, defaultStopSignals);
        QVERIFY(process.waitForStarted());
        stopAtTheHold(process, *drive, SIGINT);
        QVERIFY(process.waitForFinished(LongWaitMs));

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        QStringList log{"Restore from d:\\Bak to c:\\Restored"};
        for (const QString& name : Before)
            log << "d:\\Bak\\" + QString(name).replace(u'/', u'\\') + ".bck"
                << "------>c:\\Restored\\" + QString(name).replace(u'/', u'\\');
        log << EndLine << QString();
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n'), log);
        for (const QString& name : Before)
            QCOMPARE(fixture.readFile("c/Restored/" + name), contentOf(name));
        QCOMPARE(fixture.readFile("c/Restored/Held/big.bin"), inTheWay);
        const QStringList restored{"Before/one.txt", "Before/two.txt", "Held/big.bin"};
        QCOMPARE(filesBelow(fixture.path("c/Restored")), restored);
    }

    // Once the first signal is taken, the next ends the program, also while it cannot write
    // to standard error: a pipe that is full. The next run copies everything and leaves
    // nothing of the killed one.
    void secondSignalEndsTheProgramAtOnce_data() { addSignalRows(); }
    void secondSignalEndsTheProgramAtOnce() {
        QFETCH(int, signal);
        BatchFixture fixture;
        QVERIFY(fixture.isValid());
        writeSources(fixture);
        TARNWICK_HELD_SOURCE_OR_SKIP(drive, fixture.path("c/Work/Held"), QStringLiteral("big.bin"),
                                     HeldSize, .holdFrom = 2 * MiB, .holdTimeoutSeconds = 600);
        const auto releaseOnFailure = qScopeGuard([&] { drive->release(); });

        int errors[2];
        QCOMPARE(::pipe2(errors, O_CLOEXEC), 0);
        const auto closeErrors = qScopeGuard([&] {
            ::close(errors[0]);
            ::close(errors[1]);
        });
        // Filled to the last byte, then blocking again for the program's write.
        QCOMPARE(::fcntl(errors[1], F_SETFL, O_NONBLOCK), 0);
        const QByteArray filler(4096, 'x');
        while (::write(errors[1], filler.constData(), filler.size()) > 0) {
        }
        while (::write(errors[1], filler.constData(), 1) > 0) {
        }
        QCOMPARE(errno, EAGAIN);
        QCOMPARE(::fcntl(errors[1], F_SETFL, 0), 0);

        QProcess process;
        const int errorsIn = errors[1];
        fixture.start(process, given(), [errorsIn] {
            defaultStopSignals();
            ::dup2(errorsIn, STDERR_FILENO);
        });
        QVERIFY(process.waitForStarted());
        stopAtTheHold(process, *drive, signal);
        // Taken: the signals are unblocked and the program is stuck on its line.
        QVERIFY(waitWhileRunning(
            process, [&] { return !inMask(signalMask(process.processId(), "SigBlk"), signal); }));
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(LongWaitMs));
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        QCOMPARE(process.exitCode(), signal);

        // Whatever the killed run had named is whole; the old backup is untouched.
        QCOMPARE(fixture.readFile("d/Bak/Held/big.bin.bck"), OldBackup);
        // A leftover of a copy being named is recognised by its name, and removed by the
        // next run.
        for (const QString& name : filesBelow(fixture.path("d/Bak"))) {
            if (name != u"Held/big.bin.bck" &&
                !QFileInfo(name).fileName().startsWith(u".tarnwick-copy-"))
                QCOMPARE(fixture.readFile("d/Bak/" + name), contentOf(name.chopped(4)));
        }

        const BatchResult next = fixture.run(given());
        QVERIFY(next.finished);
        QCOMPARE(next.exitCode, 0);
        QStringList copies;
        for (const QString& name : given())
            copies << name + ".bck";
        copies.sort();
        QCOMPARE(filesBelow(fixture.path("d/Bak")), copies);
        for (const QString& name : Before + After)
            QCOMPARE(fixture.readFile("d/Bak/" + name + ".bck"), contentOf(name));
        QVERIFY(fixture.readFile("d/Bak/Held/big.bin.bck") ==
                HeldSourceDrive::expectedBytes(0, HeldSize));
    }

    // --progress rewrites one line on a terminal, never wider than the terminal, and clears
    // it at the end; elsewhere it prints nothing.
    void progressOnlyOnATerminal_data() {
        QTest::addColumn<bool>("terminal");
        QTest::newRow("terminal") << true;
        QTest::newRow("pipe") << false;
    }
    void progressOnlyOnATerminal() {
        QFETCH(bool, terminal);
        BatchFixture fixture;
        QVERIFY(fixture.isValid());
        const QStringList names{"a.txt", "Some/Rather/Long/Folder/Names/b.txt", "c.txt"};
        for (const QString& name : names)
            fixture.writeFile("c/Work/" + name, contentOf(name));

        int master = -1;
        int slave = -1;
        const struct winsize size { 24, 40, 0, 0 };
        QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        const auto closeTerminal = qScopeGuard([&] {
            ::close(master);
            ::close(slave);
        });
        // Bytes as written, without "\r\n" for '\n'.
        struct termios raw;
        QCOMPARE(::tcgetattr(slave, &raw), 0);
        ::cfmakeraw(&raw);
        QCOMPARE(::tcsetattr(slave, TCSANOW, &raw), 0);

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"), fixture.drivesVariable());
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([terminal, slave] {
            if (terminal)
                ::dup2(slave, STDERR_FILENO);
        });
        QStringList runArguments{"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak",
                                 "--progress"};
        for (const QString& name : names)
            runArguments << pathText(name);
        process.start(fixture.program, runArguments);
        QVERIFY(process.waitForFinished(LongWaitMs));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).split(u'\n').last(2).first(),
                 EndLine);
        for (const QString& name : names)
            QCOMPARE(fixture.readFile("d/Bak/" + name + ".bck"), contentOf(name));

        QByteArray shown = process.readAllStandardError();
        QCOMPARE(::fcntl(master, F_SETFL, O_NONBLOCK), 0);
        char buffer[4096];
        for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, got);
        if (!terminal) {
            QCOMPARE(shown, QByteArray());
            return;
        }
        QVERIFY2(shown.startsWith("\r0 of 3 files, "), shown.constData());
        QVERIFY2(shown.endsWith("\r\x1b[K"), shown.constData());
        for (QByteArray line : shown.split('\r').mid(1)) {
            QVERIFY(line.endsWith("\x1b[K"));
            line.chop(3);
            QVERIFY2(QString::fromUtf8(line).size() < size.ws_col, line.constData());
            QVERIFY(!line.contains('\n'));
        }
    }
};

QTEST_GUILESS_MAIN(TestBatchStop)
#include "test_batch_stop.moc"
