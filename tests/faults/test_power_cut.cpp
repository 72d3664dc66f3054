// Power cuts during a run of tarnwick-batch, and a backup drive that fails when the kernel
// writes its data back. The drive is a file system in an image file on a loop device; the
// program runs under ptrace and is held at a chosen system call while a copy of the image
// (what reached the medium) is repaired, mounted read-only and compared with what every
// backup name may hold: the old backup or the new copy, byte for byte, and after END the
// new copy.

#include "held_program.h"
#include "tests/support/pattern_bytes.h"
#include "tests/support/power_cut_drive.h"
#include "tests/support/scoped_mount.h"
#include "tests/support/sizes.h"
#include "tests/support/tree_snapshot.h"

#include <QDirIterator>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

constexpr qint64 DriveBytes = 192 * MiB;
// ext4 is mounted with a journal commit every second: this long after a moment, the names
// and sizes of what the program did have reached the medium, while data that waits in the
// page cache for write-back (half a minute) has not. That gap is what leaves empty files
// under backup names.
constexpr int SettleMilliseconds = 2000;

// The moments at which the power is cut.
enum class Moment {
    WritingEarly,   // a third into the run, at the first write of a copy's data
    WritingLate,    // nine tenths into the run, the same
    AfterFirstSync, // the first sync of the drive has just returned
    BeforeLastSync, // the last sync of the drive is about to be made
    AfterEnd,       // the program has printed END and ended
};

// One file of a run: its source below c:\Work, its new bytes and those of its old backup.
struct RunFile {
    QString folder; // below the pivots, '/' between folders
    QString name;
    qsizetype size = 0;
    quint32 seed = 0;
    qsizetype oldSize = -1; // -1: no old backup
    quint32 oldSeed = 0;

    bool hasOld() const { return oldSize >= 0; }
    QByteArray bytes() const { return patternBytes(size, seed); }
    QByteArray oldBytes() const { return patternBytes(oldSize, oldSeed); }
    QString source() const { return QStringLiteral("c/Work/%1/%2").arg(folder, name); }
    // Relative to the drive's root.
    QString backup() const { return QStringLiteral("Bak/%1/%2.bck").arg(folder, name); }
    QString pathText() const {
        return QStringLiteral("c:\\Work\\%1\\%2").arg(QString(folder).replace(u'/', u'\\'), name);
    }
    // A restore writes the same names onto the drive: it takes one extension off backups
    // of the backups, kept below c:\Backups.
    QString restoreSource() const {
        return QStringLiteral("c/Backups/%1/%2.bck.bck").arg(folder, name);
    }
    QString restorePathText() const {
        return QStringLiteral("c:\\Backups\\%1\\%2.bck.bck")
            .arg(QString(folder).replace(u'/', u'\\'), name);
    }
    // What the run's log names the file by.
    QString loggedAs(bool restore) const { return restore ? restorePathText() : pathText(); }
};

// perFolder small files (4 to 15 KiB) in each of the folders A, B, C and D\E. Every file of
// A has an old backup on the drive, every other one of B and C; D\E is not on the drive
// yet. A file of a few MiB replaces an old backup in A, another is new in D\E, and B holds
// an empty file. A smaller run's files are the first ones of a larger run's.
QList<RunFile> makeRunFiles(int perFolder) {
    const QStringList folders{"A", "B", "C", "D/E"};
    QList<RunFile> files;
    for (int f = 0; f < folders.size(); ++f) {
        for (int i = 0; i < perFolder; ++i) {
            const quint32 seed = quint32(f * 10000 + i + 1);
            RunFile file{folders[f], QStringLiteral("f%1.txt").arg(i, 4, 10, QChar(u'0')),
                         4096 + qsizetype(seed * 7919u % 11265u), seed};
            if (f == 0 || (f < 3 && i % 2 == 0)) {
                file.oldSize = 4096 + qsizetype(seed * 104729u % 11265u);
                file.oldSeed = seed + 1000000;
            }
            files.append(file);
            if (i == 40 && f == 0)
                files.append({folders[f], "big.bin", 3 * MiB, 900001, 1 * MiB, 900002});
            if (i == 40 && f == 1)
                files.append({folders[f], "empty.txt", 0, 900003});
            if (i == 40 && f == 3)
                files.append({folders[f], "big.bin", 2 * MiB + 4321, 900004});
        }
    }
    return files;
}

