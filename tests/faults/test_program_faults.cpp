// Faults that hit the whole program, run as tarnwick-batch in a child process: killed in
// the middle of replacing a backup, run by a user without the rights it needs, stopped by
// the file size limit of its shell.

#include "files/copy/write_copy.h"
#include "tests/support/batch_fixture.h"
#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/plain_user.h"
#include "tests/support/sizes.h"
#include "tests/support/stick_file_system.h"
#include "tests/support/tree_snapshot.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::StickFormat)

namespace {

const QString CopyFailedLine = QStringLiteral("Error copying files, files not copied.");
const QString DestinationLine =
    QStringLiteral("File Destination Directory writing/creating is unsuccessful.");

// A fanotify group that holds every read of one file until it is closed: a copy that reads
// the file waits in the middle, where a test can kill it.
class ReadGate {
public:
    ~ReadGate() { close(); }

    // False, with the reason, when the kernel offers no permission events here.
    bool hold(const QString& file, QByteArray* reason) {
        m_fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
        if (m_fd < 0 || ::fanotify_mark(m_fd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD,
                                        host(file).constData()) != 0) {
            *reason =
                "fanotify permission events are not available: " + QByteArray(std::strerror(errno));
            return false;
        }
        return true;
    }

    // Waits until a reader is held; false if none came within the bound.
    bool waitForReader(int milliseconds) {
        pollfd wanted{m_fd, POLLIN, 0};
        if (::poll(&wanted, 1, milliseconds) != 1)
            return false;
        fanotify_event_metadata event;
        if (::read(m_fd, &event, sizeof event) < ssize_t(sizeof event))
            return false;
        m_eventFd = event.fd;
        return true;
    }

    // Lets every held reader go on.
    void close() {
        if (m_eventFd >= 0)
            ::close(std::exchange(m_eventFd, -1));
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
    }

private:
    int m_fd = -1;
    int m_eventFd = -1;
};

// Starts the program on names of c:\Work, holds it while it reads the file (a path in the
// fixture), runs whileHeld and kills it there. Leaves a reason where the kernel here cannot
// hold a reader.
void killWhileReading(BatchFixture& f, const QStringList& names, const QString& file,
                      QByteArray* cannotHold, const std::function<void()>& whileHeld = {}) {
    ReadGate gate;
    if (!gate.hold(f.path(file), cannotHold))
        return;
    QProcess process;
    f.start(process, names);
    QVERIFY(process.waitForStarted());
    const auto stop = qScopeGuard([&] {
        process.kill();
        gate.close();
        process.waitForFinished();
    });
    QVERIFY2(gate.waitForReader(60000), "the copy never read its source");
    if (whileHeld)
        whileHeld();
    process.kill();
    gate.close();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
}

} // namespace

class TestProgramFaults : public QObject {
    Q_OBJECT

private slots:
    // The program is killed while it copies a large file, as a new backup or over an old
    // one. The copy has no name until it is complete, so nothing is left of it: the old
    // backup is intact and no temporary file stands anywhere. A leftover temporary file
    // (from a program killed at the very moment of renaming) is removed by the next copy
    // into its folder; leftovers elsewhere stay.
    void killedWhileCopying_data() {
        QTest::addColumn<bool>("oldBackup");
        QTest::addColumn<QString>("nextRunCopies");
        QTest::addRow("new backup") << false << "big.bin";
        QTest::addRow("replacing, next run copies the same file") << true << "big.bin";
        QTest::addRow("replacing, next run copies another file there") << true << "small.txt";
    }
    void killedWhileCopying() {
        QFETCH(bool, oldBackup);
        QFETCH(QString, nextRunCopies);
        BatchFixture f;
        const QByteArray newBytes = patternBytes(64 * MiB, 1);
        const QByteArray oldBytes = patternBytes(8 * MiB, 2);
        f.writeFile("c/Work/big.bin", newBytes);
        f.writeFile("c/Work/small.txt", "small");
        if (oldBackup)
            f.writeFile("d/Bak/big.bin.bck", oldBytes);
        f.writeFile("d/Bak/.tarnwick-copy-left", "a leftover in the folder copied to");
        f.writeFile("d/Bak/Other/.tarnwick-copy-keep", "a leftover in a folder not copied to");
        const QStringList leftovers{"Bak/.tarnwick-copy-left", "Bak/Other/.tarnwick-copy-keep"};
        if (!holdsNamelessFiles(host(f.path("d/Bak"))))
            QSKIP("the file system here has no nameless files; copies go through temporary files");

        QStringList during;
        QByteArray cannotHold;
        killWhileReading(f, {"big.bin"}, "c/Work/big.bin", &cannotHold, [&] {
            during = QDir(f.path("d/Bak")).entryList(QDir::Files | QDir::Hidden);
        });
        if (!cannotHold.isEmpty())
            QSKIP(cannotHold.constData());
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(during, oldBackup ? QStringList{"big.bin.bck"} : QStringList());
        QCOMPARE(QDir(f.path("d/Bak")).entryList(QDir::Files | QDir::Hidden), during);
        if (oldBackup)
            QCOMPARE(hostFileBytes(f.path("d/Bak/big.bin.bck")), oldBytes);
        // The copy removed the leftover in its folder before it began.
        QCOMPARE(leftoverCopies(snapshotTree(f.path("d"))), leftovers.mid(1));

        f.writeFile("d/Bak/.tarnwick-copy-left", "a leftover in the folder copied to");
        const BatchResult next = f.run({nextRunCopies});
        QVERIFY(next.finished && !next.crashed);
        QCOMPARE(next.exitCode, 0);
        if (nextRunCopies == u"big.bin")
            QCOMPARE(hostFileBytes(f.path("d/Bak/big.bin.bck")), newBytes);
        else
            QCOMPARE(hostFileBytes(f.path("d/Bak/big.bin.bck")), oldBytes);
        QCOMPARE(leftoverCopies(snapshotTree(f.path("d"))), leftovers.mid(1));
    }

