/*
 * Tests the text helpers SizeText, DateText and LoggedFilesShown, and the two detail reports that
 * BackupCore builds into the recording window. BuildPathDetails fills a five-column table with one
 * row per selected file. BuildCopiedDetails writes the copy log as a single text. Tests write
 * files into a CoreStack tree, select them with AddBrowsedFiles, and read back the window fields,
 * the recorded steps and the messages. A report that overflows, because a file is missing or the
 * text exceeds its capacity, stops short and posts an information message with the number of files
 * shown.
 */
#include "core/detail_texts.h"
#include "tests/support/core_stack.h"

#include <QDateTime>

#include <utime.h>

using namespace tarnwick;

class TestDetailReports : public QObject {
    Q_OBJECT

private slots:
    // Bytes are divided by 1024 and rounded half up: 512 gives 1, 1535 gives 1, 1536 gives 2 and
    // 2560 gives 3. A result of 0 is shown as an empty text rather than "0". 3 GiB prints as
    // 3145728 with no digit grouping.
    void sizeText_data() {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << qint64(0) << "";
        QTest::newRow("300 bytes") << qint64(300) << "";
        QTest::newRow("511 bytes") << qint64(511) << "";
        QTest::newRow("512 bytes") << qint64(512) << "1";
        QTest::newRow("1535 bytes") << qint64(1535) << "1";
        QTest::newRow("1536 bytes") << qint64(1536) << "2";
        QTest::newRow("2560 bytes") << qint64(2560) << "3";
        QTest::newRow("3 GiB, no grouping") << qint64(3) * 1024 * 1024 * 1024 << "3145728";
    }
    void sizeText() {
        QFETCH(qint64, length);
        QFETCH(QString, expected);
        QCOMPARE(SizeText(length), expected);
    }

    // The month and the hour carry no leading zero. The day, the two-digit year and the minutes
    // are always two digits, and the hour runs on a 24-hour clock.
    void dateText_data() {
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<QString>("expected");
        QTest::newRow("afternoon") << QDateTime(QDate(2002, 3, 5), QTime(14, 7)) << "3/05/02 14:07";
        QTest::newRow("morning") << QDateTime(QDate(2001, 12, 25), QTime(9, 30)) << "12/25/01 9:30";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << "1/01/26 0:00";
    }
    void dateText() {
        QFETCH(QDateTime, stamp);
        QFETCH(QString, expected);
        QCOMPARE(DateText(stamp), expected);
    }

    void loggedFilesShown_data() {
        QTest::addColumn<qint64>("index");
        QTest::addColumn<qint64>("files");
        const qint64 expected[] = {0, 1, 2, 2, 2, 3, 4};
        for (qint64 i = 0; i < 7; ++i)
            QTest::addRow("line %lld", i) << i << expected[i];
    }
    void loggedFilesShown() {
        QFETCH(qint64, index);
        QFETCH(qint64, files);
        QCOMPARE(LoggedFilesShown(index), files);
    }

    // Each column is written as "title|width|alignment", and the last column has no title. With no
    // selection the table gets columns but no rows, and the steps open, clear and switch the form
    // in this order.
    void pathDetailsOfAnEmptySelection() {
        CoreStack f;
        f.core.BuildPathDetails();
        QCOMPARE(f.window.pathDetailsColumns,
                 (QStringList{"Filename|1500|left", "Filepath|1000|left", "Size (kB)|1000|right",
                              "Date|2000|right", "|1000|right"}));
        QVERIFY(f.window.pathDetailsRows.isEmpty());
        QVERIFY(f.window.pathDetailsReportView);
        QCOMPARE(f.window.steps, (QStringList{"open Form7", "clear Form7 rows",
                                              "clear Form7 columns", "Form7 report view"}));
    }