// Files on the drive that no run touches.
const QList<std::pair<QString, QByteArray>> Untouched{
    {"Bak/A/notes.txt", "written before the run, not part of it"},
    {"Keep/outside.txt", "outside the backup pivot"},
};

bool writeFile(const QString& path, const QByteArray& bytes, QByteArray* reason) {
    QFile file(path);
    if (QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
        file.write(bytes) == bytes.size())
        return true;
    *reason = "cannot write " + QFile::encodeName(path) + ": " + file.errorString().toUtf8();
    return false;
}

// Writes the old backups of the files and the untouched files onto a mounted drive.
bool writeOldBackups(const QString& root, const QList<RunFile>& files, QByteArray* reason) {
    for (const RunFile& file : files) {
        if (file.hasOld() && !writeFile(root + u'/' + file.backup(), file.oldBytes(), reason))
            return false;
    }
    for (const auto& [name, bytes] : Untouched) {
        if (!writeFile(root + u'/' + name, bytes, reason))
            return false;
    }
    return QDir().mkpath(root + QStringLiteral("/Bak/C"));
}

// What a backup name holds that it must not: neither the old backup nor the new copy.
QString describeWrongBytes(const QByteArray& bytes, const RunFile& file) {
    const bool allZero = !bytes.isEmpty() && bytes.count('\0') == bytes.size();
    const QString zeros = allZero ? QStringLiteral(", all zero bytes") : QString();
    if (bytes.size() != file.size && (!file.hasOld() || bytes.size() != file.oldSize)) {
        const QString old = file.hasOld()
                                ? QStringLiteral(" (the old backup had %1)").arg(file.oldSize)
                                : QString();
        return QStringLiteral("%1 of %2 bytes%3%4")
            .arg(bytes.size())
            .arg(file.size)
            .arg(old, zeros);
    }
    const QByteArray like = bytes.size() == file.size ? file.bytes() : file.oldBytes();
    qsizetype at = 0;
    while (at < bytes.size() && bytes[at] == like[at])
        ++at;
    return QStringLiteral("%1 bytes, neither the old backup nor the new copy from byte %2 on%3")
        .arg(bytes.size())
        .arg(at)
        .arg(zeros);
}

// The problems a test found, by where they were seen ("at once", "2 s later", "the
// program") and their kind ("wrong size"), each "d/<backup name>: what it holds".
class Findings {
public:
    void add(const QString& where, const QString& kind, const QString& text) {
        m_found[where + QStringLiteral(": ") + kind].append(text);
        m_lines.append(where + QStringLiteral(": ") + text);
    }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Prints the first problems one a line and returns one line a place and kind, with
    // its count and first case: short enough for a test's failure message.
    QString report() const {
        constexpr qsizetype Printed = 40;
        for (const QString& line : m_lines.mid(0, Printed))
            qWarning("%s", qPrintable(line));
        if (m_lines.size() > Printed)
            qWarning("... and %lld more", qlonglong(m_lines.size() - Printed));
        QStringList kinds;
        for (auto kind = m_found.cbegin(); kind != m_found.cend(); ++kind)
            kinds.append(QStringLiteral("%1: %2 (first: %3)")
                             .arg(kind.key())
                             .arg(kind->size())
                             .arg(kind->first().left(120)));
        return kinds.join(QStringLiteral("; "));
    }

private:
    QMap<QString, QStringList> m_found;
    QStringList m_lines;
};

