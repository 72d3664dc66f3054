// Names at the edges, each run through tarnwick-batch over temporary drives: names too long
// for the backup drive, told by the numbers, on ext4 (the temporary folder) and on exFAT
// where it can be mounted; and names holding characters that a terminal acts on, shown in
// one escaped form, the bytes printed checked as they are.

#include "tests/support/batch_fixture.h"
#include "tests/support/stick_file_system.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

const QByteArray EndLine = "END ------------------------------------";

// What the program printed, as the bytes it wrote, cut into lines.
struct RawResult {
    int exitCode = -1;
    QList<QByteArray> out;
    QList<QByteArray> err;
};

QList<QByteArray> linesOf(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

RawResult runRaw(const BatchFixture& f, const QStringList& arguments,
                 const QByteArray& input = QByteArray()) {
    QProcess process;
    f.startWith(process, arguments);
    RawResult result;
    if (!process.waitForStarted())
        return result;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = linesOf(process.readAllStandardOutput());
    result.err = linesOf(process.readAllStandardError());
    return result;
}

// The message of a copy that failed, for the file given, with its cause.
QList<QByteArray> failedMessage(const QByteArray& file, const QByteArray& cause) {
    return {"Error copying files, files not copied.",
            "Copying of directories is not allowed, only files are allowed.",
            file + ": " + cause + '.'};
}

QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray bytes;
    for (int i = 0; i < times; ++i)
        bytes += piece;
    return bytes;
}

} // namespace

class TestBatchNames : public QObject {
    Q_OBJECT