    // The same on a USB stick, whose file system has no nameless files: the copy is
    // written to a temporary file, which the kill leaves beside the old backup. The next
    // run that copies into that folder removes it.
    void killedWhileCopyingOntoAStick_data() {
        QTest::addColumn<StickFormat>("format");
        QTest::newRow("exFAT") << StickFormat::ExFat;
        QTest::newRow("FAT32") << StickFormat::Fat32;
    }
    void killedWhileCopyingOntoAStick() {
        QFETCH(StickFormat, format);
        BatchFixture f;
        QVERIFY(QDir().mkpath(f.path("d")));
        TARNWICK_STICK_OR_SKIP(stick, format, f.path("d"), 40);
        const QByteArray newBytes = patternBytes(16 * MiB, 1);
        const QByteArray oldBytes = patternBytes(1 * MiB, 2);
        f.writeFile("c/Work/big.bin", newBytes);
        f.writeFile("d/Bak/big.bin.bck", oldBytes);
        QByteArray cannotHold;
        killWhileReading(f, {"big.bin"}, "c/Work/big.bin", &cannotHold);
        if (!cannotHold.isEmpty())
            QSKIP(cannotHold.constData());
        if (QTest::currentTestFailed())
            return;

        QCOMPARE(hostFileBytes(f.path("d/Bak/big.bin.bck")), oldBytes);
        const QStringList left = leftoverCopies(snapshotTree(f.path("d")));
        QCOMPARE(left.size(), 1);
        QVERIFY2(left.first().startsWith(u"Bak/"), qPrintable(left.first()));

        const BatchResult next = f.run({"big.bin"});
        QVERIFY(next.finished && !next.crashed);
        QCOMPARE(next.exitCode, 0);
        QCOMPARE(hostFileBytes(f.path("d/Bak/big.bin.bck")), newBytes);
        QCOMPARE(leftoverCopies(snapshotTree(f.path("d"))), QStringList());
    }