// Looks at every backup name of the files on a drive mounted at root. Each name holds the
// old backup or the new copy byte for byte, or, with no old backup, nothing; the names in
// whole hold the new copy. Besides the backup names, their folders and the untouched files
// only leftover copies (".tarnwick-copy-...") may stand on the drive, where allowed. Adds
// what is wrong to the findings, as seen where, and tells what the names held.
void checkDrive(const QString& root, const QList<RunFile>& files, const QSet<QString>& whole,
                bool leftoversAllowed, const QString& where, Findings& findings) {
    int copies = 0, olds = 0, absent = 0, leftovers = 0, wrong = 0;
    const auto problem = [&](const QString& kind, const QString& text) {
        findings.add(where, kind, text);
        ++wrong;
    };
    QSet<QString> expected;
    for (const auto& [name, bytes] : Untouched) {
        expected.insert(name);
        expected.insert(name.section(u'/', 0, 0));
        if (hostFileBytes(root + u'/' + name) != bytes)
            problem("untouched file changed", QStringLiteral("d/") + name);
    }
    for (const RunFile& file : files) {
        for (qsizetype slash = file.backup().indexOf(u'/'); slash > 0;
             slash = file.backup().indexOf(u'/', slash + 1))
            expected.insert(file.backup().left(slash));
        expected.insert(file.backup());
        const QString shown = QStringLiteral("d/") + file.backup();
        const QString path = root + u'/' + file.backup();
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
            ++absent;
            if (file.hasOld())
                problem("old backup gone", shown + QStringLiteral(": missing"));
            else if (whole.contains(file.backup()))
                problem("claimed copy missing", shown + QStringLiteral(": missing"));
            continue;
        }
        if (!S_ISREG(info.st_mode)) {
            problem("not a file", shown + QStringLiteral(": not a regular file"));
            continue;
        }
        const QByteArray bytes = hostFileBytes(path);
        if (bytes == file.bytes()) {
            ++copies;
            continue;
        }
        if (file.hasOld() && bytes == file.oldBytes()) {
            ++olds;
            if (whole.contains(file.backup()))
                problem("claimed copy still the old backup", shown);
            continue;
        }
        const bool sized =
            bytes.size() == file.size || (file.hasOld() && bytes.size() == file.oldSize);
        problem(sized ? QStringLiteral("wrong bytes") : QStringLiteral("wrong size"),
                shown + QStringLiteral(": ") + describeWrongBytes(bytes, file));
    }
    QDirIterator entries(root,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString relative = entries.next().mid(root.size() + 1);
        // The file system's own folder, where its check puts what it found unnamed.
        if (relative == u"lost+found" || relative.startsWith(u"lost+found/") ||
            expected.contains(relative))
            continue;
        const bool leftover = entries.fileName().startsWith(QLatin1String(TemporaryCopyPrefix)) &&
                              entries.fileInfo().isFile() && !entries.fileInfo().isSymLink();
        leftovers += leftover;
        if (!leftover)
            problem(
                "stray entry",
                QStringLiteral("d/%1: neither a backup name nor a leftover copy").arg(relative));
        else if (!leftoversAllowed)
            problem("leftover after END", QStringLiteral("d/") + relative);
    }
    qInfo("%s: %d new copies, %d old backups, %d names not there, %d leftover copies, %d wrong",
          qPrintable(where), copies, olds, absent, leftovers, wrong);
}

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The path texts of the files that a log claims as copied: each "------>" line follows
// the source's line.
QSet<QString> claimedInLog(const QStringList& log) {
    QSet<QString> claimed;
    for (qsizetype i = 1; i < log.size(); ++i) {
        if (log[i].startsWith(u"------>"))
            claimed.insert(log[i - 1]);
    }
    return claimed;
}

