#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Runs tarnwick-batch as a user does, over a temporary drive table (c: and d:).
class TestBatchCommand : public QObject {
    Q_OBJECT

    struct Result {
        int exitCode = -1;
        QStringList out;
        QStringList err;
    };

    tarnwick::DriveTree tree{{{'c', "c"}, {'d', "d"}}};

    Result run(const QStringList& arguments, const QByteArray& input = {},
               const QString& drives = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"),
                           drives.isEmpty() ? tree.drivesVariable() : drives);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_BATCH_PROGRAM), arguments);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        process.closeWriteChannel();
        process.waitForFinished(600000);
        const auto lines = [](const QByteArray& bytes) {
            QStringList result = QString::fromUtf8(bytes).split(u'\n');
            if (!result.isEmpty() && result.last().isEmpty())
                result.removeLast();
            return result;
        };
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                lines(process.readAllStandardOutput()), lines(process.readAllStandardError())};
    }

    // Every file below d, as "d/Bak/a.txt.bck=content", in order.
    QStringList backups() const {
        QStringList found;
        QDirIterator files(tree.path("d"), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString relative = QDir(tree.path()).relativeFilePath(files.next());
            found.append(relative + u'=' + QString::fromUtf8(tree.readFile(relative)));
        }
        found.sort();
        return found;
    }