    // Cleaning leftovers takes only files of that name that no running copy holds.
    void leftoversOfRunningCopiesAreKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::addRow("leftover of a killed copy") << "file" << true;
        QTest::addRow("temporary file of a running copy") << "locked file" << false;
        QTest::addRow("folder of that name") << "folder" << false;
        QTest::addRow("FIFO of that name") << "fifo" << false;
        QTest::addRow("link of that name") << "link" << false;
    }
    void leftoversOfRunningCopiesAreKept() {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray name = host(dir.filePath(QLatin1String(TemporaryCopyPrefix) + "ab12CD"));
        QFile other(dir.filePath("tarnwick-copy-lookalike"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        int lockFd = -1;
        const auto unlock = qScopeGuard([&] {
            if (lockFd >= 0)
                ::close(lockFd);
        });
        if (kind == u"folder") {
            QCOMPARE(::mkdir(name.constData(), 0755), 0);
        } else if (kind == u"fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (kind == u"link") {
            QCOMPARE(::symlink(other.fileName().toUtf8().constData(), name.constData()), 0);
        } else {
            lockFd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(lockFd >= 0);
            if (kind == u"locked file")
                QCOMPARE(::flock(lockFd, LOCK_EX), 0);
        }
        const TreeSnapshot before = snapshotTree(dir.path());

        QCOMPARE(removeLeftoverCopies(host(dir.path())), removed ? 1 : 0);

        const QStringList changes = treeChanges(before, snapshotTree(dir.path()));
        QCOMPARE(changes, removed ? QStringList{"removed .tarnwick-copy-ab12CD"} : QStringList());
    }

    // Faults of rights that the kernel enforces, made real by running the program as the
    // unprivileged user nobody.
    void runWithoutTheRightsItNeeds_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // the line the report must hold once; "" none
        QTest::addColumn<QString>("cause");   // the line that says why a copy failed
        QTest::addRow("allowed: backup folder owned by the user") << "none"
                                                                  << ""
                                                                  << "";
        QTest::addRow("source the user may not read")
            << "unreadable source" << CopyFailedLine
            << "c:\\Work\\a.txt: the file may not be read.";
        QTest::addRow("backup folder the user may not write")
            << "folder not writable" << CopyFailedLine
            << "c:\\Work\\a.txt: the existing backup may not be written.";
        QTest::addRow("backup of another user, in a folder open to all")
            << "foreign backup" << CopyFailedLine
            << "c:\\Work\\a.txt: the existing backup may not be written.";
        QTest::addRow("folder the user may not make")
            << "folder not makeable" << DestinationLine << "";
    }
    void runWithoutTheRightsItNeeds() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        QFETCH(QString, cause);
        // Only root can hand files to another user and run a child as that user.
        if (::geteuid() != 0)
            QSKIP("cannot run a child process as the user nobody without root");
        BatchFixture f;
        QCOMPARE(::chmod(host(f.path()).constData(), 0755), 0);
        f.useProgramCopy();
        const QString name = fault == u"folder not makeable" ? "Sub/a.txt" : "a.txt";
        f.writeFile("c/Work/" + name, "A new");
        f.writeFile("d/Bak/a.txt.bck", "A old");
        if (fault == u"unreadable source")
            QCOMPARE(::chmod(host(f.path("c/Work/a.txt")).constData(), 0600), 0);
        if (fault == u"none") {
            for (const char* owned : {"d/Bak", "d/Bak/a.txt.bck"})
                QCOMPARE(::chown(host(f.path(owned)).constData(), Nobody, Nobody), 0);
        }
        if (fault == u"foreign backup")
            QCOMPARE(::chmod(host(f.path("d/Bak")).constData(), 0777), 0);
        const TreeSnapshot before = snapshotTree(f.path("d"));

        const BatchResult result = f.run({QString(name).replace(u'/', u'\\')}, becomeNobody);

        if (result.exitCode == CannotDropRights)
            QSKIP("cannot run a child process as the user nobody");
        QVERIFY(result.finished && !result.crashed);
        const TreeSnapshot after = snapshotTree(f.path("d"));
        QCOMPARE(leftoverCopies(after), QStringList());
        if (fault == u"none") {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(hostFileBytes(f.path("d/Bak/a.txt.bck")), QByteArray("A new"));
            return;
        }
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(unexpectedChanges(before, after, {}), QStringList());
        QCOMPARE(result.err.count(message), 1);
        if (!cause.isEmpty())
            QCOMPARE(result.err.at(result.err.indexOf(message) + 2), cause);
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:") + 1),
                 (QStringList{"c:\\Work\\" + QString(name).replace(u'/', u'\\'), ""}));
    }

    // The file size limit of the shell (ulimit -f), with the signal it raises left as the
    // shell leaves it: the large copy fails, the program goes on and reports it.
    void fileSizeLimitOfTheShell() {
        BatchFixture f;
        f.writeFile("c/Work/big.bin", patternBytes(3 * MiB, 3));
        f.writeFile("c/Work/small.txt", "small");
        f.writeFile("d/Bak/big.bin.bck", "old");
        const TreeSnapshot before = snapshotTree(f.path("d"));

        const BatchResult result = f.run({"big.bin", "small.txt"}, [] {
            ::signal(SIGXFSZ, SIG_DFL);
            const struct rlimit limit = {1 * MiB, RLIM_INFINITY};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(CannotDropRights);
        });

        QVERIFY2(result.finished && !result.crashed, "the program was ended by the limit");
        QCOMPARE(result.exitCode, 1);
        const TreeSnapshot after = snapshotTree(f.path("d"));
        QCOMPARE(unexpectedChanges(before, after, {{"Bak/small.txt.bck", bytesHash("small")}}),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(result.err.count(CopyFailedLine), 1);
        QCOMPARE(result.err.at(result.err.indexOf(CopyFailedLine) + 2),
                 "c:\\Work\\big.bin: the file is larger than the backup drive or the file size "
                 "limit allows.");
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:") + 1),
                 (QStringList{"c:\\Work\\big.bin", ""}));
    }
};

QTEST_GUILESS_MAIN(TestProgramFaults)
#include "test_program_faults.moc"