// The file on the drive mounted at the folder given into which a call is about to write
// data, or nothing (the program's other writes, to its output or to wake its event loop,
// are not). A copy may take more than one call: a copy_file_range that the kernel refuses
// between two file systems, then writes.
QByteArray fileWrittenOnDrive(const SyscallStop& call, const QByteArray& drive) {
    int descriptor = 0; // the argument that names the file written
    switch (call.number) {
    case SYS_write:
    case SYS_pwrite64:
    case SYS_writev:
    case SYS_pwritev:
    case SYS_pwritev2:
    case SYS_sendfile:
        break;
    case SYS_copy_file_range:
        descriptor = 2;
        break;
    default:
        return {};
    }
    const QByteArray target = descriptorTarget(call.thread, call.arguments[descriptor]);
    return target.startsWith(drive + '/') ? target : QByteArray();
}

// The calls by which the program makes a drive durable: one sync of the whole file system
// where the kernel drives it, and an fsync of each file and folder through FUSE, whose
// drivers have no sync of the whole.
QList<long> syncCalls(DriveFileSystem fileSystem) {
    return fileSystem == DriveFileSystem::Ext4 ? QList<long>{SYS_syncfs}
                                               : QList<long>{SYS_fsync, SYS_fdatasync};
}

} // namespace

Q_DECLARE_METATYPE(tarnwick::DriveFileSystem)
Q_DECLARE_METATYPE(Moment)

class TestPowerCut : public QObject {
    Q_OBJECT

    // One run of tarnwick-batch under ptrace, onto a fresh copy of a prepared drive, in a
    // folder of its own. Members end in reverse order: the program is killed before its
    // drive is unmounted, and the drive unmounted before the folder goes.
    struct DriveRun {
        explicit DriveRun(const QString& folderTemplate)
            : folder(folderTemplate) {}

        QTemporaryDir folder;
        QString image;
        DriveFileSystem fileSystem = DriveFileSystem::Ext4;
        std::unique_ptr<MountedImage> drive;
        HeldProgram program;
        int snapshots = 0;

        QString output() const { return folder.filePath(QStringLiteral("out.txt")); }
        QString errors() const { return folder.filePath(QStringLiteral("err.txt")); }
    };

private:
    QTemporaryDir m_temp;
    std::unique_ptr<ScopedMount> m_workMount;
    QString m_work;                            // a tmpfs for sources, images and snapshots
    QList<RunFile> m_files;                    // the files of a power-cut run
    QMap<DriveFileSystem, QString> m_prepared; // images with the old backups, by file system