private slots:
    void init() {
        QVERIFY(tree.isValid());
        for (const char* drive : {"c", "d"}) {
            QDir(tree.path(QString::fromLatin1(drive))).removeRecursively();
            QVERIFY(QDir().mkpath(tree.path(QString::fromLatin1(drive))));
        }
    }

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

    void keptCopiesAndOutsideFilesAreReported() {
        tree.writeFile("c/Work/a.txt", "new");
        tree.writeFile("c/Other/o.txt", "O");
        tree.writeFile("d/a.txt.bkp", "old");
        QTemporaryDir listFolder;
        QFile list(listFolder.filePath("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("c:\\Work\\a.txt\r\n\nc:\\Other\\o.txt\n");
        list.close();

        const Result result = run({"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\",
                                   "--extension", ".bkp", "--list", list.fileName()});

        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\a.txt",
                              "------>d:->a.txt.bkp EXISTS!. NOT Copied, Overwrite disabled.",
                              "END ------------------------------------"}));
        QCOMPARE(result.err,
                 (QStringList{"Some files are not copied.", "Pivot Path for Source Does not Exist.",
                              "Please reselect Pivot Path for Source.",
                              "At least one destination file exists and overwrite function ",
                              "is disabled. The affected files are not copied.",
                              "Disable overwrite function to copy the files. Click on \"Yes\" ",
                              "under \"Overwrite Files?\" options.",
                              "Not copied:", "c:\\Work\\a.txt", "c:\\Other\\o.txt"}));
        QCOMPARE(tree.readFile("d/a.txt.bkp"), QByteArray("old"));
    }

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
        QVERIFY(!QFileInfo::exists(tree.path("d/Work")));
    }

    // Each name that was not found is reported once, in the order given, also among
    // files that were found and a file given twice (the second time it is a kept copy).
    void everyFileNotFoundIsReportedInOrder() {
        tree.writeFile("c/a.txt", "A");
        tree.writeFile("c/b.txt", "B");
        const Result result = run({"--source-pivot", "c:", "--backup-pivot", "d:", "--extension",
                                   "none", "c:\\a.txt", "c:\\gone1.txt", "c:\\a.txt",
                                   "c:\\gone2.txt", tree.path("c/b.txt"), "/outside/every/drive"});
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.err.mid(0, 3),
                 (QStringList{"Not found: c:\\gone1.txt", "Not found: c:\\gone2.txt",
                              "Not found: /outside/every/drive"}));
        // Every file not copied, in the order given: those never selected among them.
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:")),
                 (QStringList{"Not copied:", "c:\\gone1.txt", "c:\\a.txt", "c:\\gone2.txt",
                              "/outside/every/drive"}));
        QCOMPARE(tree.readFile("d/a.txt"), QByteArray("A"));
        QCOMPARE(tree.readFile("d/b.txt"), QByteArray("B"));
    }

    // More files than the selection holds: those left out are not copied, are listed, and
    // the run fails. The selection is filled with links to one empty file, which cost little
    // to make and to copy.
    void filesBeyondTheSelectionAreNotCopied() {
        tree.writeFile("c/b.txt", "B");
        tree.writeFile("c/c.txt", "C");
        tree.writeFile("c/Many/f0", "");
        QByteArray list = "c:\\Many\\f0\n";
        for (int i = 1; i < 32767; ++i) {
            const QByteArray name = "f" + QByteArray::number(i);
            QCOMPARE(::link(tarnwick::host(tree.path("c/Many/f0")).constData(),
                            tarnwick::host(tree.path("c/Many/" + name)).constData()),
                     0);
            list += "c:\\Many\\" + name + '\n';
        }
        list += "c:\\b.txt\nc:\\c.txt\nc:\\Many\\f0\n";
        const Result result = run(
            {"--source-pivot", "c:", "--backup-pivot", "d:", "--extension", "none", "--list", "-"},
            list);
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(QDir(tree.path("d/Many")).count(), 32767u + 2); // with "." and ".."
        // The whole log, printed many lines at a time: two lines a copy and the end.
        QCOMPARE(result.out.size(), 2 * 32767 + 1);
        QCOMPARE(result.out.at(2 * 32766), QStringLiteral("c:\\Many\\f32766"));
        QCOMPARE(result.out.last(), QStringLiteral("END ------------------------------------"));
        QVERIFY(!QFileInfo::exists(tree.path("d/b.txt")));
        QVERIFY(result.err.contains("Too many files selected!"));
        QVERIFY(result.err.contains("Number of files not added is 3"));
        QCOMPARE(result.err.mid(result.err.indexOf("Not copied:")),
                 (QStringList{"Not copied:", "c:\\b.txt", "c:\\c.txt", "c:\\Many\\f0"}));
    }

    // A job runs with nothing else given: its files, pivots, extension and overwrite choice.
    void runsASavedJob() {
        tree.writeFile("c/Work/a.txt", "A");
        tree.writeFile("c/Work/Sub/b.doc", "B");
        tree.writeFile("jobs/changed.job", "tarnwick-job 1\nsource-pivot: c:\\Work\n"
                                           "backup-pivot: d:\\Bak\nextension: .bkp\n"
                                           "overwrite: if-changed\nfile: c:\\Work\\a.txt\n"
                                           "file: c:\\Work\\Sub\\b.doc\n");
        const QStringList arguments{"--job", tree.path("jobs/changed.job")};

        Result result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out, (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bkp",
                                          "c:\\Work\\Sub\\b.doc", "------>d:\\Bak\\Sub\\b.doc.bkp",
                                          "END ------------------------------------"}));
        QCOMPARE(result.err, QStringList{});
        QCOMPARE(backups(), (QStringList{"d/Bak/Sub/b.doc.bkp=B", "d/Bak/a.txt.bkp=A"}));

        // Run again, the backups match their files: left as they are.
        result = run(arguments);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.out,
                 (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak->a.txt.bkp is current.",
                              "c:\\Work\\Sub\\b.doc", "------>d:\\Bak\\Sub->b.doc.bkp is current.",
                              "END ------------------------------------"}));
    }

    // What the command line gives takes the place of what the job says; the rest is the
    // job's. The job replaces d:\Bak\a.txt.bck, which is older than its file.
    void commandLineWinsOverTheJob_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("exitCode");

        QTest::newRow("the job alone")
            << QStringList{} << QByteArray() << QStringList{"d/Bak/a.txt.bck=new A"} << 0;
        QTest::newRow("--no-overwrite") << QStringList{"--no-overwrite"} << QByteArray()
                                        << QStringList{"d/Bak/a.txt.bck=old"} << 1;
        QTest::newRow("the last of --overwrite and --no-overwrite")
            << QStringList{"--overwrite", "--no-overwrite"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old"} << 1;
        QTest::newRow("--changed after --no-overwrite")
            << QStringList{"--no-overwrite", "--changed"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=new A"} << 0;
        QTest::newRow("--extension")
            << QStringList{"--extension", "none"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old", "d/Bak/a.txt=new A"} << 0;
        QTest::newRow("--backup-pivot")
            << QStringList{"--backup-pivot", "d:\\Other"} << QByteArray()
            << QStringList{"d/Bak/a.txt.bck=old", "d/Other/a.txt.bck=new A"} << 0;
        QTest::newRow("--source-pivot")
            << QStringList{"--source-pivot", "c:"} << QByteArray()
            << QStringList{"d/Bak/Work/a.txt.bck=new A", "d/Bak/a.txt.bck=old"} << 0;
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
        QTest::newRow("no file") << head << QStringList{} << "%1: no file given";
        QTest::newRow("newer format, files given")
            << "tarnwick-job 2\n" + head.mid(15) + file << QStringList{"c:\\Work\\b.txt"}
            << "%1:1: made by a newer version of Tarnwick (format 2); this one reads format 1";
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
        QFile::remove(job);
        if (!text.isNull())
            tree.writeFile("jobs/bad.job", text);

        const Result result = run(QStringList{"--job", job} + arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QStringList{});
        QCOMPARE(result.err.size(), 1);
        QVERIFY2(result.err.first().startsWith("tarnwick-batch: " + message.arg(job)),
                 qPrintable(result.err.first()));
        QCOMPARE(backups(), QStringList{});
    }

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
        QTest::newRow("pivot on no drive")
            << QStringList{"--source-pivot", "/", "--backup-pivot", "d:", "c:\\a"};
        QTest::newRow("unreadable list") << QStringList{
            "--source-pivot", "c:", "--backup-pivot", "d:", "--list", "/nonexistent/list"};
    }
    void usageErrors() {
        QFETCH(QStringList, arguments);
        const Result result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY(!result.err.isEmpty());
        QVERIFY(result.err.first().startsWith(u"tarnwick-batch: "));
    }

    void helpPrintsTheUsage() {
        const Result result = run({"--help"});
        QCOMPARE(result.exitCode, 0);
        QVERIFY(result.out.first().startsWith(u"Usage: tarnwick-batch --source-pivot PATH"));
    }

    void malformedDriveVariableFallsBackWithAMessage() {
        tree.writeFile("c/a.txt", "A");
        const Result result = run({"--help"}, {}, QStringLiteral("c=relative;;"));
        QCOMPARE(result.exitCode, 0);
        QVERIFY(!result.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBatchCommand)
#include "test_batch_command.moc"
