/*
 * Checks the plain-text path helpers: reading a drive letter at the start of a Windows-style path,
 * telling a bare drive from a rooted path, joining a folder and a name with one backslash,
 * classifying one character as a drive letter, and splitting a path at its last backslash. Each
 * helper works on text alone, so each check is table-driven: a _data slot lists inputs with their
 * expected answers, and the matching slot fetches each row and compares. No file system is
 * touched.
 */
#include "core/path_text.h"

#include <QTest>

using namespace tarnwick;

class TestPathText : public QObject {
    Q_OBJECT

private slots:
    // Three answers per path: the letter read (in lower case), whether the path is only "x:", and
    // whether a backslash follows the colon.
    void drive_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("letter"); // empty: no drive
        QTest::addColumn<bool>("bare");
        QTest::addColumn<bool>("rooted");
        QTest::newRow("bare drive") << "d:"
                                    << "d" << true << false;
        // An upper-case letter is read as lower case: "D:" gives "d".
        QTest::newRow("upper-case bare drive") << "D:"
                                               << "d" << true << false;
        QTest::newRow("drive root") << "c:\\"
                                    << "c" << false << true;
        QTest::newRow("file") << "C:\\Work\\a.txt"
                              << "c" << false << true;
        // A doubled backslash after the colon still counts as rooted.
        QTest::newRow("doubled backslashes") << "c:\\\\x.txt"
                                             << "c" << false << true;
        QTest::newRow("trailing backslash") << "z:\\Work\\"
                                            << "z" << false << true;
        // "c:Work" has a drive but no backslash after the colon, so it is not rooted, and it is
        // not bare because text follows.
        QTest::newRow("relative to the drive's folder") << "c:Work"
                                                        << "c" << false << false;
        // A forward slash after the colon is not taken as a separator.
        QTest::newRow("slash after the colon") << "c:/Work"
                                               << "c" << false << false;
        // Only ASCII letters make a drive: é, a digit and the signs just outside a–z all give
        // none.
        QTest::newRow("non-ASCII letter") << "\u00E9:\\Work"
                                          << "" << false << false;
        QTest::newRow("digit") << "1:\\Work"
                               << "" << false << false;
        QTest::newRow("letter after z") << "{:"
                                        << "" << false << false;
        QTest::newRow("letter before a") << "@:\\"
                                         << "" << false << false;
        QTest::newRow("no drive") << "\\Work\\a.txt"
                                  << "" << false << false;
        QTest::newRow("name") << "a.txt"
                              << "" << false << false;
        // A letter without its colon is no drive.
        QTest::newRow("letter alone") << "c"
                                      << "" << false << false;
        QTest::newRow("empty") << ""
                               << "" << false << false;
    }
    void drive() {
        QFETCH(QString, path);
        QFETCH(QString, letter);
        QFETCH(bool, bare);
        QFETCH(bool, rooted);
        const std::optional<QChar> read = DriveLetterOf(path);
        // An empty letter column stands for no drive, so a missing result becomes an empty string
        // before the compare.
        QCOMPARE(read ? QString(*read) : QString(), letter);
        QCOMPARE(IsBareDrive(path), bare);
        QCOMPARE(IsRooted(path), rooted);
    }

    // One backslash at the join, also at a drive's top folder written with its backslash;
    // the folder is kept as written otherwise.
    void joinPathText_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("joined");
        QTest::newRow("folder") << "c:\\Work"
                                << "a.txt"
                                << "c:\\Work\\a.txt";
        // A bare "c:" gains the backslash, giving "c:\a.txt" rather than the drive-relative
        // "c:a.txt".
        QTest::newRow("drive held without its backslash") << "c:"
                                                          << "a.txt"
                                                          << "c:\\a.txt";
        // A folder already ending in a backslash gets no second one: "c:\" and "include" give
        // "c:\include".
        QTest::newRow("drive's top folder") << "c:\\"
                                            << "include"
                                            << "c:\\include";
        QTest::newRow("folder ending in a backslash") << "d:\\Bak\\"
                                                      << "a.txt"
                                                      << "d:\\Bak\\a.txt";
        // Only the join is looked at; a doubled backslash earlier in the folder is kept as
        // written.
        QTest::newRow("doubled backslash inside kept") << "c:\\Work\\\\x"
                                                       << "a"
                                                       << "c:\\Work\\\\x\\a";
        // The name may hold backslashes of its own and is appended as written.
        QTest::newRow("relative part") << "d:\\Bak"
                                       << "x\\y"
                                       << "d:\\Bak\\x\\y";
    }
    void joinPathText() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, joined);
        QCOMPARE(JoinPathText(folder, name), joined);
    }

    // In ASCII, @ and [ sit on either side of A–Z, and ` and { on either side of a–z, so these
    // rows catch an off-by-one at either end of either range.
    void driveLetter_data() {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<bool>("letter");
        QTest::newRow("a") << QChar(u'a') << true;
        QTest::newRow("z") << QChar(u'z') << true;
        QTest::newRow("A") << QChar(u'A') << true;
        QTest::newRow("Z") << QChar(u'Z') << true;
        QTest::newRow("before A") << QChar(u'@') << false;
        QTest::newRow("after Z") << QChar(u'[') << false;
        QTest::newRow("before a") << QChar(u'`') << false;
        QTest::newRow("after z") << QChar(u'{') << false;
        QTest::newRow("digit") << QChar(u'1') << false;
        // Letters beyond ASCII are refused, even a fullwidth A.
        QTest::newRow("e acute") << QChar(u'\u00E9') << false;
        QTest::newRow("fullwidth A") << QChar(u'\uFF21') << false;
    }
    void driveLetter() {
        QFETCH(QChar, c);
        QFETCH(bool, letter);
        QCOMPARE(IsDriveLetter(c), letter);
    }

    // When hasParts is false, ReadPathText gives no value, and folder and name are not checked.
    void parts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("hasParts");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        // The split is at the last backslash, and that backslash belongs to neither part, so
        // "c:\x.txt" gives the folder "c:".
        QTest::newRow("file of a drive root") << "c:\\x.txt" << true << "c:"
                                              << "x.txt";
        QTest::newRow("nested file") << "c:\\Work\\sub\\x.txt" << true << "c:\\Work\\sub"
                                     << "x.txt";
        // A trailing backslash leaves an empty name.
        QTest::newRow("trailing backslash") << "c:\\Work\\" << true << "c:\\Work"
                                            << "";
        // Only the last backslash is removed; the one before it stays in the folder.
        QTest::newRow("doubled backslashes") << "c:\\Work\\\\x.txt" << true << "c:\\Work\\"
                                             << "x.txt";
        QTest::newRow("drive root") << "c:\\" << true << "c:"
                                    << "";
        // A path without a drive still splits, with an empty folder.
        QTest::newRow("no drive") << "\\x.txt" << true << ""
                                  << "x.txt";
        // With no backslash at all there is no split, and forward slashes do not count.
        QTest::newRow("bare drive") << "c:" << false << ""
                                    << "";
        QTest::newRow("name alone") << "x.txt" << false << ""
                                    << "";
        QTest::newRow("slashes only") << "c:/Work/x.txt" << false << ""
                                      << "";
    }
    void parts() {
        QFETCH(QString, path);
        QFETCH(bool, hasParts);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const std::optional<PathTextParts> parts = ReadPathText(path);
        QCOMPARE(parts.has_value(), hasParts);
        if (!parts)
            return;
        // The parts are read through toString() for the compare.
        QCOMPARE(parts->folder.toString(), folder);
        QCOMPARE(parts->name.toString(), name);
    }
};

QTEST_GUILESS_MAIN(TestPathText)
#include "test_path_text.moc"