    // inFlight: the copies go several at once from the first (else as the drive's pace
    // has them: one at a time on these local drives).
    QStringList environment(const QString& drive, bool inFlight) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"),
                           QStringLiteral("c=%1/c;d=%2").arg(m_work, drive));
        if (inFlight)
            environment.insert(QStringLiteral("TARNWICK_COPIES_IN_FLIGHT"), QStringLiteral("4"));
        // LeakSanitizer stops the program's threads with ptrace at its end, which fails
        // under a tracer; leaks are the other tests' business.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                                          : asan + QStringLiteral(":detect_leaks=0"));
        return environment.toStringList();
    }

    static QStringList batchArguments(const QString& list, bool restore = false) {
        if (restore)
            return {"--restore", "--backup-pivot", "c:\\Backups", "--source-pivot",
                    "d:\\Bak",   "--overwrite",    "--list",      list};
        return {"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak", "--overwrite",
                "--list",         list};
    }

    // Writes the list of the files for the program; its path.
    QString writeList(const QList<RunFile>& files, const QString& name, QByteArray* reason,
                      bool restore = false) {
        QByteArray list;
        for (const RunFile& file : files)
            list += file.loggedAs(restore).toUtf8() + '\n';
        const QString path = m_work + u'/' + name;
        return writeFile(path, list, reason) ? path : QString();
    }

    // The image of a drive of the file system that holds the old backups, made once.
    QString preparedDrive(DriveFileSystem fileSystem, QByteArray* reason) {
        if (m_prepared.contains(fileSystem))
            return m_prepared.value(fileSystem);
        const QString name = QStringLiteral("prepared-") + fileSystemName(fileSystem);
        const QString image = m_work + u'/' + name + QStringLiteral(".img");
        if (!makeFileSystem(fileSystem, image, DriveBytes, reason))
            return {};
        std::unique_ptr<MountedImage> drive =
            MountedImage::mount(fileSystem, image, m_work + u'/' + name, false, reason);
        if (!drive || !writeOldBackups(drive->path(), m_files, reason) || !drive->unmount(reason))
            return {};
        m_prepared.insert(fileSystem, image);
        return image;
    }

    // Copies the prepared drive into the run's folder, mounts it as d: and starts the
    // program on the files, held before its first instruction.
    bool startRun(DriveRun& run, DriveFileSystem fileSystem, bool restore, bool inFlight,
                  QByteArray* reason) {
        const QString prepared = preparedDrive(fileSystem, reason);
        if (prepared.isEmpty())
            return false;
        if (!run.folder.isValid()) {
            *reason = "cannot make a folder for the run";
            return false;
        }
        run.fileSystem = fileSystem;
        run.image = run.folder.filePath(QStringLiteral("drive.img"));
        if (!copyImageFile(prepared, run.image, reason))
            return false;
        run.drive =
            MountedImage::mount(fileSystem, run.image, run.folder.filePath("d"), false, reason);
        const QString list = writeList(m_files, QStringLiteral("power-cut.list"), reason, restore);
        return run.drive && !list.isEmpty() &&
               run.program.start(
                   QStringLiteral(TARNWICK_BATCH_PROGRAM), batchArguments(list, restore),
                   environment(run.drive->path(), inFlight), run.output(), run.errors(), reason);
    }

    // Takes what has reached the run's medium at this instant, repairs and mounts it as
    // after a power cut, and checks it (see checkDrive), as seen where.
    void lookAtMedium(DriveRun& run, const QString& where, const QSet<QString>& whole,
                      bool leftoversAllowed, Findings& findings) {
        const QString name = QStringLiteral("medium-%1").arg(++run.snapshots);
        const QString copy = run.folder.filePath(name + QStringLiteral(".img"));
        QByteArray reason;
        if (!copyMedium(run.image, run.drive->device(), copy, &reason)) {
            findings.add(where, QStringLiteral("no snapshot"), QString::fromUtf8(reason));
        } else {
            const std::unique_ptr<MountedImage> medium =
                mountAfterRepair(run.fileSystem, copy, run.folder.filePath(name), &reason);
            if (medium)
                checkDrive(medium->path(), m_files, whole, leftoversAllowed, where, findings);
            else
                findings.add(where, QStringLiteral("no snapshot"), QString::fromUtf8(reason));
        }
        QFile::remove(copy);
    }

