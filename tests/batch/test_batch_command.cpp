/*
 * Runs the tarnwick-batch program as a child process over a temporary drive table whose drives c:
 * and d: are folders below one temporary folder. Each test checks the exit code, the log on
 * standard output, the messages on standard error and the files left on the drives. A few tests
 * call the option parser and request reader in this process instead, to see how --verify, --check
 * and a job's own choices combine. Tests write their files through the shared DriveTree, init
 * empties c and d before every test, and backups() reads back what a run left under d. The tests
 * expect exit code 0 when all went well, 1 when some file was not copied or a check found a
 * difference, and 2 when the command line or the job is refused.
 */
#include "batch/batch_options.h"
#include "batch/batch_request.h"
#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"
#include "tests/support/tree_snapshot.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <optional>

#include <unistd.h>

namespace {

// The last line of every log the tests read, for copies, restores and checks alike; it is compared
// exactly, dashes included.
const QString EndLine = QStringLiteral("END ------------------------------------");

// The options of a command line, where it is one; else the message that refuses it.
std::variant<tarnwick::BatchOptions, QString> parsed(const QStringList& arguments) {
    // Lets a test hold either outcome in one value: the options when parseBatchArguments returns
    // some, otherwise the text it put in error.
    QString error;
    std::optional<tarnwick::BatchOptions> options =
        tarnwick::parseBatchArguments(arguments, &error);
    if (!options)
        return error;
    return *options;
}

// The message that refused the options; empty where none did.
QString refusal(const std::variant<tarnwick::BatchOptions, QString>& options) {
    // get_if yields null when the variant holds options, so a successful parse gives an empty
    // string, which QVERIFY2 then prints harmlessly.
    const QString* message = std::get_if<QString>(&options);
    return message ? *message : QString();
}

// -1 where neither --verify nor --no-verify (nor a job) says, else whether copies are verified.
int verifyChoice(const std::optional<bool>& verify) {
    // Maps the optional to the int the data tables use: nullopt gives -1, false 0 and true 1, so
    // QCOMPARE can compare it with a plain int column.
    return verify ? int(*verify) : -1;
}

} // namespace

// Runs tarnwick-batch as a user does, over a temporary drive table (c: and d:).
class TestBatchCommand : public QObject {
    Q_OBJECT

    struct Result {
        // Stays -1 when the program failed to start or did not exit normally, so a crash is never
        // taken for exit code 0.
        int exitCode = -1;
        // The lines of standard output and standard error, decoded as UTF-8 and split at each
        // newline.
        QStringList out;
        QStringList err;
    };

    // Shared by every test in this class; it pairs letter c with folder c and d with folder d
    // below its temporary folder. init empties c and d before each test, but not other folders
    // such as jobs.
    tarnwick::DriveTree tree{{{'c', "c"}, {'d', "d"}}};

