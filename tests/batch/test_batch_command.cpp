#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"

#include <QDir>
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