    // A file of c:\Work named by its bytes, backed up to the backup pivot given; the run's
    // result.
    RawResult backUp(BatchFixture& f, const QByteArray& name, const QString& backupPivot,
                     const QStringList& more = {}) {
        f.writeFile(QStringLiteral("c/Work/") + QString::fromUtf8(name), "data");
        return runRaw(f, QStringList{"--source-pivot", "c:\\Work", "--backup-pivot", backupPivot} +
                             more + QStringList{"c:\\Work\\" + QString::fromUtf8(name)});
    }

private slots:
    // A backup's name longer than its drive takes: the cause gives the length and the limit,
    // in bytes on ext4 and in characters on exFAT, where a name of 84 three-byte characters
    // with ".bck" (256 bytes, 88 characters) fits. A name that fits is copied.
    void nameTooLongForTheDrive_data() {
        QTest::addColumn<bool>("exFat");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("cause"); // empty: copied
        QTest::newRow("ext4, 252 bytes and .bck")
            << false << repeated("x", 252)
            << QByteArray("its backup's name would be 256 bytes long, and the backup drive "
                          "takes names of at most 255 bytes");
        QTest::newRow("ext4, 251 bytes and .bck") << false << repeated("x", 251) << QByteArray();
        QTest::newRow("ext4, 84 three-byte characters and .bck")
            << false << repeated("\xE2\x82\xAC", 84)
            << QByteArray("its backup's name would be 256 bytes long, and the backup drive "
                          "takes names of at most 255 bytes");
        QTest::newRow("exFAT, 252 characters and .bck")
            << true << repeated("x", 252)
            << QByteArray("its backup's name would be 256 characters long, and the backup "
                          "drive takes names of at most 255 characters");
        QTest::newRow("exFAT, 251 characters and .bck")
            << true << repeated("x", 251) << QByteArray();
        QTest::newRow("exFAT, 84 three-byte characters and .bck")
            << true << repeated("\xE2\x82\xAC", 84) << QByteArray();
    }
    void nameTooLongForTheDrive() {
        QFETCH(bool, exFat);
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, cause);
        BatchFixture f;
        std::unique_ptr<StickFileSystem> stick;
        if (exFat) {
            QByteArray reason;
            QVERIFY(QDir().mkpath(f.path("e")));
            stick = StickFileSystem::mount(StickFormat::ExFat, f.path("e"), 16, &reason);
            if (!stick)
                QSKIP(reason.constData());
            f.settings.insert(QStringLiteral("TARNWICK_DRIVES"),
                              f.drivesVariable() + QStringLiteral(";e=") + stick->path());
        }
        const RawResult result = backUp(f, name, exFat ? "e:\\" : "d:\\Bak");
        const QString backup = (exFat ? stick->path() : f.path("d/Bak")) + u'/' +
                               QString::fromUtf8(name) + QStringLiteral(".bck");
        if (cause.isEmpty()) {
            QCOMPARE(result.exitCode, 0);
            QCOMPARE(result.err, QList<QByteArray>{});
            QVERIFY(QFile::exists(backup));
            return;
        }
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err, (failedMessage("c:\\Work\\" + name, cause) +
                              QList<QByteArray>{"Not copied:", "c:\\Work\\" + name}));
        QVERIFY(!QFile::exists(backup));
    }

    // A backup whose path on this machine would be PATH_MAX bytes or more, in a folder that
    // can still be made: the cause gives the path's length and the most the system takes.
    void pathTooLongForTheSystem() {
        BatchFixture f;
        // The backup pivot's folder is longer than the source pivot's by 200 bytes: the file
        // fits on its drive, its backup does not.
        const QByteArray pivot = repeated("p", 200);
        QByteArray folder;
        while (QFile::encodeName(f.path("d/") + QString::fromLatin1(pivot + folder)).size() < 3900)
            folder += '/' + repeated("y", 100);
        const QByteArray name = repeated("n", 200);
        const QByteArray relative = folder.mid(1).replace('/', '\\');
        f.writeFile(QString::fromLatin1("c/Work/" + folder.mid(1) + '/' + name), "data");
        QVERIFY(QDir().mkpath(f.path("d/") + QString::fromLatin1(pivot)));
        const RawResult result = runRaw(
            f, {"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\" + QString::fromLatin1(pivot),
                "c:\\Work\\" + QString::fromLatin1(relative + '\\' + name)});
        const qsizetype length =
            QFile::encodeName(f.path("d/") + QString::fromLatin1(pivot + folder + '/' + name) +
                              QStringLiteral(".bck"))
                .size();
        QVERIFY(length >= 4096);
        const QByteArray file = "c:\\Work\\" + relative + '\\' + name;
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 (failedMessage(file, "its backup's path on this machine would be " +
                                          QByteArray::number(length) +
                                          " bytes long, and the system takes paths of at most "
                                          "4095 bytes") +
                  QList<QByteArray>{"Not copied:", file}));
    }

    // A name is shown in one form wherever it is printed: each character that a terminal
    // acts on, or that makes a text read otherwise, as "%" and the hex digits of its UTF-8
    // bytes; a "%" before two hex digits as "%25"; every other character as itself. The log
    // keeps two lines a file, and the backup has the real name.
    void namesAreShownEscaped_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("line feed") << QByteArray("a\nb.txt") << QByteArray("a%0Ab.txt");
        QTest::newRow("carriage return") << QByteArray("a\rb.txt") << QByteArray("a%0Db.txt");
        QTest::newRow("tab") << QByteArray("a\tb.txt") << QByteArray("a%09b.txt");
        QTest::newRow("escape sequence")
            << QByteArray("\x1b[31mred.txt") << QByteArray("%1B[31mred.txt");
        QTest::newRow("bell") << QByteArray("a\a.txt") << QByteArray("a%07.txt");
        QTest::newRow("delete") << QByteArray("a\x7f.txt") << QByteArray("a%7F.txt");
        QTest::newRow("C1 next line") << QByteArray("a\xC2\x85.txt") << QByteArray("a%C2%85.txt");
        QTest::newRow("C1 control sequence introducer") << QByteArray("\xC2\x9B"
                                                                      "2J.txt")
                                                        << QByteArray("%C2%9B2J.txt");
        QTest::newRow("line separator") << QByteArray("a\xE2\x80\xA8"
                                                      "b.txt")
                                        << QByteArray("a%E2%80%A8b.txt");
        QTest::newRow("right-to-left override")
            << QByteArray("a\xE2\x80\xAEtxt.exe") << QByteArray("a%E2%80%AEtxt.exe");
        QTest::newRow("percent alone") << QByteArray("50%.txt") << QByteArray("50%.txt");
        QTest::newRow("percent before hex digits")
            << QByteArray("%41.txt") << QByteArray("%2541.txt");
        QTest::newRow("a name that reads like an escape")
            << QByteArray("a%0Ab.txt") << QByteArray("a%250Ab.txt");
        QTest::newRow("non-ASCII letters")
            << QByteArray("\xC3\xA9t\xC3\xA9.txt") << QByteArray("\xC3\xA9t\xC3\xA9.txt");
    }
    void namesAreShownEscaped() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, shown);
        BatchFixture f;
        const RawResult result = backUp(f, name, QStringLiteral("d:\\Bak"));
        QCOMPARE(result.out, (QList<QByteArray>{"c:\\Work\\" + shown,
                                                "------>d:\\Bak\\" + shown + ".bck", EndLine}));
        QCOMPARE(result.err, QList<QByteArray>{});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(f.readFile("d/Bak/" + QString::fromUtf8(name) + QStringLiteral(".bck")),
                 QByteArray("data"));
    }

    // Where a file is not copied or not found, the lines that name it show it as the log does.
    void notCopiedAndNotFoundAreShownEscaped() {
        BatchFixture f;
        f.overwrite = false;
        f.writeFile(QStringLiteral("c/Work/a\nb.txt"), "new");
        f.writeFile(QStringLiteral("d/Bak/a\nb.txt.bck"), "old");
        const RawResult result =
            runRaw(f,
                   {"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak", "c:\\Work\\a\nb.txt",
                    "c:\\Work\\\x1b]0;gone\a", "--list", "-"},
                   "c:\\Work\\tab\there\n");
        QCOMPARE(result.out,
                 (QList<QByteArray>{"c:\\Work\\a%0Ab.txt",
                                    "------>d:\\Bak->a%0Ab.txt.bck EXISTS!. NOT Copied, "
                                    "Overwrite disabled.",
                                    EndLine}));
        QCOMPARE(result.err.first(2), (QList<QByteArray>{"Not found: c:\\Work\\%1B]0;gone%07",
                                                         "Not found: c:\\Work\\tab%09here"}));
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:")),
                 (QList<QByteArray>{"Not copied:", "c:\\Work\\a%0Ab.txt", "c:\\Work\\%1B]0;gone%07",
                                    "c:\\Work\\tab%09here"}));
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/a\nb.txt.bck")), QByteArray("old"));
    }

    // A list line that is not UTF-8 never reaches the terminal raw: a byte that is not is
    // shown as "%" and its hex digits. It names no file: neither the file of those bytes, as
    // a host name that is not UTF-8 is never matched, nor one whose name holds U+FFFD where
    // the byte was.
    void listLineNotUtf8IsShownByItsBytes() {
        BatchFixture f;
        for (const QByteArray& name : {QByteArray("a\xFF.txt"), QByteArray("a\xEF\xBF\xBD.txt")}) {
            const int made = ::open((QFile::encodeName(f.path("c/Work/")) + name).constData(),
                                    O_CREAT | O_WRONLY, 0644);
            QVERIFY(made >= 0);
            ::close(made);
        }
        const RawResult result =
            runRaw(f, {"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak", "--list", "-"},
                   "c:\\Work\\a\xFF.txt\n");
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QList<QByteArray>{EndLine});
        QCOMPARE(result.err, (QList<QByteArray>{"Not found: c:\\Work\\a%FF.txt",
                                                "Not copied:", "c:\\Work\\a%FF.txt"}));
        QVERIFY(!QFileInfo::exists(f.path("d/Bak")));
    }
};

QTEST_GUILESS_MAIN(TestBatchNames)
#include "test_batch_names.moc"
