// Bad drops as file managers hand them over: a text/uri-list of anything. Only files of
// this machine become path texts, each naming exactly the file that the URL names.

#include "files/drives/dropped_files.h"
#include "tests/support/core_stack.h"

#include <QMimeData>
#include <QUrl>

using namespace tarnwick;

// Tests how fileDropFromMimeData turns a text/uri-list payload into a FileDrop through a
// DriveTable, and, in one case, how the core takes that drop. uriLists is data-driven: each row's
// "<c>" is replaced by a temporary host folder mapped to c:, while z: maps to the host root.
// fortyThousandUrls makes real files through CoreStack and encodes their URLs. It checks that
// conversion keeps every path in drop order, then that AddDroppedFiles fills the selection to its
// limit and reports the overflow once.
class TestDropConversion : public QObject {
    Q_OBJECT

private slots:
    // Each row is a uri-list (with "<c>" standing for the host folder of drive c:) and what
    // the drop must give: whether it carries a file list, and the path texts.
    void uriLists_data() {
        QTest::addColumn<QString>("uriList");
        QTest::addColumn<bool>("hasFileList");
        QTest::addColumn<QStringList>("paths");
        QTest::addRow("one file") << "file://<c>/Work/a.txt\r\n"
                                  << true << QStringList{"c:\\Work\\a.txt"};
        QTest::addRow("percent-encoded blank") << "file://<c>/Work/a%20b.txt\r\n"
                                               << true << QStringList{"c:\\Work\\a b.txt"};
        QTest::addRow("percent-encoded UTF-8")
            << "file://<c>/Work/%C3%A9t%C3%A9.txt\r\n"
            << true << QStringList{"c:\\Work\\\u00E9t\u00E9.txt"};
        // This row has no closing CRLF, so a last line without one must still be read; %2E%2E acts
        // as "..", leading back into c:\Work.
        QTest::addRow("encoded slashes and dots")
            << "file://<c>/Work/%2E%2E/Work/a.txt" << true << QStringList{"c:\\Work\\a.txt"};
        QTest::addRow("non-file URLs only") << "http://example.com/a.txt\r\nftp://h/x\r\n"
                                            << false << QStringList();
        QTest::addRow("a web page and a file")
            << "https://example.com/\r\nfile://<c>/Work/a.txt\r\n"
            << true << QStringList{"c:\\Work\\a.txt"};
        QTest::addRow("comment line") << "# from a file manager\r\nfile://<c>/Work/a.txt\r\n"
                                      << true << QStringList{"c:\\Work\\a.txt"};
        // hasFileList stays true while paths is empty: the URL is a local file, but a name holding
        // a backslash, NUL or a lone %E9 byte (not valid UTF-8) gives no path text.
        QTest::addRow("backslash in a name") << "file://<c>/Work/a%5Cb.txt\r\n"
                                             << true << QStringList();
        QTest::addRow("NUL in a name") << "file://<c>/Work/a%00b.txt\r\n" << true << QStringList();
        QTest::addRow("name that is not UTF-8") << "file://<c>/Work/caf%E9.txt\r\n"
                                                << true << QStringList();
        // Naming the host "localhost" counts as this machine, unlike the "otherhost" row below,
        // whose drop carries no file list at all.
        QTest::addRow("file of the local host by name") << "file://localhost<c>/Work/a.txt\r\n"
                                                        << true << QStringList{"c:\\Work\\a.txt"};
        QTest::addRow("file of another machine") << "file://otherhost<c>/Work/a.txt\r\n"
                                                 << false << QStringList();
        // /etc lies only under z:'s root "/", so it gets a z: path even though c:'s folder is also
        // below "/".
        QTest::addRow("outside the drives but the root")
            << "file:///etc/hostname\r\n"
            << true << QStringList{"z:\\etc\\hostname"};
        // ".." above the root stays at the root, so this lands on the same z: path as the row
        // above.
        QTest::addRow("dot-dot above the root") << "file:///../../etc/hostname\r\n"
                                                << true << QStringList{"z:\\etc\\hostname"};
    }
    void uriLists() {
        QFETCH(QString, uriList);
        QFETCH(bool, hasFileList);
        QFETCH(QStringList, paths);
        QTemporaryDir temp;
        const QString c = temp.path() + QStringLiteral("/c");
        QVERIFY(QDir().mkpath(c + QStringLiteral("/Work")));
        const DriveTable drives({{u'c', c}, {u'z', QStringLiteral("/")}});
        QMimeData mime;
        // replace() changes the fetched copy in place, so the placeholder is filled before
        // encoding to UTF-8.
        mime.setData(QStringLiteral("text/uri-list"),
                     uriList.replace(QStringLiteral("<c>"), c).toUtf8());

        const FileDrop drop = fileDropFromMimeData(mime, drives);

        QCOMPARE(drop.hasFileList, hasFileList);
        QCOMPARE(drop.paths, paths);
    }

    // A drop of 40,000 files from a file manager: converted in order, the selection takes
    // what it holds and says once how many it left out.
    void fortyThousandUrls() {
        CoreStack f;
        QVERIFY(QDir().mkpath(f.path("c/Drop")));
        QByteArray uriList;
        for (int i = 0; i < 40000; ++i) {
            // The number is padded to five digits, so 12345 gives "f 12345.txt" and 7 gives "f
            // 00007.txt"; the blank is sent percent-encoded as %20.
            const QString name = QStringLiteral("f %1.txt").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(f.path("c/Drop/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            uriList += QUrl::fromLocalFile(file.fileName()).toEncoded() + "\r\n";
        }
        QMimeData mime;
        mime.setData(QStringLiteral("text/uri-list"), uriList);

        const FileDrop drop = fileDropFromMimeData(mime, f.files.driveTable());
        QCOMPARE(drop.paths.size(), 40000);
        QCOMPARE(drop.paths.at(12345), QStringLiteral("c:\\Drop\\f 12345.txt"));
        f.core.AddDroppedFiles(drop);

        QCOMPARE(f.core.state().Selection.size(), MaxSelectedCount);
        // 40000 − 32767 = 7233 files are left out, and the last one kept is index 32766, the
        // 32767th in drop order.
        QCOMPARE(f.remaining().constLast(), QStringLiteral("c:\\Drop\\f 32766.txt"));
        QCOMPARE(f.messages.texts(),
                 QStringList{QStringLiteral("Too many files selected!\r\n"
                                            "The Selected File Box holds at most 32767 files.\r\n"
                                            "Number of files not added is 7233")});
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDropConversion)
#include "test_drop_conversion.moc"
