/*
 * Checks the host file services, which map drive-letter paths written with backslashes onto
 * folders of a temporary host tree. The checks cover case-blind path resolution, a current folder
 * kept per drive, drive readiness, folder creation, listings, length, time stamp and attributes,
 * and copies. init builds a fresh DriveTree (c and d as folders, n with no folder) and then
 * HostFileServices over its table, so no test sees another's changes. The helpers write and read
 * raw host bytes through POSIX calls, so each answer from the services is checked against what is
 * really on disk. cleanup drops the services before the tree.
 */
#include "files/copy/leftover_copies.h"
#include "files/copy/write_copy.h"
#include "files/host_file_services.h"
#include "tests/support/drive_tree.h"
#include "tests/support/plain_user.h"
#include "tests/support/recording_progress.h"
#include "tests/support/source_list.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

// The user's permission mask for one test.
class ScopedUmask {
public:
    // umask returns the mask it replaces, so the constructor both sets the test's mask and keeps
    // the old one in a single call.
    explicit ScopedUmask(mode_t mask)
        : m_old(umask(mask)) {}
    // The mask belongs to the whole process, so it must go back before later test functions create
    // files and folders.
    ~ScopedUmask() { umask(m_old); }

private:
    // The process mask from before the constructor, put back by the destructor.
    mode_t m_old;
};

} // namespace

// Drives c: and d: are two folders of a temporary tree; n: names a folder that is missing.
// Paths in the tree are written as raw host bytes, so that names which no path text can
// spell can be made as well.
class TestHostFileServices : public QObject {
    Q_OBJECT

    std::unique_ptr<DriveTree> m_tree;
    // Built in init after the whole fixture is on disk, and reset in cleanup before the tree it
    // reads.
    std::unique_ptr<HostFileServices> m_files;

