/*
 * Checks the fixed guide and About texts line by line, one data row per line of the manual and
 * drag-and-drop guides. lines splits a text at CR LF only, so each row compares one whole line,
 * trailing blanks included. Because value(index) gives an empty string past the end, a text that
 * is too short fails on the first line that should hold text. lineBreaks then checks the line
 * counts and that every break is a CR LF pair, and aboutText checks a few lines of the About text.
 * Row names count lines from 1, while index counts from 0.
 */
#include "ui/guide_texts.h"

#include <QTest>

// The guide texts line by line, every blank at a line's end included.
class TestGuideTexts : public QObject {
    Q_OBJECT

    static QStringList lines(const QString& text) { return text.split(QStringLiteral("\r\n")); }

    // Both guide data functions share these columns: index is the zero-based line number and line
    // its exact text.
    static void addColumns() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("line");
    }

private slots:
    void manualGuide_data() {
        addColumns();
        // Step headers are runs of asterisks around the step name; the whole line is compared, so
        // the length of each run counts.
        QTest::newRow("line 1") << 0
                                << QStringLiteral("*********************************** Step 1 "
                                                  "******************************************");
        QTest::newRow("line 2")
            << 1
            << QStringLiteral(
                   "Select the files you need by changing drives and/or directory, if necessary.");
        QTest::newRow("line 3") << 2
                                << QStringLiteral("Click on \"Add File\" button. The Files to be "
                                                  "copied will be shown in \"Selected File Box.\"");
        QTest::newRow("line 4") << 3
                                << QStringLiteral(
                                       "Continue selecting as many files as you like to backup.");
        // Blank lines between paragraphs must be wholly empty, with no spaces.
        QTest::newRow("line 5") << 4 << QStringLiteral("");
        QTest::newRow("line 6") << 5
                                << QStringLiteral("Click on \"Clear Entire File List\" button to "
                                                  "remove the entire list of selected files.");
        QTest::newRow("line 7") << 6 << QStringLiteral("");
        // This line ends in a space, which stays in the split text because only CR LF is taken
        // off.
        QTest::newRow("line 8") << 7
                                << QStringLiteral(
                                       "In order to selectively remove the selected files, select "
                                       "any files in the \"Selected File Box\". ");
        // Another line whose trailing space is part of the expected text.
        QTest::newRow("line 9") << 8
                                << QStringLiteral("Click on \"Clear Selected File List\" button. ");
        QTest::newRow("line 10") << 9 << QStringLiteral("");
        // Trailing space again, after the full stop.
        QTest::newRow("line 11") << 10
                                 << QStringLiteral(
                                        "Click on \"View Path Details\" button to display the path "
                                        "details of the selected files. ");
        QTest::newRow("line 12") << 11 << QStringLiteral("");
        QTest::newRow("line 13") << 12
                                 << QStringLiteral("*********************************** Step 2 "
                                                   "******************************************");
        // The trailing space after the full stop is compared too.
        QTest::newRow("line 14") << 13
                                 << QStringLiteral(
                                        "Click on \"Files Selected\" button to proceed. ");
        // This line breaks off mid-sentence with a space before its CR LF; the sentence goes on in
        // the next row.
        QTest::newRow("line 15") << 14
                                 << QStringLiteral(
                                        "The program allows you to add in file extension to the "
                                        "backup file. Select the appropriate ");
        QTest::newRow("line 16") << 15
                                 << QStringLiteral("file extension by clicking on the desired file "
                                                   "extension shown at the right side.");
        QTest::newRow("line 17")
            << 16 << QStringLiteral("Select \"No\" if you do not want to add the file extension.");
        QTest::newRow("line 18") << 17 << QStringLiteral("");
        QTest::newRow("line 19") << 18
                                 << QStringLiteral(
                                        "If you do not want to overwrite any existing backup file, "
                                        "click on \"No\" in \"Overwrite File?\" option.");
        QTest::newRow("line 20")
            << 19
            << QStringLiteral(
                   "Click \"Yes\" if you would like to update the old backup file, if it exists.");
        QTest::newRow("line 21") << 20
                                 << QStringLiteral("Click \"If Changed\" to update an old backup "
                                                   "file only where its file has changed since.");
        QTest::newRow("line 22") << 21 << QStringLiteral("");
        QTest::newRow("line 23") << 22
                                 << QStringLiteral(
                                        "Click on \"Reselect Files\" button to reselect files. ");
        QTest::newRow("line 24") << 23 << QStringLiteral("");
        QTest::newRow("line 25") << 24
                                 << QStringLiteral("*********************************** Step 3 "
                                                   "******************************************");
        QTest::newRow("line 26") << 25
                                 << QStringLiteral("Select the directories to pivot by changing "
                                                   "the desired drives and the directories, ");
        QTest::newRow("line 27") << 26
                                 << QStringLiteral("followed by clicking on \"Source Path Pivot\" "
                                                   "and \"Backup Path Pivot\" buttons.");
        QTest::newRow("line 28") << 27
                                 << QStringLiteral("The selected pivot paths to be used will be "
                                                   "displayed to the right of the buttons.");
        QTest::newRow("line 29") << 28 << QStringLiteral("");
        QTest::newRow("line 30") << 29
                                 << QStringLiteral("Example: Set Source Path Pivot to \"c:\\\" and "
                                                   "Backup Path Pivot to \"d:\\\" would ");
        // The runs of two spaces inside the line belong to the text and are compared as they are.
        QTest::newRow("line 31") << 30
                                 << QStringLiteral(
                                        "copy the selected files from   \"c:\\xyz\\abc\\....  \" "
                                        "to  \"d:\\xyz\\abc\\....\"  .");
        QTest::newRow("line 32") << 31 << QStringLiteral("");
        QTest::newRow("line 33") << 32
                                 << QStringLiteral("Changing Source Path Pivot to  \"c:\\xyz\"  "
                                                   "and Backup Path Pivot to  \"d:\\mno\"  would ");
        // Spacing here differs from the line above: one space before the first quote and two after
        // it.
        QTest::newRow("line 34") << 33
                                 << QStringLiteral(
                                        "copy the selected files from  \"c:\\xyz\\abc\\.... \"  to "
                                        " \"d:\\mno\\abc\\....\"  .");
        QTest::newRow("line 35") << 34 << QStringLiteral("");
        QTest::newRow("line 36") << 35
                                 << QStringLiteral(
                                        "In essence, this backup program works like this :");
        QTest::newRow("line 37") << 36
                                 << QStringLiteral("Let Source Path Pivot = SPP and Backup Path "
                                                   "Pivot =BPP, then copying files produces ");
        QTest::newRow("line 38") << 37 << QStringLiteral("");
        // The line ends in an arrow and a space.
        QTest::newRow("line 39")
            << 38 << QStringLiteral("SPP\\...(other subsequent directory paths)...\\Filename --> ");
        QTest::newRow("line 40") << 39
                                 << QStringLiteral("BPP\\...exact replica of the above \"other "
                                                   "subsequent directory paths\"...\\Filename.");
        QTest::newRow("line 41") << 40 << QStringLiteral("");
        QTest::newRow("line 42") << 41
                                 << QStringLiteral("Note that files will not be copied if SPP does "
                                                   "not exist in selected file directories.");
        QTest::newRow("line 43") << 42
                                 << QStringLiteral(
                                        "Unsuccessful files will remain in \"Selected File Box\".");
        QTest::newRow("line 44") << 43 << QStringLiteral("");
        QTest::newRow("line 45") << 44
                                 << QStringLiteral("When \"Backup Path Pivot\" button is pressed, "
                                                   "the \"Start\" button will appear.");
        QTest::newRow("line 46") << 45 << QStringLiteral("");
        QTest::newRow("line 47") << 46
                                 << QStringLiteral("To keep the list and the options for another "
                                                   "day, click on \"File\" menu, followed by ");
        QTest::newRow("line 48") << 47
                                 << QStringLiteral("\"Save Job\u2026\"; \"Open Job\u2026\" brings "
                                                   "them back, ready to start.");
        QTest::newRow("line 49") << 48 << QStringLiteral("");
        QTest::newRow("line 50") << 49
                                 << QStringLiteral("*********************************** Step 4 "
                                                   "******************************************");
        QTest::newRow("line 51") << 50
                                 << QStringLiteral(
                                        "Click on \"Start\" button to start backing up files ....");
        QTest::newRow("line 52") << 51 << QStringLiteral("");
        QTest::newRow("line 53") << 52
                                 << QStringLiteral("Click on \"Copied Details\" button to display "
                                                   "the list of succesful files copied. ");
        QTest::newRow("line 54")
            << 53 << QStringLiteral("Unsuccesful files will remain in the \"Selected File Box\". ");
        QTest::newRow("line 55") << 54 << QStringLiteral("");
        // The Restore and Verify headers follow the Step headers' pattern, with their own counts
        // of asterisks checked exactly.
        QTest::newRow("line 56") << 55
                                 << QStringLiteral("*********************************** Restore "
                                                   "*****************************************");
        QTest::newRow("line 57") << 56
                                 << QStringLiteral(
                                        "To copy backups back, click on \"Action\" "
                                        "menu, followed by \"Restore from Backup\u2026\".");
        QTest::newRow("line 58") << 57
                                 << QStringLiteral(
                                        "Open the folder that holds the backups and "
                                        "click on \"Backup Pivot\": the backups below it ");
        QTest::newRow("line 59") << 58
                                 << QStringLiteral(
                                        "are listed, each with the file it restores to "
                                        "and whether that file is missing, newer, older ");
        QTest::newRow("line 60") << 59
                                 << QStringLiteral("or the same. Open the folder to restore below "
                                                   "and click on \"Restore To\".");
        QTest::newRow("line 61") << 60
                                 << QStringLiteral("Choose the extension to take off and whether "
                                                   "files there may be overwritten,");
        QTest::newRow("line 62") << 61
                                 << QStringLiteral(
                                        "select the backups (\"Select All\" selects every "
                                        "one) and click on \"Restore\".");
        QTest::newRow("line 63") << 62
                                 << QStringLiteral("Restored backups leave the list; the others "
                                                   "stay, and \"Result\" says why.");
        QTest::newRow("line 64") << 63 << QStringLiteral("");
        QTest::newRow("line 65") << 64
                                 << QStringLiteral("*********************************** Verify "
                                                   "******************************************");
        // This line and the next two form one sentence split across lines, each but the last
        // ending in a space.
        QTest::newRow("line 66") << 65
                                 << QStringLiteral("Tick \"Verify Copies\" to have each copy read "
                                                   "back from the backup drive and compared ");
        QTest::newRow("line 67") << 66
                                 << QStringLiteral(
                                        "with its file before it takes the backup's "
                                        "name. A copy that differs is not kept: the old ");
        QTest::newRow("line 68") << 67
                                 << QStringLiteral("backup stays, the file remains in \"Selected "
                                                   "File Box\" and a message says why.");
        QTest::newRow("line 69") << 68 << QStringLiteral("");
        QTest::newRow("line 70") << 69
                                 << QStringLiteral("To see whether the backups of the listed files "
                                                   "are still the same as the files, click on ");
        // Three literals join into one line, which ends in a space after the closing quote.
        QTest::newRow("line 71") << 70
                                 << QStringLiteral("\"Action\" menu, followed by \"Check "
                                                   "Backups\". Nothing is copied; \"Copied File "
                                                   "Details\" ");
        QTest::newRow("line 72") << 71
                                 << QStringLiteral("shows for each file whether its backup is the "
                                                   "same, differs or is missing.");
        QTest::newRow("line 73") << 72 << QStringLiteral("");
        // The line ends in a comma and a space before the break.
        QTest::newRow("line 74") << 73
                                 << QStringLiteral("For \"Drag and Drop\" function click on "
                                                   "\"Guide\" menu, followed by \"Drag-Drop\", ");
        // Index 74 is the last line; no CR LF follows it, as lineBreaks checks.
        QTest::newRow("line 75") << 74 << QStringLiteral("or click the button below.");
    }
    // value returns an empty QString for an index past the end, so a shorter text fails here
    // instead of crashing.
    void manualGuide() {
        QFETCH(int, index);
        QFETCH(QString, line);
        // lines splits the whole text again for each row.
        QCOMPARE(lines(tarnwick::ManualGuideText()).value(index), line);
    }

    void dragAndDropGuide_data() {
        addColumns();
        // The drag-and-drop guide has 22 lines, indexes 0 to 21.
        QTest::newRow("line 1")
            << 0 << QStringLiteral("You can drag files from Windows File Explorer, File Finders, ");
        // Ends in a space after the closing quote and full stop.
        QTest::newRow("line 2") << 1
                                << QStringLiteral(
                                       "and Windows File Folders into the \"Selected File Box\". ");
        QTest::newRow("line 3") << 2
                                << QStringLiteral(
                                       "Just select the files to be copied, and drag them into ");
        QTest::newRow("line 4") << 3 << QStringLiteral("the \"Selected File Box\".");
        QTest::newRow("line 5") << 4 << QStringLiteral("");
        // Unlike its neighbours, this line has no trailing space.
        QTest::newRow("line 6")
            << 5
            << QStringLiteral("Dragged files will be displayed inside the \"Selected File Box\".");
        // Ends in a space; the sentence goes on with "files dragged." on the next line.
        QTest::newRow("line 7")
            << 6
            << QStringLiteral(
                   "Click on \"View Path Details\" button to display the full path of the ");
        QTest::newRow("line 8") << 7 << QStringLiteral("files dragged.");
        QTest::newRow("line 9") << 8 << QStringLiteral("");
        QTest::newRow("line 10")
            << 9 << QStringLiteral("If you want to backup the latest files created or modified, ");
        QTest::newRow("line 11")
            << 10 << QStringLiteral("use \"Find\" found by clicking on Windows \"Start\" button.");
        QTest::newRow("line 12") << 11 << QStringLiteral("");
        QTest::newRow("line 13") << 12
                                 << QStringLiteral(
                                        "In \"Find\", remember to select the proper \"drives!\"");
        QTest::newRow("line 14") << 13
                                 << QStringLiteral(
                                        "when searching the files! Use the \"Look in\" function.");
        QTest::newRow("line 15") << 14 << QStringLiteral("");
        QTest::newRow("line 16")
            << 15
            << QStringLiteral("Press \"View Path Details\" button to display the details of ");
        QTest::newRow("line 17") << 16
                                 << QStringLiteral(
                                        "the selected files in the \"Selected File Box\".");
        QTest::newRow("line 18") << 17 << QStringLiteral("");
        QTest::newRow("line 19") << 18
                                 << QStringLiteral(
                                        "Click on \"Files Selected\" button to proceed.");
        QTest::newRow("line 20") << 19 << QStringLiteral("");
        // Trailing space before the break, with the sentence finished on the last line.
        QTest::newRow("line 21")
            << 20
            << QStringLiteral("Refer to \"Manual Selection\" in \"Guide\" menu for details of ");
        // Last line, index 21, with no break after it.
        QTest::newRow("line 22") << 21
                                 << QStringLiteral("the next steps, or click the button below.");
    }
    void dragAndDropGuide() {
        QFETCH(int, index);
        QFETCH(QString, line);
        // Rows beyond the text's length compare against an empty string, as in manualGuide.
        QCOMPARE(lines(tarnwick::DragAndDropGuideText()).value(index), line);
    }

    // CR LF between lines and none after the last; no lone line feeds.
    void lineBreaks_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        // The counts here match the number of rows in the two data functions above.
        QTest::newRow("manual guide") << tarnwick::ManualGuideText() << 75;
        QTest::newRow("drag and drop guide") << tarnwick::DragAndDropGuideText() << 22;
        // The About text has 10 lines; aboutText checks only some of them.
        QTest::newRow("about") << tarnwick::AboutText() << 10;
    }
    void lineBreaks() {
        QFETCH(QString, text);
        QFETCH(int, count);
        // Splitting at CR LF must give exactly count pieces, that is count - 1 pairs.
        QCOMPARE(lines(text).size(), count);
        // No line feed at the end, so the last piece is a line of text and not an empty one.
        QVERIFY(!text.endsWith(u'\n'));
        // Every line feed belongs to a CR LF pair.
        QCOMPARE(text.count(u'\n'), text.count(QStringLiteral("\r\n")));
        // With count - 1 pairs and exactly count - 1 carriage returns, no carriage return stands
        // alone either.
        QCOMPARE(text.count(u'\r'), count - 1);
    }

    void aboutText() {
        const QStringList about = lines(tarnwick::AboutText());
        // Only the start of the first line is fixed; more may follow on it.
        QVERIFY(about.value(0).startsWith(u"Tarnwick Ver 4.6"));
        QCOMPARE(about.mid(2, 5), (QStringList{"This program allows users to copy a list of",
                                               "files through the drag and drop function. ",
                                               "Users can selectively copy the original ",
                                               "directory structures of the files.", ""}));
        QVERIFY(about.value(8).contains(u"MIT"));
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough as no widget is
// built here.
QTEST_GUILESS_MAIN(TestGuideTexts)
#include "test_guide_texts.moc"