    // Starts the program with the arguments, feeds input to its standard input and waits for it to
    // end. A non-empty drives replaces the tree's TARNWICK_DRIVES value, which lets one test pass
    // a malformed table; the rest of the environment is inherited.
    Result run(const QStringList& arguments, const QByteArray& input = {},
               const QString& drives = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"),
                           drives.isEmpty() ? tree.drivesVariable() : drives);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_BATCH_PROGRAM), arguments);
        // A program that fails to start yields a default Result: exit code -1 and no lines, which
        // every test's comparisons then reject.
        if (!process.waitForStarted())
            return {};
        process.write(input);
        // Closing the write channel gives the program end of file on standard input; a run reading
        // --list - would otherwise wait for more names until the timeout below.
        process.closeWriteChannel();
        // Waits at most 600000 ms, ten minutes, leaving room for the run that copies tens of
        // thousands of files.
        process.waitForFinished(600000);
        const auto lines = [](const QByteArray& bytes) {
            // Splits only at '\n', so a carriage return would stay at the end of its line. A final
            // newline leaves an empty last piece, removed next: "a\nb\n" gives two lines, and
            // empty output gives no line at all.
            QStringList result = QString::fromUtf8(bytes).split(u'\n');
            if (!result.isEmpty() && result.last().isEmpty())
                result.removeLast();
            return result;
        };
        // A crash or kill reports -1 rather than the exit code Qt holds; the pipes are read after
        // the process ended, so all it wrote is there.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                lines(process.readAllStandardOutput()), lines(process.readAllStandardError())};
    }

    // Every file below d, as "d/Bak/a.txt.bck=content", in order.
    QStringList backups() const {
        // Walks every file under d, hidden ones included, through all subfolders; folders
        // themselves are not listed, so an empty backup folder does not show.
        QStringList found;
        QDirIterator files(tree.path("d"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            // Paths are made relative to the tree's top folder, so they start with "d/" as the
            // expectations do, and each is paired with its content read back through the tree.
            const QString relative = QDir(tree.path()).relativeFilePath(files.next());
            found.append(relative + u'=' + QString::fromUtf8(tree.readFile(relative)));
        }
        // Sorting makes the result independent of directory order. QString sorts by code unit, so
        // "d/Bak/Sub/..." comes before "d/Bak/a..." because 'S' is below 'a'.
        found.sort();
        return found;
    }

private slots:
    // Qt Test calls init before every test function, and before each row of a data-driven one, so
    // each starts with empty c and d folders.
    void init() {
        // A tree whose temporary folder could not be made fails every test here instead of running
        // against a missing folder.
        QVERIFY(tree.isValid());
        for (const char* drive : {"c", "d"}) {
            // Removing and recreating clears files and subfolders left by the test before. Folders
            // outside c and d survive, which is why badJobRunsNothing deletes its job first.
            QDir(tree.path(QString::fromLatin1(drive))).removeRecursively();
            QVERIFY(QDir().mkpath(tree.path(QString::fromLatin1(drive))));
        }
    }

    // One source is given as a drive path and one as a host path below c, and both are logged as
    // drive paths; the backup pivot is a host path too, logged as d:\Bak. Each backup keeps its
    // path below the pivot: c:\Work\Docs\a.txt with pivot c:\Work lands at d:\Bak\Docs\a.txt.bck,
    // with the default extension .bck appended.
    void copiesAndPrintsTheLog() {
        tree.writeFile("c/Work/Docs/a.txt", "A");
        tree.writeFile("c/Work/b.doc", "B");
        const Result result =
            run({"--source-pivot", "c:\\Work", "--backup-pivot", tree.path("d/Bak"),
                 "c:\\Work\\Docs\\a.txt", tree.path("c/Work/b.doc")});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\Docs\\a.txt", "------>d:\\Bak\\Docs\\a.txt.bck",
                              "c:\\Work\\b.doc", "------>d:\\Bak\\b.doc.bck",
                              "END ------------------------------------"}));
        QCOMPARE(result.err, QStringList{});
        QCOMPARE(tree.readFile("d/Bak/Docs/a.txt.bck"), QByteArray("A"));
        QCOMPARE(tree.readFile("d/Bak/b.doc.bck"), QByteArray("B"));
    }

    // Two files are refused for different reasons: a.txt because its backup d:\a.txt.bkp exists
    // and overwrite is off, o.txt because it lies outside the source pivot c:\Work. Only a.txt
    // appears in the log, both are listed after "Not copied:" in the order of the list, and the
    // exit code is 1.
    void keptCopiesAndOutsideFilesAreReported() {
        tree.writeFile("c/Work/a.txt", "new");
        tree.writeFile("c/Other/o.txt", "O");
        tree.writeFile("d/a.txt.bkp", "old");
        QTemporaryDir listFolder;
        QFile list(listFolder.filePath("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // The list mixes a CRLF line end and a blank line; the expected results show the carriage
        // return dropped and the blank line skipped, leaving two names.
        list.write("c:\\Work\\a.txt\r\n\nc:\\Other\\o.txt\n");
        list.close();

        const Result result = run({"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\",
                                   "--extension", ".bkp", "--list", list.fileName()});

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\a.txt",
                              "------>d:->a.txt.bkp EXISTS!. NOT Copied, Overwrite disabled.",
                              "END ------------------------------------"}));
        // The messages are compared line by line as printed, including the trailing space at the
        // end of two of them.
        QCOMPARE(result.err,
                 (QStringList{"Some files are not copied.", "Pivot Path for Source Does not Exist.",
                              "Please reselect Pivot Path for Source.",
                              "At least one destination file exists and overwrite function ",
                              "is disabled. The affected files are not copied.",
                              "Disable overwrite function to copy the files. Click on \"Yes\" ",
                              "under \"Overwrite Files?\" options.",
                              "Not copied:", "c:\\Work\\a.txt", "c:\\Other\\o.txt"}));
        // The kept backup still holds its old content.
        QCOMPARE(tree.readFile("d/a.txt.bkp"), QByteArray("old"));
    }

    // "-" after --list reads the names from standard input, here one line. Extension none names
    // the backup exactly like its file, and --overwrite lets it replace the existing d:\a.txt.
    void overwriteAndNoExtensionFromStandardInput() {
        tree.writeFile("c/a.txt", "new");
        tree.writeFile("d/a.txt", "old");
        const Result result = run({"--source-pivot", "c:", "--backup-pivot", "d:", "--extension",
                                   "none", "--overwrite", "--list", "-"},
                                  "c:\\a.txt\n");
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(tree.readFile("d/a.txt"), QByteArray("new"));
    }

    // A failed copy's message, with the file and the cause on its third line.
    void failedCopyIsExplainedOnStandardError() {
        tree.writeFile("c/Work/a.txt", "precious");
        // The backup pivot c:\WORK differs from c:\Work only in letter case and extension none
        // keeps the name, so the test expects the backup to be refused as the file itself and
        // a.txt to keep its content.
        const Result result = run({"--source-pivot", "c:\\Work", "--backup-pivot", "c:\\WORK",
                                   "--extension", "none", "--overwrite", "c:\\Work\\a.txt"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err,
                 (QStringList{"Error copying files, files not copied.",
                              "Copying of directories is not allowed, only files are allowed.",
                              "c:\\Work\\a.txt: the file and its backup are the same file.",
                              "Not copied:", "c:\\Work\\a.txt"}));
        QCOMPARE(tree.readFile("c/Work/a.txt"), QByteArray("precious"));
    }

    // A name that does not exist and a folder are both refused: the first gets its own "Not found"
    // line, the folder the two lines about selecting only files, and both are listed as not
    // copied. Only the end line is logged.
    void missingFilesAndFoldersAreNotCopied() {
        tree.writeFile("c/Work/sub/x.txt", "X");
        const Result result = run({"--source-pivot", "c:", "--backup-pivot",
                                   "d:", "c:\\Work\\gone.txt", "c:\\Work\\sub"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out, QStringList{"END ------------------------------------"});
        QCOMPARE(result.err, (QStringList{"Not found: c:\\Work\\gone.txt",
                                          "Only files are allowed to be selected.",
                                          "Directory selection is presently not allowed.",
                                          "Not copied:", "c:\\Work\\gone.txt", "c:\\Work\\sub"}));
        // Nothing was made on d, not even the Work folder a copy would need.
        QVERIFY(!QFileInfo::exists(tree.path("d/Work")));
    }

    // Each name that was not found is reported once, in the order given, also among
    // files that were found and a file given twice (the second time it is a kept copy, of
    // the backup made in this run: it was copied).
    void everyFileNotFoundIsReportedInOrder() {
        // c:\a.txt is given twice, the host path of c/b.txt names a file on drive c, and the last
        // path maps to no drive at all, so it is reported as not found like the missing names.
        tree.writeFile("c/a.txt", "A");
        tree.writeFile("c/b.txt", "B");
        const Result result = run({"--source-pivot", "c:", "--backup-pivot", "d:", "--extension",
                                   "none", "c:\\a.txt", "c:\\gone1.txt", "c:\\a.txt",
                                   "c:\\gone2.txt", tree.path("c/b.txt"), "/outside/every/drive"});
        QCOMPARE(result.exitCode, 1);
        // The not-found lines come first on standard error, one per name, before any other
        // message.
        QCOMPARE(result.err.mid(0, 3),
                 (QStringList{"Not found: c:\\gone1.txt", "Not found: c:\\gone2.txt",
                              "Not found: /outside/every/drive"}));
        // Every file not copied, in the order given: those never selected among them.
        QCOMPARE(
            result.err.mid(result.err.indexOf("Not copied:")),
            (QStringList{"Not copied:", "c:\\gone1.txt", "c:\\gone2.txt", "/outside/every/drive"}));
        // Both files that exist were copied despite the failures around them.
        QCOMPARE(tree.readFile("d/a.txt"), QByteArray("A"));
        QCOMPARE(tree.readFile("d/b.txt"), QByteArray("B"));
    }

    // A file given twice has one backup, made in this run: the log tells the second entry
    // as it always has (kept, or copied again), and the file is not reported as not copied.
    void fileGivenTwiceIsCopied_data() {
        // Every row names c:\Work\a.txt twice in some way; secondLine is what the log shows the
        // second time: the kept message without overwrite, a second copy line with --overwrite.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("secondLine");
        const QString kept = "------>d:\\Bak->a.txt.bck EXISTS!. NOT Copied, Overwrite disabled.";
        const QString copied = "------>d:\\Bak\\a.txt.bck";
        const QStringList twice{"c:\\Work\\a.txt", "c:\\Work\\a.txt"};
        QTest::newRow("on the command line") << twice << QByteArray() << kept;
        // Both names come from standard input.
        QTest::newRow("in a list") << QStringList{"--list", "-"}
                                   << QByteArray("c:\\Work\\a.txt\nc:\\Work\\a.txt\n") << kept;
        // One name on the command line and one from the list; the log shows both entries, so named
        // and listed files form one selection.
        QTest::newRow("named and listed") << QStringList{"c:\\Work\\a.txt", "--list", "-"}
                                          << QByteArray("c:\\Work\\a.txt\n") << kept;
        // The QStringList sum puts --overwrite before the two names.
        QTest::newRow("overwriting")
            << QStringList{"--overwrite"} + twice << QByteArray() << copied;
    }
    void fileGivenTwiceIsCopied() {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, list);
        QFETCH(QString, secondLine);
        tree.writeFile("c/Work/a.txt", "A");
        // The pivots come first, then the row's options and names; list is fed to standard input
        // even where no --list reads it.
        const Result result = run(
            QStringList{"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak"} + options, list);
        QCOMPARE(result.out, (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bck",
                                          "c:\\Work\\a.txt", secondLine, EndLine}));
        // On failure it prints the whole standard error, to show which message appeared.
        QVERIFY2(!result.err.contains("Not copied:"), qPrintable(result.err.join(u'\n')));
        QCOMPARE(result.exitCode, 0);
        // One backup with the file's content: the second entry did not leave a second file.
        QCOMPARE(backups(), QStringList{"d/Bak/a.txt.bck=A"});
    }

    // A file given twice whose older backup was kept both times was not copied, twice.
    void fileGivenTwiceKeptTwiceIsNotCopied() {
        // The existing backup "old" is kept both times because overwrite is off, so the file is
        // listed after "Not copied:" twice and the backup keeps its content.
        tree.writeFile("c/Work/a.txt", "new");
        tree.writeFile("d/Bak/a.txt.bck", "old");
        const Result result = run({"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak",
                                   "c:\\Work\\a.txt", "c:\\Work\\a.txt"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:")),
                 (QStringList{"Not copied:", "c:\\Work\\a.txt", "c:\\Work\\a.txt"}));
        QCOMPARE(backups(), QStringList{"d/Bak/a.txt.bck=old"});
    }

    // More files than the selection holds: those left out are not copied, are listed, and
    // the run fails; but a file left out that the selection holds too was copied. The
    // selection is filled with links to one empty file, which cost little to make and to copy.
    void filesBeyondTheSelectionAreNotCopied() {
        tree.writeFile("c/b.txt", "B");
        tree.writeFile("c/c.txt", "C");
        tree.writeFile("c/Many/f0", "");
        QByteArray list = "c:\\Many\\f0\n";
        // f0 was written above and i runs from 1 to 32766, so the list holds f0 to f32766: 32767
        // names, each a hard link to the same empty file.
        for (int i = 1; i < 32767; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            // POSIX link makes a hard link and returns 0 on success; the paths are turned into
            // host bytes for the C call.
            QCOMPARE(::link(tarnwick::host(tree.path("c/Many/f0")).constData(),
                            tarnwick::host(tree.path("c/Many/" + name)).constData()),
                     0);
            list += "c:\\Many\\" + name + '\n';
        }
        // Three more names follow: b.txt, c.txt and f0 a second time. The run reports exactly 3
        // not added, so the selection took the first 32767 names.
        list += "c:\\b.txt\nc:\\c.txt\nc:\\Many\\f0\n";
        const Result result = run(
            {"--source-pivot", "c:", "--backup-pivot", "d:", "--extension", "none", "--list", "-"},
            list);
        QCOMPARE(result.exitCode, 1);
        // QDir::count includes the "." and ".." entries, hence 32767 + 2 for 32767 copies.
        QCOMPARE(QDir(tree.path("d/Many")).count(), 32767u + 2); // with "." and ".."
        // The whole log, printed many lines at a time: two lines a copy and the end.
        QCOMPARE(result.out.size(), 2 * 32767 + 1);
        // Index 2 * 32766 = 65532 is the source line of the last copy, f32766; the log has 2 *
        // 32767 + 1 = 65535 lines in all.
        QCOMPARE(result.out.at(2 * 32766), QStringLiteral("c:\\Many\\f32766"));
        QCOMPARE(result.out.last(), QStringLiteral("END ------------------------------------"));
        // b.txt was left out, so it has no backup.
        QVERIFY(!QFileInfo::exists(tree.path("d/b.txt")));
        QVERIFY(result.err.contains("Too many files selected!"));
        QVERIFY(result.err.contains("Number of files not added is 3"));
        // f0 is among the three left out but is also in the selection and was copied, so only
        // b.txt and c.txt are listed as not copied.
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:")),
                 (QStringList{"Not copied:", "c:\\b.txt", "c:\\c.txt"}));
    }

    // A job runs with nothing else given: its files, pivots, extension and overwrite choice.
    void runsASavedJob() {
        tree.writeFile("c/Work/a.txt", "A");
        tree.writeFile("c/Work/Sub/b.doc", "B");
        // The job text starts with its format line, then holds one "key: value" per line and one
        // file line per file.
        tree.writeFile("jobs/changed.job", "tarnwick-job 1\nsource-pivot: c:\\Work\n"
                                           "backup-pivot: d:\\Bak\nextension: .bkp\n"
                                           "overwrite: if-changed\nfile: c:\\Work\\a.txt\n"
                                           "file: c:\\Work\\Sub\\b.doc\n");
        const QStringList arguments{"--job", tree.path("jobs/changed.job")};

        // First run: no backups exist, so both files are copied with the job's .bkp extension, and
        // b.doc keeps its Sub folder below the backup pivot.
        Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bkp",
                                          "c:\\Work\\Sub\\b.doc", "------>d:\\Bak\\Sub\\b.doc.bkp",
                                          "END ------------------------------------"}));
        QCOMPARE(result.err, QStringList{});
        // Sorted by code unit, the Sub entry comes first.
        QCOMPARE(backups(), (QStringList{"d/Bak/Sub/b.doc.bkp=B", "d/Bak/a.txt.bkp=A"}));

        // Run again, the backups match their files: left as they are.
        result = run(arguments);
        // With overwrite if-changed and equal contents, each backup is reported current and left
        // alone; the log joins the backup folder and the file name with "->".
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak->a.txt.bkp is current.",
                              "c:\\Work\\Sub\\b.doc", "------>d:\\Bak\\Sub->b.doc.bkp is current.",
                              "END ------------------------------------"}));
    }

    // What the command line gives takes the place of what the job says; the rest is the
    // job's. The job replaces d:\Bak\a.txt.bck, which is older than its file.
    void commandLineWinsOverTheJob_data() {
        // Each row adds options after --job and gives the backups that must exist afterwards. The
        // job says overwrite yes and names only a.txt, whose backup "old" differs from "new A".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("exitCode");

        // The job's overwrite yes replaces the old backup.
        QTest::newRow("the job alone")
            << QStringList{} << QByteArray() << QStringList{"d/Bak/a.txt.bck=new A"} << 0;
        // Overwrite off keeps the backup, so a.txt is not copied and the exit code is 1.
        QTest::newRow("--no-overwrite") << QStringList{"--no-overwrite"} << QByteArray()
                                        << QStringList{"d/Bak/a.txt.bck=old"} << 1;
        // Of two contradictory options, the later one counts.
        QTest::newRow("the last of --overwrite and --no-overwrite")
            << QStringList{"--overwrite", "--no-overwrite"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old"} << 1;
        // --changed, given after --no-overwrite, wins; the contents differ, so the backup is
        // replaced.
        QTest::newRow("--changed after --no-overwrite")
            << QStringList{"--no-overwrite", "--changed"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=new A"} << 0;
        // Without an extension the new backup is a.txt, beside the untouched a.txt.bck.
        QTest::newRow("--extension")
            << QStringList{"--extension", "none"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old", "d/Bak/a.txt=new A"} << 0;
        QTest::newRow("--backup-pivot")
            << QStringList{"--backup-pivot", "d:\\Other"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old", "d/Other/a.txt.bck=new A"} << 0;
        // With source pivot c:, the path below it is Work\a.txt, so the backup lands in
        // d:\Bak\Work.
        QTest::newRow("--source-pivot")
            << QStringList{"--source-pivot", "c:"} << QByteArray()
            << QStringList{"d/Bak/Work/a.txt.bck=new A", "d/Bak/a.txt.bck=old"} << 0;
        // A file named on the command line replaces the job's whole list: a.txt's backup stays old
        // and only b.txt is copied.
        QTest::newRow("files named replace the job's")
            << QStringList{"c:\\Work\\b.txt"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old", "d/Bak/b.txt.bck=new B"} << 0;
        QTest::newRow("files listed replace the job's")
            << QStringList{"--list", "-"} << QByteArray("c:\\Work\\b.txt\n")
            << QStringList{"d/Bak/a.txt.bck=old", "d/Bak/b.txt.bck=new B"} << 0;
    }
    void commandLineWinsOverTheJob() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, expected);
        QFETCH(int, exitCode);
        tree.writeFile("c/Work/a.txt", "new A");
        tree.writeFile("c/Work/b.txt", "new B");
        tree.writeFile("d/Bak/a.txt.bck", "old");
        tree.writeFile("jobs/daily.job", "tarnwick-job 1\nsource-pivot: c:\\Work\n"
                                         "backup-pivot: d:\\Bak\noverwrite: yes\n"
                                         "file: c:\\Work\\a.txt\n");

        const Result result =
            run(QStringList{"--job", tree.path("jobs/daily.job")} + arguments, input);
        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(backups(), expected);
    }

    // A job that cannot be read is told as FILE:LINE: what (FILE: what where it is about the
    // whole text), and nothing is run, even with files given on the command line.
    void badJobRunsNothing_data() {
        // A null text means the job file is not written, so --job names a missing file; message is
        // matched only as the start of the single error line.
        QTest::addColumn<QByteArray>("text"); // null: no such file
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message"); // %1 is the job's path

        const QByteArray head = "tarnwick-job 1\nsource-pivot: c:\\Work\nbackup-pivot: d:\\Bak\n";
        const QByteArray file = "file: c:\\Work\\a.txt\n";
        QTest::newRow("unknown key") << head + file + "colour: blue\n"
                                     << QStringList{} << "%1:5: unknown key \"colour\"";
        QTest::newRow("bad overwrite")
            << head + "overwrite: always\n" + file << QStringList{}
            << "%1:4: overwrite is no, yes or if-changed, not \"always\"";
        // A job with pivots but no file line is refused as a whole, without a line number.
        QTest::newRow("no file") << head << QStringList{} << "%1: no file given";
        // head.mid(15) drops head's first 15 bytes, exactly "tarnwick-job 1\n", so the newer
        // format line takes their place. The files on the command line do not let the run go
        // ahead.
        QTest::newRow("newer format, files given")
            << "tarnwick-job 3\n" + head.mid(15) + file << QStringList{"c:\\Work\\b.txt"}
            << "%1:1: made by a newer version of Tarnwick (format 3); this one reads format 2";
        // Only the start of the message is fixed; whatever follows the colon is not compared.
        QTest::newRow("no such file")
            << QByteArray() << QStringList{"c:\\Work\\b.txt"} << "cannot read the job %1: ";
    }
    void badJobRunsNothing() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        tree.writeFile("c/Work/a.txt", "A");
        tree.writeFile("c/Work/b.txt", "B");
        const QString job = tree.path("jobs/bad.job");
        // A job left by an earlier row would survive init, which clears only c and d, so it is
        // removed first.
        QFile::remove(job);
        // QByteArray() is null while the other rows' texts are not; that is how a row asks for no
        // file.
        if (!text.isNull())
            tree.writeFile("jobs/bad.job", text);

        const Result result = run(QStringList{"--job", job} + arguments);
        // A bad job is treated as a usage error: exit code 2, no log, and exactly one message
        // line, prefixed with the program name.
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QStringList{});
        QCOMPARE(result.err.size(), 1);
        QVERIFY2(result.err.first().startsWith("tarnwick-batch: " + message.arg(job)),
                 qPrintable(result.err.first()));
        QCOMPARE(backups(), QStringList{});
    }

    // --verify and --no-verify: the last one given counts; neither leaves the choice to the
    // job. --check runs with the other options of a backup, also --no-verify.
    void verifyAndCheckOptions_data() {
        // These rows are only parsed, in this process, without running the program, so a job named
        // x.job need not exist.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("verify"); // -1: not given
        QTest::addColumn<bool>("check");
        const QStringList backup{"--source-pivot", "c:", "--backup-pivot", "d:", "c:\\a"};
        QTest::newRow("neither") << backup << -1 << false;
        QTest::newRow("--verify") << QStringList{"--verify"} + backup << 1 << false;
        QTest::newRow("--no-verify") << backup + QStringList{"--no-verify"} << 0 << false;
        QTest::newRow("--verify, then --no-verify")
            << QStringList{"--verify", "--no-verify"} + backup << 0 << false;
        QTest::newRow("--no-verify, then --verify")
            << QStringList{"--no-verify"} + backup + QStringList{"--verify"} << 1 << false;
        // "--" ends the options, so the --verify after it is a file name and the choice stays
        // unset.
        QTest::newRow("--verify after -- is a file")
            << backup + QStringList{"--", "--verify"} << -1 << false;
        QTest::newRow("--check") << QStringList{"--check"} + backup << -1 << true;
        // Within --check, --no-verify is accepted and recorded as 0, and --changed is accepted
        // too.
        QTest::newRow("--check with --no-verify and --changed")
            << QStringList{"--check", "--no-verify", "--changed"} + backup << 0 << true;
        QTest::newRow("--check of a job") << QStringList{"--job", "x.job", "--check"} << -1 << true;
        // --restore accepts --verify, with no file names given.
        QTest::newRow("--restore with --verify")
            << QStringList{"--restore", "--verify", "--source-pivot", "c:", "--backup-pivot", "d:"}
            << 1 << false;
    }
    void verifyAndCheckOptions() {
        QFETCH(QStringList, arguments);
        QFETCH(int, verify);
        QFETCH(bool, check);
        // On a refusal, QVERIFY2 prints the parser's message.
        const std::variant<tarnwick::BatchOptions, QString> options = parsed(arguments);
        QVERIFY2(std::holds_alternative<tarnwick::BatchOptions>(options),
                 qPrintable(refusal(options)));
        QCOMPARE(verifyChoice(std::get<tarnwick::BatchOptions>(options).verify), verify);
        QCOMPARE(std::get<tarnwick::BatchOptions>(options).mode == tarnwick::BatchMode::Check,
                 check);
    }

    // A check copies nothing: it cannot restore, and has nothing to verify.
    void checkRefusesRestoreAndVerify_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("refused"); // the option the message names beside --check
        const QStringList pivots{"--source-pivot", "c:", "--backup-pivot", "d:"};
        // Each row pairs --check with an option it refuses, in either order; the message must name
        // both.
        QTest::newRow("--check --restore")
            << QStringList{"--check", "--restore"} + pivots << "--restore";
        QTest::newRow("--restore --check")
            << QStringList{"--restore"} + pivots + QStringList{"--check"} << "--restore";
        QTest::newRow("--check --verify")
            << QStringList{"--check", "--verify"} + pivots + QStringList{"c:\\a"} << "--verify";
        // --verify given before --check is refused even with a job, while a job's own verify line
        // does not stop --check, as checkOfAJobTellsEveryFile shows.
        QTest::newRow("--verify of a job, then --check")
            << QStringList{"--job", "x.job", "--verify", "--check"} << "--verify";
    }
    void checkRefusesRestoreAndVerify() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, refused);
        const std::variant<tarnwick::BatchOptions, QString> options = parsed(arguments);
        QVERIFY(std::holds_alternative<QString>(options));
        const QString message = refusal(options);
        QVERIFY2(message.contains(u"--check") && message.contains(refused), qPrintable(message));
    }

    // A job's own verify choice counts unless the command line says otherwise.
    void jobVerifiesUnlessTheCommandLineSays_data() {
        QTest::addColumn<QByteArray>("jobVerify"); // the job's line; empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("verify");
        QTest::newRow("job verifies") << QByteArray("verify: yes\n") << QStringList{} << true;
        QTest::newRow("job verifies, --no-verify")
            << QByteArray("verify: yes\n") << QStringList{"--no-verify"} << false;
        QTest::newRow("job verifies, --no-verify then --verify")
            << QByteArray("verify: yes\n") << QStringList{"--no-verify", "--verify"} << true;
        QTest::newRow("job says no, --verify")
            << QByteArray("verify: no\n") << QStringList{"--verify"} << true;
        // Without the key and without an option, the request does not verify.
        QTest::newRow("job without the key") << QByteArray() << QStringList{} << false;
        QTest::newRow("job without the key, --verify")
            << QByteArray() << QStringList{"--verify"} << true;
    }
    void jobVerifiesUnlessTheCommandLineSays() {
        QFETCH(QByteArray, jobVerify);
        QFETCH(QStringList, arguments);
        QFETCH(bool, verify);
        tree.writeFile("jobs/v.job", "tarnwick-job 1\nsource-pivot: c:\\Work\n"
                                     "backup-pivot: d:\\Bak\n" +
                                         jobVerify + "file: c:\\Work\\a.txt\n");
        // The parsed options carry only the command line's choice; readRequest then reads the job,
        // and its result carries the choice that counts.
        const std::variant<tarnwick::BatchOptions, QString> options =
            parsed(QStringList{"--job", tree.path("jobs/v.job")} + arguments);
        QVERIFY(std::holds_alternative<tarnwick::BatchOptions>(options));
        // readRequest runs in this process and the job names drives c: and d:, so TARNWICK_DRIVES
        // is set to the tree's table around the call and set back to its earlier value after it.
        const QByteArray drivesBefore = qgetenv("TARNWICK_DRIVES");
        qputenv("TARNWICK_DRIVES", tree.drivesVariable().toUtf8());
        // An empty buffer serves as the input: no --list - is given, so nothing is read from it.
        QBuffer input;
        // What readRequest writes goes into errors, printed if the request is refused.
        QString errors;
        QTextStream err(&errors);
        const std::variant<tarnwick::BatchRequest, tarnwick::RefusedRequest> read =
            tarnwick::readRequest(std::get<tarnwick::BatchOptions>(options), input, err);
        qputenv("TARNWICK_DRIVES", drivesBefore);
        const auto* request = std::get_if<tarnwick::BatchRequest>(&read);
        QVERIFY2(request, qPrintable(errors));
        QCOMPARE(request->verify, verify);
        // The job's one file passes through unchanged.
        QCOMPARE(request->files, QStringList{"c:\\Work\\a.txt"});
    }

    // On a drive that stores what it is given, a run that verifies its copies copies and
    // logs as one that does not, also where it replaces a backup; a restore too.
    void verifiedRunCopiesAsUsual_data() {
        // A null jobVerify means no job, with pivots and files on the command line. A non-null one
        // means a job is written with that line; QByteArray("") gives a job without a verify key,
        // so only --verify asks for verifying.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("jobVerify"); // with a job: its verify line, else null
        QTest::newRow("--verify") << QStringList{"--verify"} << QByteArray();
        QTest::newRow("a job that verifies") << QStringList{} << QByteArray("verify: yes\n");
        QTest::newRow("a job, --verify") << QStringList{"--verify"} << QByteArray("");
    }
    void verifiedRunCopiesAsUsual() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, jobVerify);
        tree.writeFile("c/Work/a.txt", "new A");
        tree.writeFile("c/Work/Sub/b.doc", "B");
        tree.writeFile("d/Bak/a.txt.bck", "old");
        // --overwrite lets a.txt replace its old backup in every row.
        QStringList command = arguments + QStringList{"--overwrite"};
        if (jobVerify.isNull()) {
            command += {"--source-pivot", "c:\\Work",        "--backup-pivot",
                        "d:\\Bak",        "c:\\Work\\a.txt", "c:\\Work\\Sub\\b.doc"};
        } else {
            tree.writeFile("jobs/verify.job",
                           "tarnwick-job 1\nsource-pivot: c:\\Work\nbackup-pivot: d:\\Bak\n" +
                               jobVerify + "file: c:\\Work\\a.txt\nfile: c:\\Work\\Sub\\b.doc\n");
            command += {"--job", tree.path("jobs/verify.job")};
        }

        const Result result = run(command);

        QCOMPARE(result.exitCode, 0);
        // The log is the same as an unverified run's, with nothing on standard error.
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bck",
                              "c:\\Work\\Sub\\b.doc", "------>d:\\Bak\\Sub\\b.doc.bck", EndLine}));
        QCOMPARE(result.err, QStringList{});
        QCOMPARE(backups(), (QStringList{"d/Bak/Sub/b.doc.bck=B", "d/Bak/a.txt.bck=new A"}));
    }

    // No file is named; the only backup, d:\Bak\Sub\b.doc.bck, is restored to c:\Work\Sub\b.doc
    // with .bck removed, and the log opens with a line naming both folders.
    void verifiedRestoreRestoresAsUsual() {
        tree.writeFile("d/Bak/Sub/b.doc.bck", "backup of b");
        const Result result = run(
            {"--restore", "--verify", "--backup-pivot", "d:\\Bak", "--source-pivot", "c:\\Work"});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 (QStringList{"Restore from d:\\Bak to c:\\Work", "d:\\Bak\\Sub\\b.doc.bck",
                              "------>c:\\Work\\Sub\\b.doc", EndLine}));
        QCOMPARE(result.err, QStringList{});
        QCOMPARE(tree.readFile("c/Work/Sub/b.doc"), QByteArray("backup of b"));
    }

    // A path joined at a drive's top folder, given as "c:\" or "d:\", has one backslash there,
    // in the log and on the drive; and a backup there lies below that pivot.
    void pathsJoinAtADrivesTopFolder_data() {
        // file is written before the run, log is the expected output without the end line, and
        // made is the file the run must leave holding "x".
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");    // written with "x", below the temporary folder
        QTest::addColumn<QStringList>("log"); // but its last line
        QTest::addColumn<QString>("made");
        // The backup's path below d:\Bak is include\aio.h.bck, so the restored file is
        // c:\include\aio.h, with one backslash after "c:", not two.
        QTest::newRow("restore into c:\\")
            << QStringList{"--restore", "--backup-pivot", "d:\\Bak", "--source-pivot", "c:\\"}
            << "d/Bak/include/aio.h.bck"
            << QStringList{"Restore from d:\\Bak to c:\\", "d:\\Bak\\include\\aio.h.bck",
                           "------>c:\\include\\aio.h"}
            << "c/include/aio.h";
        QTest::newRow("restore from d:\\")
            << QStringList{"--restore",      "--backup-pivot", "d:\\",
                           "--source-pivot", "c:\\Work",       "d:\\a.txt.bck"}
            << "d/a.txt.bck"
            << QStringList{"Restore from d:\\ to c:\\Work", "d:\\a.txt.bck",
                           "------>c:\\Work\\a.txt"}
            << "c/Work/a.txt";
        QTest::newRow("restore from d:\\ into c:\\")
            << QStringList{"--restore", "--backup-pivot", "d:\\", "--source-pivot", "c:\\"}
            << "d/Sub/b.doc.bck"
            << QStringList{"Restore from d:\\ to c:\\", "d:\\Sub\\b.doc.bck",
                           "------>c:\\Sub\\b.doc"}
            << "c/Sub/b.doc";
        QTest::newRow("backup into d:\\")
            << QStringList{"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\",
                           "c:\\Work\\x.txt"}
            << "c/Work/x.txt" << QStringList{"c:\\Work\\x.txt", "------>d:\\x.txt.bck"}
            << "d/x.txt.bck";
    }
    void pathsJoinAtADrivesTopFolder() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QStringList, log);
        QFETCH(QString, made);
        tree.writeFile(file, "x");
        const Result result = run(arguments);
        // The log must match whole, end line included, with nothing on standard error.
        QCOMPARE(result.out, log + QStringList{EndLine});
        QCOMPARE(result.err, QStringList{});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(tree.readFile(made), QByteArray("x"));
    }

    // --check reads the backup and compares it with its file: what it finds is logged, the
    // exit status is 0 only where the backup is the same, and not a byte on any drive
    // changes (whole trees compared, times included), not even a missing backup folder.
    void checkComparesTheBackupWithItsFile_data() {
        // file and backup are the contents written, a null backup writing none; byte positions in
        // the findings count from 1.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("backup"); // null: none
        QTest::addColumn<QString>("finding");
        QTest::addColumn<int>("exitCode");
        // 70000 bytes cycling through a to z, so the content runs past the first 65536 bytes.
        QByteArray big(70000, 'x');
        for (int i = 0; i < big.size(); ++i)
            big[i] = char('a' + i % 26);
        QByteArray bigChanged = big;
        // Index 65536 is the 65537th byte, which the finding prints as 65,537, with a thousands
        // separator.
        bigChanged[65536] = '#';
        QTest::newRow("the same") << QByteArray("alpha") << QByteArray("alpha")
                                  << "is the same as its file." << 0;
        QTest::newRow("the same, over 64 KiB") << big << big << "is the same as its file." << 0;
        QTest::newRow("both empty")
            << QByteArray("") << QByteArray("") << "is the same as its file." << 0;
        // "alpha" and "alphA" first differ at index 4, reported as byte 5.
        QTest::newRow("one byte changed, same size") << QByteArray("alpha") << QByteArray("alphA")
                                                     << "differs from its file from byte 5." << 1;
        QTest::newRow("a byte past 64 KiB changed")
            << big << bigChanged << "differs from its file from byte 65,537." << 1;
        // The backup stops after 5 of the file's 10 bytes, so it ends before byte 6.
        QTest::newRow("truncated") << QByteArray("0123456789") << QByteArray("01234")
                                   << "is shorter than its file: it ends before byte 6." << 1;
        // An empty backup of a 5-byte file ends before byte 1.
        QTest::newRow("truncated to nothing")
            << QByteArray("alpha") << QByteArray("")
            << "is shorter than its file: it ends before byte 1." << 1;
        // The backup holds all 5 bytes of the file and more, so it goes on past byte 5.
        QTest::newRow("longer") << QByteArray("01234") << QByteArray("0123456789")
                                << "is longer than its file: it goes on past byte 5." << 1;
        // Since init cleared d, no Bak folder exists either.
        QTest::newRow("missing, its folder too")
            << QByteArray("alpha") << QByteArray() << "is missing." << 1;
    }
    void checkComparesTheBackupWithItsFile() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, backup);
        QFETCH(QString, finding);
        QFETCH(int, exitCode);
        tree.writeFile("c/Work/a.txt", file);
        if (!backup.isNull())
            tree.writeFile("d/Bak/a.txt.bck", backup);
        // The snapshot covers everything below the tree, times included, and is compared with a
        // second one after the run.
        const tarnwick::TreeSnapshot before = tarnwick::snapshotTree(tree.path());

        const Result result = run({"--check", "--source-pivot", "c:\\Work", "--backup-pivot",
                                   "d:\\Bak", "c:\\Work\\a.txt"});

        QCOMPARE(result.exitCode, exitCode);
        QCOMPARE(result.out, (QStringList{"Check of the backups in d:\\Bak", "c:\\Work\\a.txt",
                                          "------>d:\\Bak->a.txt.bck " + finding, EndLine}));
        // Only a finding other than the same lists the file under "Not the same:" on standard
        // error.
        QCOMPARE(result.err,
                 (exitCode == 0 ? QStringList{} : QStringList{"Not the same:", "c:\\Work\\a.txt"}));
        QCOMPARE(tarnwick::treeChanges(before, tarnwick::snapshotTree(tree.path())), QStringList{});
    }

    // A check of a job's files, the job verifying its copies: each file is told in the
    // order of the list; those whose backup is not the same, those outside the source pivot
    // and those not found are listed, in the order given, and nothing changes.
    void checkOfAJobTellsEveryFile() {
        // The job lists four files and a fifth that does not exist: a.txt matches, b.txt differs
        // in its first byte, c.txt has no backup and o.txt lies outside c:\Work.
        tree.writeFile("c/Work/a.txt", "alpha");
        tree.writeFile("c/Work/Sub/b.txt", "bravo");
        tree.writeFile("c/Work/c.txt", "charlie");
        tree.writeFile("c/Other/o.txt", "oscar");
        tree.writeFile("d/Bak/a.txt.bck", "alpha");
        tree.writeFile("d/Bak/Sub/b.txt.bck", "Bravo");
        // The job's verify: yes does not stop --check, unlike --verify on the command line.
        tree.writeFile("jobs/check.job", "tarnwick-job 1\nsource-pivot: c:\\Work\n"
                                         "backup-pivot: d:\\Bak\nverify: yes\n"
                                         "file: c:\\Work\\a.txt\nfile: c:\\Work\\Sub\\b.txt\n"
                                         "file: c:\\Work\\c.txt\nfile: c:\\Other\\o.txt\n"
                                         "file: c:\\Work\\gone.txt\n");
        const tarnwick::TreeSnapshot before = tarnwick::snapshotTree(tree.path());

        const Result result = run({"--check", "--job", tree.path("jobs/check.job")});

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out,
                 (QStringList{
                     "Check of the backups in d:\\Bak", "c:\\Work\\a.txt",
                     "------>d:\\Bak->a.txt.bck is the same as its file.", "c:\\Work\\Sub\\b.txt",
                     "------>d:\\Bak\\Sub->b.txt.bck differs from its file from byte 1.",
                     "c:\\Work\\c.txt", "------>d:\\Bak->c.txt.bck is missing.", "c:\\Other\\o.txt",
                     "------>the file lies outside the source pivot, so it has no "
                     "backup there.",
                     EndLine}));
        // value(0) gives an empty string when standard error is empty, so the comparison fails
        // instead of reading past the list.
        QCOMPARE(result.err.value(0), QStringLiteral("Not found: c:\\Work\\gone.txt"));
        // Every file not found to be the same is listed, missing and outside ones included, and so
        // is gone.txt, which the log does not show.
        QCOMPARE(result.err.mid(result.err.indexOf("Not the same:")),
                 (QStringList{"Not the same:", "c:\\Work\\Sub\\b.txt", "c:\\Work\\c.txt",
                              "c:\\Other\\o.txt", "c:\\Work\\gone.txt"}));
        QCOMPARE(tarnwick::treeChanges(before, tarnwick::snapshotTree(tree.path())), QStringList{});
    }

    // Each row is a command line the program must refuse: exit code 2, nothing on standard output,
    // and a first error line starting with the program name.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("no backup pivot") << QStringList{"--source-pivot", "c:", "c:\\a"};
        QTest::newRow("no files") << QStringList{"--source-pivot", "c:", "--backup-pivot", "d:"};
        QTest::newRow("bad extension") << QStringList{
            "--source-pivot", "c:", "--backup-pivot", "d:", "--extension", ".zip", "c:\\a"};
        QTest::newRow("unknown option")
            << QStringList{"--source-pivot", "c:", "--backup-pivot", "d:", "--force", "c:\\a"};
        QTest::newRow("value missing") << QStringList{"--source-pivot"};
        QTest::newRow("job without its file") << QStringList{"--job"};
        // "/" lies on no drive of the table, so it cannot be a pivot.
        QTest::newRow("pivot on no drive")
            << QStringList{"--source-pivot", "/", "--backup-pivot", "d:", "c:\\a"};
        QTest::newRow("unreadable list") << QStringList{
            "--source-pivot", "c:", "--backup-pivot", "d:", "--list", "/nonexistent/list"};
        QTest::newRow("--check with --restore")
            << QStringList{"--check", "--restore", "--source-pivot", "c:", "--backup-pivot", "d:"};
        QTest::newRow("--check with --verify") << QStringList{
            "--verify", "--check", "--source-pivot", "c:", "--backup-pivot", "d:", "c:\\a"};
        QTest::newRow("--scheduled without --job") << QStringList{
            "--scheduled", "daily", "--source-pivot", "c:", "--backup-pivot", "d:", "c:\\a"};
        QTest::newRow("--scheduled monthly")
            << QStringList{"--job", "/nonexistent/Work.job", "--scheduled", "monthly"};
        QTest::newRow("--if-older without --scheduled")
            << QStringList{"--job", "/nonexistent/Work.job", "--if-older"};
        QTest::newRow("--scheduled with --check")
            << QStringList{"--job", "/nonexistent/Work.job", "--scheduled", "weekly", "--check"};
        QTest::newRow("--last-result with more")
            << QStringList{"--last-result", "Work", "--job", "/nonexistent/Work.job"};
        // An empty name after --last-result is refused too.
        QTest::newRow("--last-result of nothing") << QStringList{"--last-result", ""};
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY(!result.err.isEmpty());
        QVERIFY(result.err.first().startsWith(u"tarnwick-batch: "));
    }

    // --help needs no pivots or files; it exits 0 with the usage on standard output.
    void helpPrintsTheUsage() {
        const Result result = run({"--help"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.first().startsWith(u"Usage: tarnwick-batch --source-pivot PATH"));
    }

    // The drives value "c=relative;;" replaces the tree's table; with --help the program must
    // still exit 0 and print something on standard output.
    void malformedDriveVariableFallsBackWithAMessage() {
        tree.writeFile("c/a.txt", "A");
        const Result result = run({"--help"}, {}, QStringLiteral("c=relative;;"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.out.isEmpty());
    }
};

// Runs the tests with a QCoreApplication and no GUI; the moc file included next holds the
// meta-object code Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBatchCommand)
#include "test_batch_command.moc"