    // utime sets both the access and modification times, so the Date cell is fixed. Rows follow
    // selection order. A file at the drive root shows its path as "c:", and the 300-byte file has
    // an empty size cell, as SizeText gives.
    void pathDetailsRows() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), QByteArray(2560, 'a'));
        f.writeFile(QStringLiteral("c/b"), QByteArray(300, 'b'));
        const QDateTime stamp(QDate(2002, 3, 5), QTime(14, 7));
        for (const QString& path :
             {f.path(QStringLiteral("c/Work/a.txt")), f.path(QStringLiteral("c/b"))}) {
            const utimbuf times{stamp.toSecsSinceEpoch(), stamp.toSecsSinceEpoch()};
            // utime returns 0 on success. encodeName converts the path to the local 8-bit form
            // that the C call takes.
            QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
        }
        f.core.AddBrowsedFiles(QStringLiteral("c:\\Work"), {{QStringLiteral("a.txt"), true}});
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), {{QStringLiteral("b"), true}});

        f.core.BuildPathDetails();

        QCOMPARE(f.window.pathDetailsRows,
                 (QList<QStringList>{{"a.txt", "c:\\Work", "3", "3/05/02 14:07"},
                                     {"b", "c:", "", "3/05/02 14:07"}}));
    }

    // A selected file deleted after it was added stops the fill at its row.
    void pathDetailsStopAtAMissingFile() {
        // gone.txt is selected but never written, so its row holds only the name and path and
        // c.txt gets no row. The report view stays off, and the message counts the 2 rows, partial
        // one included.
        CoreStack f;
        f.writeFile(QStringLiteral("c/a.txt"));
        f.writeFile(QStringLiteral("c/c.txt"));
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), {{QStringLiteral("a.txt"), true},
                                                        {QStringLiteral("gone.txt"), true},
                                                        {QStringLiteral("c.txt"), true}});
        f.core.BuildPathDetails();

        QCOMPARE(f.window.pathDetailsRows.size(), 2);
        QCOMPARE(f.window.pathDetailsRows.last(), (QStringList{"gone.txt", "c:"}));
        QVERIFY(!f.window.pathDetailsReportView);
        QCOMPARE(
            f.messages.messages(),
            (QList<RecordedMessage>{{"Too many selected files to be displayed!\r\n"
                                     "Number of files displayed is \r\n2",
                                     MessageIcon::Information, "Selected File Details Error"}}));
    }

    void copiedDetailsText() {
        CoreStack f;
        f.core.BuildCopiedDetails();
        QCOMPARE(f.window.copiedDetailsText, QString());
        QCOMPARE(f.window.steps, (QStringList{"open Form4", "Form4 text"}));

        f.writeFile(QStringLiteral("c/a.txt"));
        f.core.AddBrowsedFiles(QStringLiteral("c:\\"), {{QStringLiteral("a.txt"), true}});
        f.core.SetBackupPivot(QStringLiteral("d:\\"));
        f.core.RunBackup(f.progress);
        f.core.BuildCopiedDetails();
        QCOMPARE(f.window.copiedDetailsText,
                 QStringLiteral("c:\\a.txt\r\n------>d:\\a.txt.bck\r\n"
                                "END ------------------------------------\r\n"));
        QVERIFY(f.messages.messages().isEmpty());
    }

    // A log larger than the window takes keeps the lines that fit and says about how many
    // files are shown.
    void copiedDetailsBeyondTheCapacity() {
        CoreStack f;
        for (const char* name : {"a1", "a2", "a3"}) {
            f.writeFile("c/" + QString::fromLatin1(name));
            f.core.AddBrowsedFiles(QStringLiteral("c:\\"), {{QString::fromLatin1(name), true}});
        }
        f.core.SetBackupPivot(QStringLiteral("d:\\"));
        f.core.RunBackup(f.progress);
        // Lines of 7 and 18 characters, each with CR LF: four lines take 54 characters.
        f.core.setCopiedDetailsCapacity(54);
        // Two files take 50 characters. The third file's 7-character line would bring the total to
        // 57, past 54, so the text stops there and the END line is left out too.
        f.core.BuildCopiedDetails();

        QCOMPARE(f.window.copiedDetailsText,
                 QStringLiteral("c:\\a1\r\n------>d:\\a1.bck\r\nc:\\a2\r\n------>d:\\a2.bck\r\n"));
        QCOMPARE(f.messages.messages(),
                 (QList<RecordedMessage>{{"Too copied files to be displayed!\r\n"
                                          "Number of files displayed is about \r\n2",
                                          MessageIcon::Information, "Copied File Details Error"}}));
    }
};

QTEST_GUILESS_MAIN(TestDetailReports)
#include "test_detail_reports.moc"