    // Only the tree's own path goes through QFile::encodeName; relative is appended as raw bytes.
    // That lets a name like "bad\xff.txt" reach the file system unchanged, e.g. "c/Work" gives
    // "<tree>/c/Work".
    QByteArray host(const QByteArray& relative) const {
        return QFile::encodeName(m_tree->path()) + '/' + relative;
    }
    bool makeFile(const QByteArray& relative, const QByteArray& content = {}) {
        // O_TRUNC lets a test rewrite a file the fixture made; the new file's mode is 0644 less
        // the process umask.
        const int fd = open(host(relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        // A short write counts as failure, but close still runs before the result is returned.
        // Empty content writes zero bytes, and 0 == 0 counts as written.
        const bool written = write(fd, content.constData(), content.size()) == content.size();
        return close(fd) == 0 && written;
    }
    // One copy in a run of its own, on the drive when it returns: what it came to.
    CopyResult copyFile(const QString& source, const QString& target) {
        RecordingProgress progress;
        const SourceList sources;
        // The run has no check and an empty source list, so its result depends only on the two
        // paths and what is on disk.
        const std::unique_ptr<CopySession> session =
            m_files->StartRun(progress, CopyCheck::None, sources);
        const CopyResult copy = session->Copy({source, target});
        const QList<CopyResult> settled = session->Finish();
        // A copy that reports pending is settled by Finish, whose first result says whether it
        // reached the drive. If Copy was not pending, or Finish settled nothing, the immediate
        // result is returned.
        return copy.pending && !settled.isEmpty() ? settled.first() : copy;
    }
    bool makeFolder(const QByteArray& relative) {
        // mkdir fails on a name that already exists, so the fixture never quietly reuses a folder.
        return mkdir(host(relative).constData(), 0755) == 0;
    }
    bool makeLink(const QByteArray& target, const QByteArray& relative) {
        // The target text is stored as given and read relative to the link's own folder; "nowhere"
        // makes a dangling link.
        return symlink(target.constData(), host(relative).constData()) == 0;
    }
    bool exists(const QByteArray& relative) const {
        // lstat does not follow links, so a dangling link still counts as existing.
        struct stat info;
        return lstat(host(relative).constData(), &info) == 0;
    }
    QByteArray content(const QByteArray& relative) const {
        QFile file(QFile::decodeName(host(relative)));
        // A missing or unreadable file yields this marker text, so a failed comparison shows it
        // instead of an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    QStringList hostNames(const QByteArray& relative) const {
        // Hidden and System are included so dot names and special entries count as well; only .
        // and .. are left out.
        return QDir(QFile::decodeName(host(relative)))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private slots:
    void init() {
        // n gets no folder here; driveBecomesReadyWhenItsFolderAppears makes it later to show
        // readiness is checked again.
        m_tree = std::make_unique<DriveTree>(DriveTree::Drives{
            {'c', "c"},
            {'d', "d"},
            {'n', "n", false},
        });
        QVERIFY(m_tree->isValid());
        QVERIFY(makeFolder("c/Work") && makeFolder("c/Work/Sub"));
        QVERIFY(makeFile("c/Work/a.txt", "hello"));
        // Both abc and ABC can exist only where the file system tells cases apart; the resolution
        // rows rely on having both.
        QVERIFY(makeFolder("c/Mix") && makeFile("c/Mix/abc", "lower") &&
                makeFile("c/Mix/ABC", "upper"));
        QVERIFY(makeFolder("c/Mix/\xc3\x89t\xc3\xa9")); // Été
        QVERIFY(makeFolder("c/Odd") && makeFile("c/Odd/good.txt", "good"));
        // The host name "a\b.txt" holds a backslash. The path text c:\Odd\a\b.txt therefore splits
        // into folder a and file b.txt, and never reaches this file.
        QVERIFY(makeFile("c/Odd/a\\b.txt", "backslash") && makeFolder("c/Odd/a"));
        // Byte 0xff never occurs in UTF-8, so this name has no text form.
        QVERIFY(makeFile("c/Odd/bad\xff.txt", "not UTF-8"));
        // 0xc3 opens a two-byte UTF-8 sequence that the name ends before finishing.
        QVERIFY(makeFile("c/Odd/cut\xc3", "cut sequence"));
        // A folder whose host name holds a backslash, which path text cannot name.
        QVERIFY(makeFolder("c/Odd/x\\y"));
        m_files = std::make_unique<HostFileServices>(m_tree->table());
    }
    void cleanup() {
        // QTemporaryDir removes only names that it can spell.
        unlink(host("c/Odd/bad\xff.txt").constData());
        // Both names are invalid UTF-8, so they are removed here by their raw bytes before the
        // temporary tree goes.
        unlink(host("c/Odd/cut\xc3").constData());
        // The services go before the tree whose folders their drive table names.
        m_files.reset();
        m_tree.reset();
    }

    void startsAtTheRootOfC() {
        QCOMPARE(m_files->currentDrive(), QChar(u'c'));
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\"));
        // The drive letter is matched case-blind, but the folder text always uses the small
        // letter.
        QCOMPARE(m_files->currentFolder(u'D'), QStringLiteral("d:\\"));
    }

    void resolution_data() {
        QTest::addColumn<QString>("path");
        // Each row either names the host path relative to the tree or, when empty, requires
        // HostPath to give none.
        QTest::addColumn<QByteArray>("expected"); // below the tree; empty: no host path

        QTest::newRow("exact") << "c:\\Work\\a.txt" << QByteArray("c/Work/a.txt");
        QTest::newRow("drive and names in other case")
            << "C:\\WORK\\A.TXT" << QByteArray("c/Work/a.txt");
        QTest::newRow("doubled backslashes")
            << "c:\\\\Work\\\\\\a.txt" << QByteArray("c/Work/a.txt");
        QTest::newRow("forward slashes") << "c:/Work/a.txt" << QByteArray("c/Work/a.txt");
        QTest::newRow("closing backslash") << "c:\\Work\\" << QByteArray("c/Work");
        QTest::newRow("exact lower case first") << "c:\\Mix\\abc" << QByteArray("c/Mix/abc");
        QTest::newRow("exact upper case first") << "c:\\Mix\\ABC" << QByteArray("c/Mix/ABC");
        // Neither abc nor ABC matches "Abc" exactly. ABC is taken because 'A' (0x41) comes before
        // 'a' (0x61) in byte order.
        QTest::newRow("case-blind picks the first in byte order")
            << "c:\\mix\\Abc" << QByteArray("c/Mix/ABC");
        // Case folding covers É and é too, not only ASCII letters.
        QTest::newRow("case-blind beyond ASCII")
            << QStringLiteral("c:\\MIX\\éTÉ") << QByteArray("c/Mix/\xc3\x89t\xc3\xa9");
        QTest::newRow("last name in other case, folders as spelt")
            << "c:\\Work\\A.TXT" << QByteArray("c/Work/a.txt");
        QTest::newRow("relative, last name in other case")
            << "Work\\SUB" << QByteArray("c/Work/Sub");
        // Existing folders take their on-disk spelling (work becomes Work); names past them keep
        // the case they were written in.
        QTest::newRow("missing names keep their spelling")
            << "c:\\work\\New\\x.TXT" << QByteArray("c/Work/New/x.TXT");
        // Resolution does not require each name before the last to be a folder; a path below a
        // file still maps to a host path.
        QTest::newRow("below a file") << "c:\\work\\A.txt\\x" << QByteArray("c/Work/a.txt/x");
        QTest::newRow("dot") << "c:\\.\\Work\\.\\a.txt" << QByteArray("c/Work/a.txt");
        QTest::newRow("dot-dot") << "c:\\Work\\Sub\\..\\a.txt" << QByteArray("c/Work/a.txt");
        // .. at the drive's root stays there, so c:\..\..\work still lands in c/Work and never
        // leaves the drive's folder.
        QTest::newRow("dot-dot stops at the drive folder")
            << "c:\\..\\..\\work" << QByteArray("c/Work");
        // .. is applied to the text, so it also leaves a folder that does not exist.
        QTest::newRow("dot-dot out of a missing folder")
            << "c:\\Nope\\..\\work\\SUB" << QByteArray("c/Work/Sub");
        QTest::newRow("relative to the current folder")
            << "work\\a.txt" << QByteArray("c/Work/a.txt");
        // A leading backslash with no drive uses the current drive, which is c at the start.
        QTest::newRow("rooted without drive") << "\\work" << QByteArray("c/Work");
        QTest::newRow("bare drive") << "d:" << QByteArray("d");
        QTest::newRow("drive root") << "D:\\" << QByteArray("d");
        QTest::newRow("unknown drive") << "q:\\x" << QByteArray();
        // n is in the table but has no folder, so it gives no host path, just as an unknown letter
        // does.
        QTest::newRow("drive that is not ready") << "n:\\x" << QByteArray();
        QTest::newRow("NUL") << QStringLiteral("c:\\Work\\a") + QChar(0) + QStringLiteral(".txt")
                             << QByteArray();
        // A lone surrogate has no UTF-8 form, so no host path can be built from it.
        QTest::newRow("lone surrogate")
            << QStringLiteral("c:\\Work\\") + QChar(0xd800) << QByteArray();
        // Here A matches folder a case-blind, and the missing B.txt keeps its spelling.
        QTest::newRow("backslash in a host name is a separator here")
            << "c:\\Odd\\A\\B.txt" << QByteArray("c/Odd/a/B.txt");
        // U+FFFD is encoded as the bytes EF BF BD, so the resolved name differs from the file
        // whose raw byte is 0xff.
        QTest::newRow("replacement character never matches bytes that are not UTF-8")
            << QStringLiteral("c:\\Odd\\bad\uFFFD.txt") << QByteArray("c/Odd/bad\xef\xbf\xbd.txt");
    }
    void resolution() {
        QFETCH(QString, path);
        QFETCH(QByteArray, expected);
        const std::optional<QByteArray> hostPath = m_files->HostPath(path);
        // has_value must match whether a host path was expected, so a row with no host path also
        // fails if one is given.
        QCOMPARE(hostPath.has_value(), !expected.isEmpty());
        if (hostPath)
            QCOMPARE(*hostPath, host(expected));
    }

    void driveAtTheHostRootMakesNoDoubleSlash() {
        HostFileServices files(DriveTable({{u'z', QStringLiteral("/")}}));
        QVERIFY(files.ChangeDrive(QStringLiteral("z:")));
        // The drive's folder is / itself; the result is "/" rather than "//".
        QCOMPARE(files.HostPath(QStringLiteral("z:\\")), std::optional(QByteArray("/")));
        // .. at / stays at /, and the closing backslash is dropped, giving "/proc".
        QCOMPARE(files.HostPath(QStringLiteral("z:\\..\\proc\\")),
                 std::optional(QByteArray("/proc")));
    }

    // An exact name wins even when it is a link that leads nowhere: another entry that
    // differs only in case is never taken for it.
    void exactBrokenLinkWinsOverAnotherCase() {
        // gone is a dangling link and GONE a one-byte file; only a case-sensitive file system can
        // hold both names.
        QVERIFY(makeLink("nowhere", "c/Mix/gone") && makeFile("c/Mix/GONE", "x"));
        QCOMPARE(m_files->HostPath(QStringLiteral("c:\\Mix\\gone")),
                 std::optional(host("c/Mix/gone")));
        // The exact name wins even though it leads nowhere, so there is no length rather than
        // GONE's.
        QVERIFY(!m_files->FileLength(QStringLiteral("c:\\Mix\\gone")));
        QVERIFY(!m_files->FileAttributes(QStringLiteral("c:\\Mix\\gone")));
        QCOMPARE(m_files->FileLength(QStringLiteral("c:\\Mix\\GONE")), qint64(1));
        // The folder is matched case-blind while GONE itself is spelt exactly.
        QCOMPARE(m_files->FileLength(QStringLiteral("c:\\mix\\GONE")), qint64(1));
    }

    void unwritableNamesAreNeverOfferedNorMatched() {
        // Only good.txt is offered: a\b.txt, bad\xff.txt and cut\xc3 have no name the path syntax
        // can write.
        QCOMPARE(m_files->ListFolderFiles(QStringLiteral("c:\\Odd"), QStringLiteral("*.*")),
                 std::optional(QStringList{"good.txt"}));
        // The folder x\y is left out for the same reason; only a is listed.
        QCOMPARE(m_files->ListSubFolders(QStringLiteral("c:\\Odd")),
                 std::optional(QStringList{"a"}));
        // Each entry is either split at the backslash, carries U+FFFD in place of the bad byte, or
        // drops it; none reaches a host file.
        const QStringList unreachable{
            QStringLiteral("c:\\Odd\\a\\b.txt"),      QStringLiteral("c:\\Odd\\bad\uFFFD.txt"),
            QStringLiteral("c:\\Odd\\BAD\uFFFD.TXT"), QStringLiteral("c:\\Odd\\bad.txt"),
            QStringLiteral("c:\\Odd\\cut"),           QStringLiteral("c:\\Odd\\CUT\uFFFD"),
            QStringLiteral("c:\\Odd\\x\\y"),
        };
        for (const QString& path : unreachable) {
            QVERIFY2(!m_files->FileLength(path), qPrintable(path));
            QVERIFY2(!m_files->FileAttributes(path), qPrintable(path));
            // Every copy goes to the same target, so the check after the loop covers all seven
            // paths at once.
            QVERIFY2(!copyFile(path, QStringLiteral("d:\\copy")).copied(), qPrintable(path));
        }
        QVERIFY(!exists("d/copy"));
    }

    void cursorPerDriveAsTheFolderChainUsesIt() {
        QVERIFY(m_files->ChangeDrive(QStringLiteral("d:")));
        QCOMPARE(m_files->currentDrive(), QChar(u'd'));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("d:\\")));
        QVERIFY(m_files->MakeFolder(QStringLiteral("bak")));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("bak")));
        QCOMPARE(m_files->currentFolder(u'd'), QStringLiteral("d:\\bak"));
        QVERIFY(m_files->MakeFolder(QStringLiteral("Sub")));
        // Sub already exists, and the case-blind match refuses sub.
        QVERIFY(!m_files->MakeFolder(QStringLiteral("sub")));
        // The cursor takes the on-disk spelling Sub, not the SUB that was asked for.
        QVERIFY(m_files->ChangeFolder(QStringLiteral("SUB")));
        QCOMPARE(m_files->currentFolder(u'd'), QStringLiteral("d:\\bak\\Sub"));
        QVERIFY(exists("d/bak/Sub"));
        // Moving d's cursor leaves c's current folder where it was.
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\"));

