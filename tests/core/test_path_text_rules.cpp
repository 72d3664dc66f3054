/*
 * Checks the text rules built on the path helpers: trimming a drive root's backslash, splitting a
 * dropped path into folder and name, case folding, a case-blind prefix test, and the decimal text
 * of a number. It also checks IsFolder on AttributeTable, which answers from a map of paths to
 * attribute bits rather than from the disk. SplitDroppedPath is checked for its results, and also
 * for handing back an earlier folder string when the new folder equals it; SplitsInto is checked
 * against the same rows.
 */
#include "core/file_services.h"
#include "core/path_text_rules.h"
#include "tests/support/attribute_table.h"

#include <QTest>

#include <limits>

using namespace tarnwick;

class TestPathTextRules : public QObject {
    Q_OBJECT

private slots:
    // Only a drive root loses its closing backslash; everything else comes back as given.
    void trimDriveRoot_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drive root") << "c:\\"
                                    << "c:";
        // The letter keeps its case.
        QTest::newRow("upper-case root") << "D:\\"
                                         << "D:";
        // A root with two backslashes loses only one: "c:\\" becomes "c:\".
        QTest::newRow("root with two backslashes") << "c:\\\\"
                                                   << "c:\\";
        QTest::newRow("folder") << "c:\\xyz"
                                << "c:\\xyz";
        QTest::newRow("bare drive") << "c:"
                                    << "c:";
        QTest::newRow("folder with closing backslash") << "c:\\xyz\\"
                                                       << "c:\\xyz\\";
        // The rule needs the colon after the letter, so three characters alone are not enough.
        QTest::newRow("three characters, no colon") << "ab\\"
                                                    << "ab\\";
        QTest::newRow("four characters, no colon") << "ab\\\\"
                                                   << "ab\\\\";
        QTest::newRow("empty") << ""
                               << "";
    }
    void trimDriveRoot() {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(TrimDriveRoot(path), expected);
    }

    // Every row here has a backslash and so must split; paths without one are covered by
    // splitDroppedPathWithoutBackslashHasNoSplit.
    void splitDroppedPath_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::newRow("file of a drive root") << "c:\\x.txt"
                                              << "c:"
                                              << "x.txt";
        QTest::newRow("nested file") << "c:\\xyz\\abc\\x.txt"
                                     << "c:\\xyz\\abc"
                                     << "x.txt";
        // Two backslashes right after the colon are read as one, giving the folder "c:"; three
        // leave one in the folder, "c:\".
        QTest::newRow("two backslashes after colon") << "c:\\\\x.txt"
                                                     << "c:"
                                                     << "x.txt";
        QTest::newRow("three backslashes after colon") << "c:\\\\\\x.txt"
                                                       << "c:\\"
                                                       << "x.txt";
        QTest::newRow("drive root") << "c:\\"
                                    << "c:"
                                    << "";
        QTest::newRow("closing backslash") << "c:\\xyz\\"
                                           << "c:\\xyz"
                                           << "";
        // A doubled backslash just before the name leaves one backslash at the end of the folder.
        QTest::newRow("doubled before the name") << "c:\\xyz\\\\x.txt"
                                                 << "c:\\xyz\\"
                                                 << "x.txt";
        QTest::newRow("no drive") << "\\x.txt"
                                  << ""
                                  << "x.txt";
        // Doubling further inside the folder is left as it is.
        QTest::newRow("doubled further on, not repaired") << "c:\\a\\\\b\\x.txt"
                                                          << "c:\\a\\\\b"
                                                          << "x.txt";
        QTest::newRow("non-ASCII name") << "c:\\Été\\é.txt"
                                        << "c:\\Été"
                                        << "é.txt";
    }
    void splitDroppedPath() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QFETCH(QString, name);
        const std::optional<SplitPath> split = SplitDroppedPath(path);
        QVERIFY(split.has_value());
        QCOMPARE(split->folder, folder);
        QCOMPARE(split->name, name);

        // Given the folder of the file before, the split shares its text where it is the same.
        const QString before = QString(folder).append(u'x').chopped(1); // equal, not shared
        // Given an earlier folder with equal text, the split hands back that string, so
        // isSharedWith sees the same data; an empty folder is excused from this check.
        const std::optional<SplitPath> known = SplitDroppedPath(path, before);
        QCOMPARE(known->folder, folder);
        QCOMPARE(known->name, name);
        QVERIFY(known->folder.isSharedWith(before) || folder.isEmpty());
        // An earlier folder whose text differs must not be handed back.
        QVERIFY(!SplitDroppedPath(path, before + u'x')->folder.isSharedWith(before));

        // Comparing with a split tells the same without making texts.
        QVERIFY(SplitsInto(path, folder, name));
        QVERIFY(!SplitsInto(path, folder + u'x', name));
        QVERIFY(!SplitsInto(path, folder, name + u'x'));
        // Swapping folder and name must fail, unless the two are the same text.
        QVERIFY(!SplitsInto(path, name, folder) || name == folder);
    }

    // Case folding takes plain lower-case ASCII as it is and folds everything else as Qt does.
    void foldedCase_data() {
        // Each row is compared with QString::toCaseFolded, so the rows list only inputs.
        QTest::addColumn<QString>("text");
        QTest::newRow("lower-case ASCII") << "f00074.dat";
        QTest::newRow("capitals") << "Report.TXT";
        // The capital Z and the signs next to A–Z and a–z test the edges of the plain ASCII path;
        // the accents, sharp s and sigma go through the general folding.
        QTest::newRow("only a capital Z") << "z\\Z";
        QTest::newRow("signs around the capitals") << "@[`{AZ";
        QTest::newRow("accented capitals") << "\u00C9T\u00C9.txt";
        QTest::newRow("sharp s and final sigma") << "stra\u00DFe \u03A3\u03C2";
        QTest::newRow("empty") << "";
    }
    void foldedCase() {
        QFETCH(QString, text);
        QCOMPARE(FoldedCase(text), text.toCaseFolded());
    }

    void splitDroppedPathWithoutBackslashHasNoSplit_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "";
        QTest::newRow("bare name") << "x.txt";
        QTest::newRow("bare drive") << "c:";
        // Forward slashes are not separators, so this path has no split either.
        QTest::newRow("forward slashes") << "c:/xyz/x.txt";
    }
    void splitDroppedPathWithoutBackslashHasNoSplit() {
        QFETCH(QString, path);
        QVERIFY(!SplitDroppedPath(path).has_value());
    }

    // IsFolder answers true whenever the directory bit is set, whatever other bits are set with
    // it, false for a file, and no value for a path the table does not hold.
    void isFolder() {
        AttributeTable files;
        files.attributes.insert(QStringLiteral("c:\\xyz\\"), DirectoryAttribute);
        files.attributes.insert(QStringLiteral("c:\\x.txt"), ArchiveAttribute | ReadOnlyAttribute);
        files.attributes.insert(QStringLiteral("c:\\hidden"), DirectoryAttribute | HiddenAttribute);

        QCOMPARE(files.IsFolder(QStringLiteral("c:\\xyz\\")), std::optional<bool>(true));
        QCOMPARE(files.IsFolder(QStringLiteral("c:\\hidden")), std::optional<bool>(true));
        QCOMPARE(files.IsFolder(QStringLiteral("c:\\x.txt")), std::optional<bool>(false));
        QVERIFY(!files.IsFolder(QStringLiteral("c:\\gone")).has_value());
    }

    // The expected text is plain decimal, with a minus sign and no grouping, across the whole
    // qint64 range.
    void numberText_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("seven") << qint64(7) << "7";
        QTest::newRow("largest count") << qint64(32767) << "32767";
        QTest::newRow("no grouping") << qint64(1234567) << "1234567";
        QTest::newRow("negative") << qint64(-5) << "-5";
        QTest::newRow("beyond 32 bits") << qint64(5'000'000'000) << "5000000000";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
        // The smallest qint64 has no positive counterpart in qint64, so this row catches any digit
        // loop that negates before printing.
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
    }
    void numberText() {
        QFETCH(qint64, n);
        QFETCH(QString, expected);
        QCOMPARE(NumberText(n), expected);
        // The second overload puts the same digits after a prefix.
        QCOMPARE(NumberText(u"Count: ", n), QStringLiteral("Count: ") + expected);
    }

    // A case-blind prefix test on plain characters, not on path parts: "c:\xyzabc" starts with
    // "c:\xyz".
    void startsWithNoCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("expected");
        QTest::newRow("case differs") << "C:\\XYZ\\abc"
                                      << "c:\\xyz" << true;
        QTest::newRow("no separator needed") << "c:\\xyzabc"
                                             << "c:\\xyz" << true;
        QTest::newRow("other drive") << "d:\\xyz"
                                     << "c:" << false;
        // A prefix longer than the text never matches.
        QTest::newRow("prefix longer") << "c:"
                                       << "c:\\" << false;
        QTest::newRow("empty text") << ""
                                    << "c:" << false;
        // Case is ignored beyond ASCII too: "ÉTÉ" matches "été".
        QTest::newRow("accented letters") << "c:\\ÉTÉ\\x"
                                          << "c:\\été" << true;
    }
    void startsWithNoCase() {
        QFETCH(QString, text);
        QFETCH(QString, prefix);
        QFETCH(bool, expected);
        QCOMPARE(StartsWithNoCase(text, prefix), expected);
    }
};

QTEST_GUILESS_MAIN(TestPathTextRules)
#include "test_path_text_rules.moc"
