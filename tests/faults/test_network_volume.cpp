// tarnwick-batch, run as a child process, copying onto a network drive: an sshfs mount of
// an ssh server on the loopback. The drive has no nameless files and keeps times to the
// second; what it holds is looked at on the server's side, past the mount's caches.

#include "tests/support/batch_fixture.h"
#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/sizes.h"
#include "tests/support/sshfs_drive.h"
#include "tests/support/stamped_file.h"
#include "tests/support/tree_snapshot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <functional>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

using namespace tarnwick;

namespace {

// A file given to the program and the backup it may already have.
struct GivenFile {
    QString name; // below c:\Work and d:\Bak
    QByteArray bytes;
    mode_t mode;
    QByteArray oldBytes;
    mode_t oldMode;
};

QString serverFile(const SshfsDrive& drive, const QString& relative) {
    return drive.serverPath() + u'/' + relative;
}

std::optional<struct stat> statOf(const QString& path) {
    struct stat info;
    if (::stat(host(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

// A file of folder, as the server holds it, that a copy has begun but not ended: one with
// some of the copy's bytes but not all, other than the old backup as it was. Empty while
// there is none.
QString partialWrite(const QString& folder, const QString& backupName, qint64 oldSize,
                     qint64 fullSize) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const bool oldBackup = entry.fileName() == backupName && entry.size() == oldSize;
        if (entry.size() > 0 && entry.size() < fullSize && !oldBackup)
            return entry.fileName();
    }
    return {};
}

// The child's file size limit, with the signal it raises left as a shell leaves it.
void limitFileSize() {
    ::signal(SIGXFSZ, SIG_DFL);
    const struct rlimit limit = {1 * MiB, RLIM_INFINITY};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        ::_exit(98);
}

// How many copies the program puts in flight at once: "1" one at a time.
const QString InFlightVariable = QStringLiteral("TARNWICK_COPIES_IN_FLIGHT");

} // namespace

class TestNetworkVolume : public QObject {
    Q_OBJECT

private slots:
    // New copies and copies over old backups hold the source's bytes and permission bits
    // and its modification time to the second (SFTP carries no finer times); the old
    // backups are replaced whole, also where they were longer, and no temporary file is
    // left on the server.
    void copiesKeepBytesTimesAndModes_data() {
        QTest::addColumn<bool>("replacing");
        QTest::addColumn<QString>("inFlight");
        for (const auto& [inFlight, how] : {std::pair{"1", "one at a time"}, {"4", "in flight"}}) {
            QTest::addRow("new copies, %s", how) << false << QString(inFlight);
            QTest::addRow("replacing copies (--overwrite), %s", how) << true << QString(inFlight);
        }
    }
    void copiesKeepBytesTimesAndModes() {
        QFETCH(bool, replacing);
        QFETCH(QString, inFlight);
        BatchFixture f;
        QVERIFY(f.isValid());
        f.settings.insert(InFlightVariable, inFlight);
        TARNWICK_SSHFS_OR_SKIP(drive, f.path("d"));
        // A mode that a server's umask narrows (0664) must come back whole.
        const QList<GivenFile> files{
            {"a.txt", "A new", 0644, patternBytes(100 * 1024, 9), 0600},
            {"empty", "", 0600, "not empty before", 0644},
            {"Sub/run.sh", patternBytes(1 * MiB + 7, 3), 0755, "short", 0644},
            {"Sub/Deep/shared.bin", patternBytes(5 * MiB + 3, 4), 0664, patternBytes(7, 5), 0600},
        };
        QStringList names;
        int seed = 1;
        for (const GivenFile& file : files) {
            QVERIFY(QDir().mkpath(QFileInfo(f.path("c/Work/" + file.name)).path()));
            QVERIFY(writeStampedFile(f.path("c/Work/" + file.name), file.bytes, file.mode, seed));
            if (replacing) {
                const QString backup = f.path("d/Bak/" + file.name + ".bck");
                QVERIFY(QDir().mkpath(QFileInfo(backup).path()));
                QVERIFY(writeStampedFile(backup, file.oldBytes, file.oldMode, seed + 50));
            }
            names.append(file.name);
            ++seed;
        }

        f.overwrite = replacing;
        const BatchResult result = f.run(names);

        QVERIFY(result.finished && !result.crashed);
        QVERIFY2(result.exitCode == 0, qPrintable(result.err.join(u'\n')));
        for (const GivenFile& file : files) {
            const QString backup = serverFile(*drive, "Bak/" + file.name + ".bck");
            QCOMPARE(hostFileBytes(backup), file.bytes);
            const std::optional<struct stat> source = statOf(f.path("c/Work/" + file.name));
            const std::optional<struct stat> copy = statOf(backup);
            QVERIFY(source && copy);
            QCOMPARE(copy->st_mtim.tv_sec, source->st_mtim.tv_sec);
            QCOMPARE(copy->st_mode & 07777, file.mode);
        }
        QCOMPARE(leftoverCopies(snapshotTree(drive->serverPath())), QStringList());
    }

    // The program killed while it writes a big copy onto the drive: the server holds the
    // copy's temporary file, never a partial file under the backup's name, and the old
    // backup byte for byte. The next run removes the leftover and copies.
    void killedWhileCopying_data() {
        QTest::addColumn<bool>("oldBackup");
        QTest::addColumn<QString>("inFlight");
        QTest::addRow("new backup") << false << "1";
        QTest::addRow("replacing a backup") << true << "1";
        QTest::addRow("replacing a backup, in flight") << true << "4";
    }
    void killedWhileCopying() {
        QFETCH(bool, oldBackup);
        QFETCH(QString, inFlight);
        BatchFixture f;
        QVERIFY(f.isValid());
        f.settings.insert(InFlightVariable, inFlight);
        TARNWICK_SSHFS_OR_SKIP(drive, f.path("d"));
        const QByteArray newBytes = patternBytes(64 * MiB, 1);
        const QByteArray oldBytes = patternBytes(8 * MiB, 2);
        f.writeFile("c/Work/big.bin", newBytes);
        QVERIFY(QDir().mkpath(f.path("d/Bak")));
        if (oldBackup)
            f.writeFile("d/Bak/big.bin.bck", oldBytes);
        const QString serverFolder = serverFile(*drive, "Bak");
        const QString backup = serverFile(*drive, "Bak/big.bin.bck");

        QProcess process;
        f.start(process, {"big.bin"});
        QVERIFY(process.waitForStarted());
        const auto stop = qScopeGuard([&] {
            process.kill();
            process.waitForFinished();
        });
        // Watched on the server, the copy is caught with some of its bytes written: a kill
        // there is one in the middle of the copy.
        QString partial;
        QElapsedTimer waited;
        waited.start();
        while (partial.isEmpty() && process.state() != QProcess::NotRunning &&
               waited.elapsed() < 120000) {
            partial = partialWrite(serverFolder, QStringLiteral("big.bin.bck"),
                                   oldBackup ? oldBytes.size() : -1, newBytes.size());
            if (partial.isEmpty())
                process.waitForFinished(1);
        }
        QVERIFY2(!partial.isEmpty(), "no partial write was seen on the server");
        process.kill();
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        if (oldBackup)
            QCOMPARE(hostFileBytes(backup), oldBytes);
        else
            QVERIFY2(!QFileInfo::exists(backup), "a backup stands after a killed copy");
        QCOMPARE(leftoverCopies(snapshotTree(drive->serverPath())), QStringList{"Bak/" + partial});

        const BatchResult next = f.run({"big.bin"});
        QVERIFY(next.finished && !next.crashed);
        QVERIFY2(next.exitCode == 0, qPrintable(next.err.join(u'\n')));
        QCOMPARE(hostFileBytes(backup), newBytes);
        QCOMPARE(leftoverCopies(snapshotTree(drive->serverPath())), QStringList());
    }

    // A copy that fails midway (the file size limit of the program, which stops root as
    // well) leaves the backup as it was, and the run goes on with the next file: exit
    // status 1 and the file under "Not copied:".
    void failedCopyKeepsTheBackup_data() {
        QTest::addColumn<bool>("oldBackup");
        QTest::addColumn<QString>("inFlight");
        for (const auto& [inFlight, how] : {std::pair{"1", "one at a time"}, {"4", "in flight"}}) {
            QTest::addRow("new backup, %s", how) << false << QString(inFlight);
            QTest::addRow("replacing a backup, %s", how) << true << QString(inFlight);
        }
    }
    void failedCopyKeepsTheBackup() {
        QFETCH(bool, oldBackup);
        QFETCH(QString, inFlight);
        BatchFixture f;
        QVERIFY(f.isValid());
        f.settings.insert(InFlightVariable, inFlight);
        TARNWICK_SSHFS_OR_SKIP(drive, f.path("d"));
        const QByteArray oldBytes = patternBytes(1 * MiB, 2);
        f.writeFile("c/Work/big.bin", patternBytes(3 * MiB, 3));
        f.writeFile("c/Work/small.txt", "small");
        QVERIFY(QDir().mkpath(f.path("d/Bak")));
        if (oldBackup)
            f.writeFile("d/Bak/big.bin.bck", oldBytes);
        const QString backup = serverFile(*drive, "Bak/big.bin.bck");

        const BatchResult result = f.run({"big.bin", "small.txt"}, limitFileSize);

        QVERIFY2(result.finished && !result.crashed, "the program was ended by the limit");
        QCOMPARE(result.exitCode, 1);
        if (oldBackup)
            QCOMPARE(hostFileBytes(backup), oldBytes);
        else
            QVERIFY2(!QFileInfo::exists(backup), "a backup stands after a failed copy");
        QCOMPARE(hostFileBytes(serverFile(*drive, "Bak/small.txt.bck")), QByteArray("small"));
        QCOMPARE(leftoverCopies(snapshotTree(drive->serverPath())), QStringList());
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:") + 1),
                 (QStringList{"c:\\Work\\big.bin", ""}));
    }

    // Many copies in flight, as the program puts them once it finds the drive slow to
    // answer: new ones in folders it makes, ones over old backups, a file listed twice, one
    // whose backup's name a folder has. The log tells them in the list's order whatever
    // order they ended in, the one blocked is the one not copied, and each backup holds its
    // file.
    void manyCopiesInFlightKeepTheListsOrder() {
        BatchFixture f;
        QVERIFY(f.isValid());
        // From the first copy, however fast the loopback answers.
        f.settings.insert(InFlightVariable, QStringLiteral("4"));
        TARNWICK_SSHFS_OR_SKIP(drive, f.path("d"));
        QStringList names;
        for (int i = 0; i < 60; ++i) {
            const QString name = QStringLiteral("F%1/f%2.txt").arg(i % 3).arg(i);
            // Every seventh file is big, so that later copies end before it.
            f.writeFile("c/Work/" + name, i % 7 == 0 ? patternBytes(2 * MiB + i, quint32(i))
                                                     : patternBytes(100 + i, quint32(i)));
            if (i % 2 == 0)
                f.writeFile("d/Bak/" + name + ".bck", "old");
            names.append(name);
        }
        names.insert(30, names[10]);
        f.writeFile("c/Work/F1/blocked.txt", "blocked");
        QVERIFY(QDir().mkpath(f.path("d/Bak/F1/blocked.txt.bck")));
        names.insert(45, QStringLiteral("F1/blocked.txt"));

        const BatchResult result = f.run(names);

        QVERIFY(result.finished && !result.crashed);
        QCOMPARE(result.exitCode, 1);
        QStringList expected;
        for (const QString& name : std::as_const(names)) {
            if (name == u"F1/blocked.txt")
                continue;
            const QString path = QString(name).replace(u'/', u'\\');
            expected << "c:\\Work\\" + path << "------>d:\\Bak\\" + path + ".bck";
        }
        QStringList logged = result.out;
        logged.removeIf([](const QString& line) {
            return !line.startsWith(u"c:\\") && !line.startsWith(u"------>");
        });
        QCOMPARE(logged, expected);
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:") + 1),
                 (QStringList{"c:\\Work\\F1\\blocked.txt", ""}));
        for (const QString& name : std::as_const(names)) {
            if (name != u"F1/blocked.txt")
                QCOMPARE(hostFileBytes(serverFile(*drive, "Bak/" + name + ".bck")),
                         hostFileBytes(f.path("c/Work/" + name)));
        }
        QCOMPARE(leftoverCopies(snapshotTree(drive->serverPath())), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestNetworkVolume)
#include "test_network_volume.moc"
