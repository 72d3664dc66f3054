/*
 * Tests NextPathComponent, which splits a drive-style path into its first folder name and the
 * remainder, and BackupCore::MakeDestinationFolders, which walks those splits to create each
 * missing folder of a destination chain. A CoreStack holds a scratch tree whose top-level folders
 * stand for drives, so "d/bak/" is d:\bak. It also gives access to the files, core, window,
 * messages and progress objects. tree() lists the entries of that scratch tree, and the tests
 * compare it before and after a call. Each test builds its own CoreStack, so no folders carry over
 * between rows.
 */
#include "core/destination_folder_chain.h"
#include "tests/support/core_stack.h"

using namespace tarnwick;

class TestDestinationFolderChain : public QObject {
    Q_OBJECT

private slots:
    // A leading drive gives an empty name, and the rest starts at the next backslash. "\\name"
    // gives the name, with the rest starting at the following backslash. One doubled backslash is
    // skipped, so "\\\\sub" gives "sub". Three backslashes give an empty name and drop two of
    // them, leaving "\\x". A lone backslash, a bare drive, an empty string and a string beginning
    // with a name all give two empty parts.
    void nextPathComponent_data() {
        QTest::addColumn<QString>("s");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("rest");
        QTest::newRow("drive prefix") << "d:\\bak\\sub"
                                      << ""
                                      << "\\bak\\sub";
        QTest::newRow("drive, two backslashes") << "d:\\\\sub"
                                                << ""
                                                << "\\\\sub";
        QTest::newRow("name and more") << "\\bak\\sub"
                                       << "bak"
                                       << "\\sub";
        QTest::newRow("last name") << "\\sub"
                                   << "sub"
                                   << "";
        QTest::newRow("doubled, last") << "\\\\sub"
                                       << "sub"
                                       << "";
        QTest::newRow("doubled, more") << "\\\\sub\\x"
                                       << "sub"
                                       << "\\x";
        QTest::newRow("three backslashes") << "\\\\\\x"
                                           << ""
                                           << "\\x";
        QTest::newRow("closing backslash") << "\\bak\\"
                                           << "bak"
                                           << "\\";
        QTest::newRow("lone backslash") << "\\"
                                        << ""
                                        << "";
        QTest::newRow("bare drive") << "d:"
                                    << ""
                                    << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("begins with a name") << "bak\\sub"
                                            << ""
                                            << "";
    }
    // Both halves of the PathComponent are checked, so a split that keeps the wrong backslashes in
    // rest fails even when first is right.
    void nextPathComponent() {
        QFETCH(QString, s);
        QFETCH(QString, first);
        QFETCH(QString, rest);
        const PathComponent component = NextPathComponent(s);
        QCOMPARE(component.first, first);
        QCOMPARE(component.rest, rest);
    }

    // made holds the entries the call adds, in the order tree() lists them. madeLast says whether
    // the final folder was created. "d:\\OLD\\new" matches the existing d/old regardless of case
    // and makes only d/old/new/. In "d:\\made\\..\\old", d/made/ is made before ".." climbs back
    // to the existing old, so madeLast is false.
    void makesTheChain_data() {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QStringList>("made"); // folders below d:, besides those made before
        // Whether the destination folder itself was made by the walk (and so is empty).
        QTest::addColumn<bool>("madeLast");
        QTest::newRow("two levels")
            << "d:\\bak\\sub" << QStringList{"d/bak/", "d/bak/sub/"} << true;
        QTest::newRow("bare drive") << "d:" << QStringList{} << false;
        QTest::newRow("doubled after the drive") << "d:\\\\sub" << QStringList{"d/sub/"} << true;
        QTest::newRow("doubled inside")
            << "d:\\bak\\\\sub" << QStringList{"d/bak/", "d/bak/sub/"} << true;
        QTest::newRow("closing backslash") << "d:\\bak\\" << QStringList{"d/bak/"} << true;
        // The walk ends early without having reached the destination.
        QTest::newRow("three backslashes stop the walk")
            << "d:\\bak\\\\\\deeper\\x" << QStringList{"d/bak/"} << false;
        QTest::newRow("existing folder, other case")
            << "d:\\OLD\\new" << QStringList{"d/old/new/"} << true;
        QTest::newRow("whole chain exists") << "d:\\old" << QStringList{} << false;
        QTest::newRow("whole chain exists, other case") << "d:\\OLD" << QStringList{} << false;
        // The chain ends in an existing folder, yet the walk makes the one it climbs out of.
        QTest::newRow("climbing out of a new folder")
            << "d:\\made\\..\\old" << QStringList{"d/made/"} << false;
    }
    // Before the call, drive d: has work as its current folder and c: is the current drive.
    // Afterwards d is current and its current folder is its root "d:\\", whichever row ran.
    void makesTheChain() {
        QFETCH(QString, destination);
        QFETCH(QStringList, made);
        QFETCH(bool, madeLast);
        CoreStack f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("d/old"))));
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("d/work"))));
        // The destination drive had another current folder before the call.
        QVERIFY(f.files.ChangeDrive(QStringLiteral("d:")));
        QVERIFY(f.files.ChangeFolder(QStringLiteral("work")));
        QVERIFY(f.files.ChangeDrive(QStringLiteral("c:")));
        const QStringList before = f.tree();

        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the comparison.
        bool madeDestination = !madeLast;
        QVERIFY(f.core.MakeDestinationFolders(destination, &madeDestination));

        QCOMPARE(madeDestination, madeLast);
        QStringList added = f.tree();
        // removeOne drops each earlier entry once, leaving only the entries the call added, still
        // in tree order.
        for (const QString& entry : before)
            added.removeOne(entry);
        QCOMPARE(added, made);
        QCOMPARE(f.files.currentDrive(), QChar(u'd'));
        QCOMPARE(f.files.currentFolder(u'd'), QStringLiteral("d:\\"));
    }

    // Every folder already exists, so the call succeeds and the tree stays exactly as it was.
    void existingChainChangesNothing() {
        CoreStack f;
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("d/bak/sub"))));
        const QStringList before = f.tree();
        QVERIFY(f.core.MakeDestinationFolders(QStringLiteral("d:\\bak\\sub")));
        QCOMPARE(f.tree(), before);
    }

    // A chain that cannot be made stops where it failed and never makes folders elsewhere.
    void failureStopsTheWalk_data() {
        // A file named "file" stands in the way either midway or at the last folder. The drive
        // rows use the letters n and q, named not ready and unknown.
        QTest::addColumn<QString>("destination");
        QTest::newRow("file in the way") << "d:\\bak\\file\\deeper";
        QTest::newRow("file where the last folder belongs") << "d:\\bak\\file";
        QTest::newRow("drive not ready") << "n:\\bak";
        QTest::newRow("unknown drive") << "q:\\bak";
    }
    // d/bak exists only because writeFile made it. The call must return false, clear madeLast from
    // its starting true, and add no entry anywhere.
    void failureStopsTheWalk() {
        QFETCH(QString, destination);
        CoreStack f;
        f.writeFile(QStringLiteral("d/bak/file"));
        const QStringList before = f.tree();
        bool madeLast = true;
        QVERIFY(!f.core.MakeDestinationFolders(destination, &madeLast));
        QVERIFY(!madeLast);
        QCOMPARE(f.tree(), before);
    }
};

QTEST_GUILESS_MAIN(TestDestinationFolderChain)
#include "test_destination_folder_chain.moc"