        // Another drive keeps its own cursor; a bare drive names its current folder.
        QVERIFY(makeFile("d/bak/Sub/f.txt"));
        // ChangeDrive accepts a letter followed by a colon and backslash, in capitals too.
        QVERIFY(m_files->ChangeDrive(QStringLiteral("C:\\")));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("work")));
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\Work"));
        QCOMPARE(m_files->currentFolder(u'd'), QStringLiteral("d:\\bak\\Sub"));
        // A bare d: stands for d's current folder, d:\bak\Sub, where f.txt was put.
        QCOMPARE(m_files->ListFolderFiles(QStringLiteral("d:"), QStringLiteral("*.*")),
                 std::optional(QStringList{"f.txt"}));
        QCOMPARE(m_files->ExistingFolderText(QStringLiteral("d:")),
                 std::optional(QStringLiteral("d:\\bak\\Sub")));
        // Empty folder text means the current folder of the current drive, c:\Work. Sub is a
        // folder, so only a.txt is listed.
        QCOMPARE(m_files->ListFolderFiles(QString(), QStringLiteral("*.*")),
                 std::optional(QStringList{"a.txt"}));

        // The root of another drive moves that drive's cursor, not the current drive.
        QVERIFY(m_files->ChangeFolder(QStringLiteral("d:\\")));
        QCOMPARE(m_files->currentFolder(u'd'), QStringLiteral("d:\\"));
        QCOMPARE(m_files->currentDrive(), QChar(u'c'));

        QVERIFY(m_files->ChangeFolder(QStringLiteral("..")));
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\"));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("..")));
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\"));
    }

    void changeFolderFailsAndKeepsTheCursor_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("a file") << "c:\\Work\\a.txt";
        QTest::newRow("missing") << "Nope";
        QTest::newRow("below a missing folder") << "c:\\Nope\\Sub";
        QTest::newRow("unknown drive") << "q:\\";
        QTest::newRow("drive that is not ready") << "n:\\";
        // A NUL in the name cannot pass to the host, so the change must fail.
        QTest::newRow("NUL") << QStringLiteral("Sub") + QChar(0);
    }
    void changeFolderFailsAndKeepsTheCursor() {
        QFETCH(QString, path);
        // The cursor is first moved away from the root so the check can tell whether a failed
        // change kept it.
        QVERIFY(m_files->ChangeFolder(QStringLiteral("c:\\Work")));
        QVERIFY(!m_files->ChangeFolder(path));
        QCOMPARE(m_files->currentDrive(), QChar(u'c'));
        QCOMPARE(m_files->currentFolder(u'c'), QStringLiteral("c:\\Work"));
    }

    void changeDriveFailsAndKeepsTheDrive_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown drive") << "q:";
        // A drive that is not ready is refused even when the text closes with a backslash.
        QTest::newRow("not ready") << "n:\\";
        QTest::newRow("empty") << "";
        // A digit is not a drive letter.
        QTest::newRow("no letter") << "1:";
    }
    void changeDriveFailsAndKeepsTheDrive() {
        QFETCH(QString, text);
        // A letter alone, with no colon, is accepted.
        QVERIFY(m_files->ChangeDrive(QStringLiteral("d")));
        QVERIFY(!m_files->ChangeDrive(text));
        QCOMPARE(m_files->currentDrive(), QChar(u'd'));
    }

    // The services decide readiness as the drive table does.
    void readinessAgreesWithTheDriveTable_data() {
        QTest::addColumn<QByteArray>("folder"); // what the drive's folder is, below the tree
        QTest::newRow("folder") << QByteArray("c/Work");
        // A link in the tree root that points to c/Work; it is made inside the test function.
        QTest::newRow("link to a folder") << QByteArray("toWork");
        QTest::newRow("file") << QByteArray("c/Work/a.txt");
        QTest::newRow("link to a file") << QByteArray("toFile");
        QTest::newRow("missing") << QByteArray("n");
    }
    void readinessAgreesWithTheDriveTable() {
        QFETCH(QByteArray, folder);
        // Both links hold absolute host targets, so they resolve wherever they are read from.
        QVERIFY(makeLink(host("c/Work"), "toWork") && makeLink(host("c/Work/a.txt"), "toFile"));
        // A fresh services object over a single drive x, so only the folder row decides readiness.
        HostFileServices files(DriveTable({{u'x', QFile::decodeName(host(folder))}}));
        const bool ready = files.driveTable().isReady(u'x');
        QCOMPARE(files.ChangeDrive(QStringLiteral("x:")), ready);
        QCOMPARE(files.ChangeFolder(QStringLiteral("x:\\")), ready);
        QCOMPARE(files.HostPath(QStringLiteral("x:\\y")).has_value(), ready);
        // Only a folder, or a link that leads to one, makes the drive ready; a file or a missing
        // path does not.
        QCOMPARE(ready, folder == "c/Work" || folder == "toWork");
    }

    void driveBecomesReadyWhenItsFolderAppears() {
        // n has no folder yet, so it can neither become the current drive nor be listed.
        QVERIFY(!m_files->ChangeDrive(QStringLiteral("n:")));
        QVERIFY(!m_files->ListFolderFiles(QStringLiteral("n:"), QStringLiteral("*.*")));
        QVERIFY(makeFolder("n"));
        QVERIFY(m_files->ChangeDrive(QStringLiteral("n:")));
        // After the folder appears, the listing is an empty list rather than none, so readiness is
        // checked again and not fixed when the services were built.
        QCOMPARE(m_files->ListFolderFiles(QStringLiteral("n:"), QStringLiteral("*.*")),
                 std::optional(QStringList()));
    }

    void makeFolderRefusesWhatExists_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("folder") << "Work";
        QTest::newRow("folder in other case") << "WORK";
        // A file blocks a folder of the same name in any case.
        QTest::newRow("file in other case") << "c:\\work\\A.TXT";
        QTest::newRow("non-ASCII folder in other case") << QStringLiteral("c:\\Mix\\éTÉ");
        QTest::newRow("drive root") << "c:\\";
        // A missing parent is never created, so the folder cannot be made.
        QTest::newRow("parent missing") << "c:\\Nope\\x";
        QTest::newRow("below a file") << "c:\\Work\\a.txt\\x";
        // The check afterwards confirms that the attempt made no n folder either.
        QTest::newRow("drive that is not ready") << "n:\\x";
    }
    void makeFolderRefusesWhatExists() {
        QFETCH(QString, name);
        // Listing three folders before and after shows that a refused MakeFolder left nothing
        // behind in any of them.
        const QStringList before = hostNames("c") + hostNames("c/Work") + hostNames("c/Mix");
        QVERIFY(!m_files->MakeFolder(name));
        QCOMPARE(hostNames("c") + hostNames("c/Work") + hostNames("c/Mix"), before);
        QVERIFY(!exists("n"));
    }

    void makeFolderFollowsTheUmask_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // The created folder keeps the mode bits the mask leaves: 0755 under 022 and 0700 under
        // 077.
        QTest::newRow("022") << 022 << 0755;
        QTest::newRow("077") << 077 << 0700;
    }
    void makeFolderFollowsTheUmask() {
        QFETCH(int, mask);
        QFETCH(int, mode);
        // Held as a local so the old mask returns even when a failed check leaves the function
        // early.
        const ScopedUmask scopedMask{mode_t(mask)};
        QVERIFY(m_files->MakeFolder(QStringLiteral("c:\\work\\New")));
        struct stat info;
        QCOMPARE(stat(host("c/Work/New").constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(int(info.st_mode & 07777), mode);
    }

    void listFolderFiles_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("expected");
        // Expected order is case-blind, with names equal but for case in byte order, so A.txt
        // comes before a.txt. A link to a file is listed as a file.
        const QStringList all{".hidden", "A.txt", "a.txt", "b.txt", "link-file", "Zeta"};
        QTest::newRow("*.*") << "*.*" << all;
        QTest::newRow("*") << "*" << all;
        // Patterns match case-blind: *.TXT finds .txt names.
        QTest::newRow("extension in other case")
            << "*.TXT" << QStringList{"A.txt", "a.txt", "b.txt"};
        QTest::newRow("question mark") << "?.txt" << QStringList{"A.txt", "a.txt", "b.txt"};
        // z* finds Zeta despite the capital.
        QTest::newRow("leading letter") << "z*" << QStringList{"Zeta"};
        QTest::newRow("no match") << "*.doc" << QStringList();
    }
    void listFolderFiles() {
        QFETCH(QString, pattern);
        QFETCH(QStringList, expected);
        QVERIFY(makeFolder("c/List"));
        for (const char* name : {"b.txt", "A.txt", "a.txt", ".hidden", "Zeta"})
            QVERIFY(makeFile(QByteArray("c/List/") + name));
        // A name that starts with TemporaryCopyPrefix is a leftover copy and appears in no row.
        QVERIFY(makeFile(QByteArray("c/List/") + TemporaryCopyPrefix + "a.txt"));
        QVERIFY(makeFolder("c/List/Folder") && makeFolder("c/List/.folder"));
        QVERIFY(makeLink("b.txt", "c/List/link-file"));
        QVERIFY(makeLink("Folder", "c/List/link-folder"));
        QVERIFY(makeLink("nowhere", "c/List/dangling"));
        // A pipe is neither a file nor a folder, so neither listing shows it.
        QVERIFY(mkfifo(host("c/List/pipe").constData(), 0644) == 0);

        // The folder is written in other case to show the listing resolves it first.
        QCOMPARE(m_files->ListFolderFiles(QStringLiteral("C:\\LIST"), pattern),
                 std::optional(expected));
        // Hidden folders and a link to a folder count as subfolders; the dangling link counts as
        // neither.
        QCOMPARE(m_files->ListSubFolders(QStringLiteral("c:\\list")),
                 std::optional(QStringList{".folder", "Folder", "link-folder"}));
    }

    // Case-blind order holds beyond ASCII, and names that differ only in case keep their
    // exact order; accented letters come after every unaccented one.
    void listingOrderBeyondAscii() {
        QVERIFY(makeFolder("c/Acc"));
        for (const char* name : {"z", "\xc3\xa9t\xc3\xa9", "eu", "\xc3\x89t\xc3\xa9", "\xc3\x88ve"})
            QVERIFY(makeFile(QByteArray("c/Acc/") + name));
        // È (U+00C8) comes before É (U+00C9), so Ève comes first. Été and été fold to the same
        // name, and É (0xC3 0x89) beats é (0xC3 0xA9) in byte order.
        QCOMPARE(m_files->ListFolderFiles(QStringLiteral("c:\\Acc"), QStringLiteral("*.*")),
                 std::optional(QStringList{"eu", "z", QStringLiteral("Ève"), QStringLiteral("Été"),
                                           QStringLiteral("été")}));
    }

    void listingsFailForWhatIsNoFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("missing") << "c:\\Nope";
        QTest::newRow("a file") << "c:\\Work\\a.txt";
        QTest::newRow("unknown drive") << "q:";
        QTest::newRow("drive that is not ready") << "n:";
    }
    void listingsFailForWhatIsNoFolder() {
        QFETCH(QString, folder);
        // A file, a missing path or a drive that is not ready gives none from all three calls, not
        // an empty list.
        QVERIFY(!m_files->ListFolderFiles(folder, QStringLiteral("*.*")));
        QVERIFY(!m_files->ListSubFolders(folder));
        QVERIFY(!m_files->ExistingFolderText(folder));
    }

    void listingFailsForAnUnreadableFolder() {
        // Root may list any folder: it hands c/Work to the plain user that runs the check.
        if (geteuid() == 0) {
            // The plain user must be able to pass through the tree and c to reach c/Work.
            QCOMPARE(chmod(QFile::encodeName(m_tree->path()).constData(), 0755), 0);
            QCOMPARE(chmod(host("c").constData(), 0755), 0);
            // Owning c/Work lets the plain user take its own read permission away in the check.
            QCOMPARE(chown(host("c/Work").constData(), Nobody, Nobody), 0);
        }
        // The check runs as a plain user; a non-empty returned text is its failure message.
        TARNWICK_CHECK_AS_PLAIN_USER(m_tree->path(QStringLiteral("c/Work")), [this] {
            // 0300 keeps write and search for the owner but removes read, so a listing must fail.
            if (chmod(host("c/Work").constData(), 0300) != 0)
                return QByteArray("cannot take the right to read c/Work away");
            const bool listed =
                m_files->ListFolderFiles(QStringLiteral("c:\\Work"), QStringLiteral("*.*"))
                    .has_value();
            // The permission goes back before returning so cleanup can remove the folder.
            chmod(host("c/Work").constData(), 0755);
            return listed ? QByteArray("c:\\Work was listed though it may not be read")
                          : QByteArray();
        });
    }

    void fileLengthOfALargeSparseFile() {
        // 3 × 2^30 + 5 = 3221225477 bytes, past any 32-bit length.
        const qint64 length = (qint64(3) << 30) + 5;
        const int fd = open(host("c/big").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        // ftruncate grows the file without writing data, so the file takes almost no space.
        const bool grown = ftruncate(fd, length) == 0;
        close(fd);
        if (!grown)
            QSKIP("this file system cannot hold a file of 3 GiB");
        // The name is matched case-blind, and the full 64-bit length must come back.
        QCOMPARE(m_files->FileLength(QStringLiteral("c:\\BIG")), std::optional(length));
    }

    void fileLength_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("expected"); // -1: no length
        QTest::newRow("file") << "c:\\Work\\a.txt" << qint64(5);
        // A folder reports length 0 rather than none.
        QTest::newRow("folder") << "c:\\Work" << qint64(0);
        QTest::newRow("missing") << "c:\\Work\\b.txt" << qint64(-1);
        QTest::newRow("unknown drive") << "q:\\a.txt" << qint64(-1);
    }
    void fileLength() {
        QFETCH(QString, path);
        QFETCH(qint64, expected);
        // No length reads as -1, which matches the row's marker.
        QCOMPARE(m_files->FileLength(path).value_or(-1), expected);
    }

    void fileTimeStampIsTheLastChangeInLocalTime() {
        const QDateTime changed(QDate(2002, 3, 5), QTime(14, 7, 31));
        // UTIME_OMIT leaves the access time unchanged. The change time is set from a QDateTime
        // with no zone, which is local time.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(changed.toSecsSinceEpoch()), 0}};
        QCOMPARE(utimensat(AT_FDCWD, host("c/Work/a.txt").constData(), times, 0), 0);
        const std::optional<QDateTime> stamp =
            m_files->FileTimeStamp(QStringLiteral("c:\\work\\a.txt"));
        QVERIFY(stamp);
        // The stamp comes back as local time, to the second, equal to the time that was set.
        QCOMPARE(stamp->timeSpec(), Qt::LocalTime);
        QCOMPARE(*stamp, changed);
        QCOMPARE(stamp->time(), QTime(14, 7, 31));
        // A missing file gives no stamp.
        QVERIFY(!m_files->FileTimeStamp(QStringLiteral("c:\\work\\b.txt")));
    }

    void fileAttributes_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("expected"); // -1: no attributes
        // Rows show a folder as 16 and a file as 32; read-only adds 1 (33, 17) and a leading dot
        // adds 2 (34, 18).
        QTest::newRow("folder") << "c:\\Work" << 16;
        QTest::newRow("file") << "c:\\Work\\a.txt" << 32;
        QTest::newRow("read-only file") << "c:\\ro.txt" << 33;
        QTest::newRow("read-only folder") << "c:\\RO" << 17;
        QTest::newRow("dot file") << "c:\\.dot" << 34;
        // .DotDir finds the folder .dotdir case-blind.
        QTest::newRow("dot folder") << "c:\\.DotDir" << 18;
        // A link to a file reports its target's attributes, while a dangling link reports none.
        QTest::newRow("link to a file") << "c:\\link" << 32;
        QTest::newRow("drive root") << "c:\\" << 16;
        QTest::newRow("drive root, two backslashes") << "c:\\\\" << 16;
        QTest::newRow("folder with closing backslash") << "c:\\Work\\" << 16;
        QTest::newRow("missing") << "c:\\Work\\b.txt" << -1;
        QTest::newRow("dangling link") << "c:\\dangling" << -1;
    }
    void fileAttributes() {
        QFETCH(QString, path);
        QFETCH(int, expected);
        // The fixture is built inside each row's run because init rebuilds the tree for every row.
        QVERIFY(makeFile("c/ro.txt") && chmod(host("c/ro.txt").constData(), 0444) == 0);
        QVERIFY(makeFolder("c/RO") && chmod(host("c/RO").constData(), 0555) == 0);
        QVERIFY(makeFile("c/.dot") && makeFolder("c/.dotdir"));
        QVERIFY(makeLink("Work/a.txt", "c/link") && makeLink("nowhere", "c/dangling"));
        const std::optional<quint32> attributes = m_files->FileAttributes(path);
        QCOMPARE(attributes ? int(*attributes) : -1, expected);
    }

    void existingFolderText_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // empty: no folder
        // The text gives each existing name as spelt on disk.
        QTest::newRow("spelt as on disk") << "c:\\work\\SUB"
                                          << "c:\\Work\\Sub";
        QTest::newRow("drive root") << "C:\\"
                                    << "c:\\";
        // A bare drive gives c's current folder, which is still the root.
        QTest::newRow("bare drive") << "c:"
                                    << "c:\\";
        QTest::newRow("doubled backslashes") << "c:\\\\Work\\\\"
                                             << "c:\\Work";
        QTest::newRow("non-ASCII")
            << QStringLiteral("c:\\mix\\ÉTÉ") << QStringLiteral("c:\\Mix\\Été");
        // A file is not a folder, so it yields no text.
        QTest::newRow("a file") << "c:\\Work\\a.txt"
                                << "";
        QTest::newRow("missing") << "c:\\Work\\Nope"
                                 << "";
    }
    void existingFolderText() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const std::optional<QString> text = m_files->ExistingFolderText(path);
        QCOMPARE(text.value_or(QString()), expected);
        QCOMPARE(text.has_value(), !expected.isEmpty());
    }

    void copyFileResolvesBothPaths() {
        QVERIFY(
            copyFile(QStringLiteral("C:\\WORK\\A.TXT"), QStringLiteral("d:\\copy.txt")).copied());
        QCOMPARE(content("d/copy.txt"), QByteArray("hello"));
        // Abc resolves to ABC by byte order, and the target COPY.txt matches the existing copy.txt
        // case-blind and replaces it.
        QVERIFY(
            copyFile(QStringLiteral("c:\\mix\\Abc"), QStringLiteral("d:\\\\COPY.txt")).copied());
        QCOMPARE(content("d/copy.txt"), QByteArray("upper"));
        // No second name spelt in capitals was made beside copy.txt.
        QVERIFY(!exists("d/COPY.txt"));
        // A target folder that does not exist fails as a system error, not as an unreachable path.
        QCOMPARE(
            copyFile(QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("d:\\Nope\\copy.txt")).cause,
            CopyCause::SystemError);
        QCOMPARE(copyFile(QStringLiteral("c:\\Work"), QStringLiteral("d:\\w")).cause,
                 CopyCause::SourceNotFile);
        QCOMPARE(copyFile(QStringLiteral("c:\\Work\\gone.txt"), QStringLiteral("d:\\w")).cause,
                 CopyCause::SourceGone);
        // An unknown drive makes the target unreachable, even though the source is fine.
        QCOMPARE(copyFile(QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("q:\\x")).cause,
                 CopyCause::Unreachable);
    }

    // Where the file system tells cases apart and both spellings exist, a copy replaces
    // the one spelt as given, never the other.
    void copyReplacesTheExactNameBesideAnotherCase_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<QByteArray>("kept");
        QTest::newRow("small letters")
            << "c:\\Mix\\abc" << QByteArray("c/Mix/abc") << QByteArray("c/Mix/ABC");
        QTest::newRow("capitals") << "c:\\Mix\\ABC" << QByteArray("c/Mix/ABC")
                                  << QByteArray("c/Mix/abc");
    }
    void copyReplacesTheExactNameBesideAnotherCase() {
        QFETCH(QString, target);
        QFETCH(QByteArray, written);
        QFETCH(QByteArray, kept);
        // The other spelling's bytes are read before the copy so they can be compared after it.
        const QByteArray keptBytes = content(kept);

        QVERIFY(copyFile(QStringLiteral("c:\\Work\\a.txt"), target).copied());

        QCOMPARE(content(written), QByteArray("hello"));
        QCOMPARE(content(kept), keptBytes);
        // Still abc, ABC and Été: the copy left no extra name in the folder.
        QCOMPARE(hostNames("c/Mix").size(), 3);
    }

    // Names are found ignoring case without reading a folder for every copy into it; the
    // folder's own changes and those of other programs are seen all the same.
    void caseBlindLookupsFollowChanges() {
        QVERIFY(makeFolder("d/Bak"));
        // A copy made through another spelling replaces the one copy, and a later copy
        // sees it at once.
        QVERIFY(copyFile(QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("d:\\Bak\\Copy.TXT"))
                    .copied());
        // Written through another spelling, the second copy replaces Copy.TXT instead of adding
        // copy.txt.
        QVERIFY(
            copyFile(QStringLiteral("c:\\Mix\\abc"), QStringLiteral("d:\\bak\\copy.txt")).copied());
        QCOMPARE(hostNames("d/Bak"), QStringList{"Copy.TXT"});
        // The later copy's bytes are in the first spelling's file.
        QCOMPARE(content("d/Bak/Copy.TXT"), QByteArray("lower"));

        // Another program adds and removes names behind our back. The folder's times move
        // on explicitly: the kernel stamps changes only to a tick of a few milliseconds.
        const auto laterChange = [this](int seconds) {
            // Each call sets the change time to a new fixed second, 1000000001, then 1000000002,
            // then 1000000003, so every change looks newer than the one before.
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000 + seconds, 0}};
            return utimensat(AT_FDCWD, host("d/Bak").constData(), times, 0) == 0;
        };
        QVERIFY(makeFile("d/Bak/Other.txt", "other") && laterChange(1));
        // The added file is found both through the folder's on-disk spelling and through BAK.
        QCOMPARE(m_files->FileLength(QStringLiteral("d:\\BAK\\other.TXT")), qint64(5));
        QCOMPARE(m_files->FileLength(QStringLiteral("d:\\Bak\\other.TXT")), qint64(5));
        QVERIFY(unlink(host("d/Bak/Other.txt").constData()) == 0 && laterChange(2));
        // After removal, neither spelling finds it, so no stale answer is kept.
        QVERIFY(!m_files->FileLength(QStringLiteral("d:\\BAK\\other.TXT")).has_value());
        QVERIFY(!m_files->FileLength(QStringLiteral("d:\\Bak\\other.TXT")).has_value());

        // A name that another program adds between two copies is replaced by the second
        // one, not joined by a name that differs only in case.
        QVERIFY(makeFile("d/Bak/Third.txt", "third") && laterChange(3));
        // THIRD.txt finds Third.txt, added by another program, and replaces it.
        QVERIFY(copyFile(QStringLiteral("c:\\Work\\a.txt"), QStringLiteral("d:\\Bak\\THIRD.txt"))
                    .copied());
        QCOMPARE(hostNames("d/Bak"), (QStringList{"Copy.TXT", "Third.txt"}));
        QCOMPARE(content("d/Bak/Third.txt"), QByteArray("hello"));

        // A folder made by us is found in another case too.
        QVERIFY(m_files->ChangeDrive(QStringLiteral("d:")));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("d:\\")));
        QVERIFY(m_files->MakeFolder(QStringLiteral("New")));
        // The folder just made is found case-blind and blocks NEW.
        QVERIFY(!m_files->MakeFolder(QStringLiteral("NEW")));
        QVERIFY(m_files->ChangeFolder(QStringLiteral("nEw")));
        QCOMPARE(m_files->currentFolder(u'd'), QStringLiteral("d:\\New"));
    }
};

// Tests run under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestHostFileServices)
#include "test_host_file_services.moc"