private slots:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("cutting a drive's power needs root: loop devices and mounts");
        QVERIFY(m_temp.isValid());
        QByteArray reason;
        m_workMount = ScopedMount::tmpfs(m_temp.path(), "size=3g", &reason);
        QVERIFY2(m_workMount, reason.constData());
        m_work = m_temp.path();
        m_files = makeRunFiles(300);
        for (const RunFile& file : std::as_const(m_files))
            QVERIFY2(writeFile(m_work + u'/' + file.source(), file.bytes(), &reason) &&
                         writeFile(m_work + u'/' + file.restoreSource(), file.bytes(), &reason),
                     reason.constData());
    }

    void cleanupTestCase() {
        m_prepared.clear();
        m_workMount.reset();
    }

    // The power is cut at a moment of a run that replaces old backups and makes new ones,
    // some in folders that the run makes. Every backup name then holds the old backup or
    // the new copy, byte for byte, never a short or empty file, and a name that held an old
    // backup still exists; once the program has printed END, every new copy is there. Each
    // moment is looked at twice: at once and once the journal has committed what the
    // program did, while its data may still wait in the page cache.
    void cutPowerDuringARun_data() {
        QTest::addColumn<DriveFileSystem>("fileSystem");
        QTest::addColumn<Moment>("moment");
        QTest::addColumn<bool>("restore");
        QTest::addColumn<bool>("inFlight");
        const std::pair<Moment, const char*> moments[] = {
            {Moment::WritingEarly, "while the first copies are written"},
            {Moment::WritingLate, "while the last copies are written"},
            {Moment::AfterFirstSync, "after the first sync"},
            {Moment::BeforeLastSync, "before the last sync"},
            {Moment::AfterEnd, "right after END"},
        };
        for (DriveFileSystem fileSystem : {DriveFileSystem::Ext4, DriveFileSystem::ExFatFuse}) {
            for (const auto& [moment, name] : moments)
                QTest::addRow("%s, %s", fileSystemName(fileSystem), name)
                    << fileSystem << moment << false << false;
            // A restore writes onto the drive as a backup does: the files in the way are
            // replaced with the same care.
            QTest::addRow("%s, restoring, while the last files are written",
                          fileSystemName(fileSystem))
                << fileSystem << Moment::WritingLate << true << false;
            QTest::addRow("%s, restoring, before the last sync", fileSystemName(fileSystem))
                << fileSystem << Moment::BeforeLastSync << true << false;
            // Copies in flight, several at once on threads of their own, as on a network
            // volume: the same promises for each.
            for (const auto& [moment, name] : moments)
                QTest::addRow("%s, copies in flight, %s", fileSystemName(fileSystem), name)
                    << fileSystem << moment << false << true;
        }
    }
    void cutPowerDuringARun() {
        QFETCH(DriveFileSystem, fileSystem);
        QFETCH(Moment, moment);
        QFETCH(bool, restore);
        QFETCH(bool, inFlight);
        const QByteArray unavailable = powerCutDriveUnavailable(fileSystem);
        if (!unavailable.isEmpty())
            QSKIP(unavailable.constData());
        const QList<long> syncs = syncCalls(fileSystem);
        QByteArray reason;

        // How many syncs a run makes, from an identical run let go to its end.
        int lastSync = 0;
        if (moment == Moment::BeforeLastSync) {
            DriveRun dry(m_work + QStringLiteral("/dry-XXXXXX"));
            const bool started = startRun(dry, fileSystem, restore, inFlight, &reason);
            if (!started && dry.program.untraceable())
                QSKIP(reason.constData());
            QVERIFY2(started, reason.constData());
            dry.program.runUntil([&](const SyscallStop& call) {
                lastSync += call.entering && syncs.contains(call.number);
                return false;
            });
            qInfo("a run makes %d syncs", lastSync);
        }

        DriveRun run(m_work + QStringLiteral("/run-XXXXXX"));
        const bool started = startRun(run, fileSystem, restore, inFlight, &reason);
        if (!started && run.program.untraceable())
            QSKIP(reason.constData());
        QVERIFY2(started, reason.constData());
        const qsizetype copiesBeforeTheCut =
            moment == Moment::WritingEarly ? m_files.size() / 3 : m_files.size() * 9 / 10;
        const QByteArray drive = QFile::encodeName(run.drive->path());
        QByteArray written; // the file last written on the drive
        int seen = 0;
        const bool held = run.program.runUntil([&](const SyscallStop& call) {
            switch (moment) {
            case Moment::WritingEarly:
            case Moment::WritingLate:
                // At the first write of the copy that many copies into the run.
                if (!call.entering)
                    return false;
                if (const QByteArray file = fileWrittenOnDrive(call, drive);
                    !file.isEmpty() && file != written) {
                    written = file;
                    return ++seen == copiesBeforeTheCut;
                }
                return false;
            case Moment::AfterFirstSync:
                return !call.entering && syncs.contains(call.number) && ++seen == 1;
            case Moment::BeforeLastSync:
                return call.entering && syncs.contains(call.number) && ++seen == lastSync;
            case Moment::AfterEnd:
                break;
            }
            return false;
        });

        Findings findings;
        QSet<QString> whole; // what the program has claimed by ending
        if (!held) {
            // A moment that never came (no sync at all) is taken when the program has
            // ended: by then it has claimed every copy that its log shows.
            if (moment != Moment::AfterEnd)
                qInfo("the moment never came (%d of the calls it waits for); the power is cut "
                      "after the run ended",
                      seen);
            const QStringList log = fileLines(run.output());
            if (run.program.exitCode() != 0 ||
                !log.contains(u"END ------------------------------------"))
                findings.add(QStringLiteral("the program"), QStringLiteral("not every copy"),
                             QStringLiteral("tarnwick-batch %1: %2")
                                 .arg(run.program.endText(),
                                      fileLines(run.errors()).mid(0, 6).join(u" | ")));
            const QSet<QString> claimed = claimedInLog(log);
            for (const RunFile& file : std::as_const(m_files)) {
                if (claimed.contains(file.loggedAs(restore)))
                    whole.insert(file.backup());
            }
        }
        const bool leftoversAllowed = held;
        lookAtMedium(run, QStringLiteral("at once"), whole, leftoversAllowed, findings);
        QThread::msleep(SettleMilliseconds);
        lookAtMedium(run, QStringLiteral("2 s later"), whole, leftoversAllowed, findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.report()));
    }

    // The drive fills up when the kernel writes the copies back, long after the program's
    // writes went into the page cache: its image lies on a tmpfs smaller than itself, filled
    // up but for a little. The sync that finds it out fails, and the program counts it as
    // a failure: exit status 1, the copies listed under "Not copied:" and said so on
    // standard error, none of them claimed in the log, and every old backup still whole.
    // With the journal's blocks in place only the data fails; without, ext4 also loses its
    // journal and goes read-only.
    void failedWriteBackIsAFailedCopy_data() {
        QTest::addColumn<bool>("journalInPlace");
        QTest::addRow("data cannot be written back") << true;
        QTest::addRow("data and journal cannot be written back") << false;
    }
    void failedWriteBackIsAFailedCopy() {
        QFETCH(bool, journalInPlace);
        const QByteArray unavailable = powerCutDriveUnavailable(DriveFileSystem::Ext4);
        if (!unavailable.isEmpty())
            QSKIP(unavailable.constData());
        const QList<RunFile> files = makeRunFiles(100);
        QByteArray reason;
        QTemporaryDir folder(m_work + QStringLiteral("/full-XXXXXX"));
        QVERIFY(folder.isValid() && QDir().mkpath(folder.filePath("small")));
        TARNWICK_MOUNT_OR_SKIP(small, tmpfs, folder.filePath("small"), "size=64m");
        const QString image = folder.filePath(QStringLiteral("small/drive.img"));
        QVERIFY2(makeFileSystem(DriveFileSystem::Ext4, image, 128 * MiB, &reason),
                 reason.constData());
        {
            std::unique_ptr<MountedImage> setup = MountedImage::mount(
                DriveFileSystem::Ext4, image, folder.filePath("setup"), false, &reason);
            QVERIFY2(setup && writeOldBackups(setup->path(), files, &reason) &&
                         setup->unmount(&reason),
                     reason.constData());
        }
        if (journalInPlace)
            QVERIFY2(allocateUsedBlocks(image, &reason), reason.constData());
        const std::unique_ptr<MountedImage> drive =
            MountedImage::mount(DriveFileSystem::Ext4, image, folder.filePath("d"), false, &reason);
        QVERIFY2(drive, reason.constData());
        // Opened before the run: a sync through it reports any write-back that failed since.
        const int driveFd = ::open(QFile::encodeName(drive->path()).constData(),
                                   O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(driveFd >= 0);
        const auto closeDrive = qScopeGuard([&] { ::close(driveFd); });
        {
            struct statvfs space;
            QCOMPARE(::statvfs(QFile::encodeName(folder.filePath("small")).constData(), &space), 0);
            const qint64 room = qint64(space.f_bavail) * qint64(space.f_frsize) - 1 * MiB;
            QFile filler(folder.filePath(QStringLiteral("small/filler")));
            QVERIFY(room > 0 && filler.open(QIODevice::WriteOnly));
            QCOMPARE(::posix_fallocate(filler.handle(), 0, room), 0);
        }

        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"),
                           QStringLiteral("c=%1/c;d=%2").arg(m_work, drive->path()));
        process.setProcessEnvironment(environment);
        const QString list = writeList(files, QStringLiteral("full.list"), &reason);
        QVERIFY2(!list.isEmpty(), reason.constData());
        process.start(QStringLiteral(TARNWICK_BATCH_PROGRAM), batchArguments(list));
        QVERIFY(process.waitForStarted());
        QVERIFY2(process.waitForFinished(120000), "tarnwick-batch did not end");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);

        struct statvfs driveState;
        const bool failed = ::syncfs(driveFd) != 0 || (::fstatvfs(driveFd, &driveState) == 0 &&
                                                       (driveState.f_flag & ST_RDONLY));
        if (!failed)
            QSKIP("the drive took every write-back here; the fault could not be made");

        const QStringList log = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        const QStringList errors = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
        const qsizetype listAt = errors.indexOf(QStringLiteral("Not copied:"));
        const QStringList messages = errors.mid(0, listAt < 0 ? errors.size() : listAt);
        QStringList notCopied = listAt < 0 ? QStringList() : errors.mid(listAt + 1);
        notCopied.removeAll(QString());
        qInfo("exit status %d, %lld files not copied; standard error begins: %s",
              process.exitCode(), qlonglong(notCopied.size()),
              qPrintable(messages.mid(0, 4).join(u" | ")));

        Findings findings;
        const QString program = QStringLiteral("the program");
        if (process.exitCode() != 1)
            findings.add(program, QStringLiteral("exit status"),
                         QStringLiteral("exited with %1, not 1").arg(process.exitCode()));
        if (notCopied.isEmpty())
            findings.add(program, QStringLiteral("report"),
                         QStringLiteral("lists no file under \"Not copied:\""));
        else if (std::none_of(notCopied.cbegin(), notCopied.cend(), [&](const QString& path) {
                     return std::any_of(messages.cbegin(), messages.cend(),
                                        [&](const QString& line) { return line.contains(path); });
                 }))
            findings.add(program, QStringLiteral("report"),
                         QStringLiteral("no message on standard error names a file not copied"));
        const QSet<QString> claimed = claimedInLog(log);
        QSet<QString> whole;
        for (const RunFile& file : files) {
            const bool inLog = claimed.contains(file.pathText());
            const bool listed = notCopied.contains(file.pathText());
            if (inLog && listed)
                findings.add(program, QStringLiteral("claimed and not copied"), file.pathText());
            if (!inLog && !listed)
                findings.add(program, QStringLiteral("neither claimed nor listed"),
                             file.pathText());
            if (inLog)
                whole.insert(file.backup());
        }

        // What the drive holds, as the next mount after its check finds it.
        QThread::msleep(SettleMilliseconds);
        const QString copy = m_work + QStringLiteral("/full-medium.img");
        const auto removeCopy = qScopeGuard([&] { QFile::remove(copy); });
        QVERIFY2(copyMedium(image, drive->device(), copy, &reason), reason.constData());
        const std::unique_ptr<MountedImage> medium = mountAfterRepair(
            DriveFileSystem::Ext4, copy, folder.filePath(QStringLiteral("medium")), &reason);
        QVERIFY2(medium, reason.constData());
        checkDrive(medium->path(), files, whole, true, QStringLiteral("the drive"), findings);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.report()));
    }
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_power_cut.moc"
