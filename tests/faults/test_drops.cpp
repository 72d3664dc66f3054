// Bad drops at the core: far too many files, and path texts with "..", "." and doubled or
// trailing backslashes. Whatever a drop holds, a run writes only below the backup pivot;
// host names that are not UTF-8 cannot be reached by any path text.

#include "core/path_text_rules.h"
#include "tests/support/core_stack.h"
#include "tests/support/host_bytes.h"
#include "tests/support/run_messages.h"

#include <QScopeGuard>

#include <cstdio>

using namespace tarnwick;

namespace {

const QString FolderWarning = QStringLiteral("Only files are allowed to be selected.\r\n"
                                             "Directory selection is presently not allowed.");

QString tooManyMessage(qsizetype notAdded) {
    return QStringLiteral("Too many files selected!\r\n"
                          "The Selected File Box holds at most 32767 files.\r\n"
                          "Number of files not added is ") +
           QString::number(notAdded);
}

} // namespace

class TestDrops : public QObject {
    Q_OBJECT

private slots:
    // A drop of 40,000 files fills the selection to its limit, in the order of the drop, and
    // says once how many were left out.
    void dropOfFortyThousandFiles() {
        CoreStack f;
        QVERIFY(QDir().mkpath(f.path("c/Drop")));
        FileDrop drop{true, {}};
        for (int i = 0; i < 40000; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
            QFile file(f.path("c/Drop/") + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            drop.paths.append("c:\\Drop\\" + name);
        }

        f.core.AddDroppedFiles(drop);

        const BackupState& state = f.core.state();
        QCOMPARE(state.SelectedCount, qint16(MaxSelectedCount));
        QCOMPARE(state.Selection.size(), MaxSelectedCount);
        QCOMPARE(state.Selection.first().fullPath(), drop.paths.first());
        QCOMPARE(state.Selection.last().fullPath(), drop.paths.at(MaxSelectedCount - 1));
        QCOMPARE(f.window.stepsStartingWith("List2 +").size(), MaxSelectedCount);
        QCOMPARE(f.messages.texts(), QStringList{tooManyMessage(40000 - MaxSelectedCount)});

        // Another drop adds nothing and says so again.
        f.core.AddDroppedFiles({true, {drop.paths.constLast()}});
        QCOMPARE(state.Selection.size(), MaxSelectedCount);
        QCOMPARE(f.messages.texts().constLast(), tooManyMessage(1));
    }

    // Dropped path texts as file managers and typing hands produce them. Each is added with
    // the folder and name its split gives, or left out; the run then copies it below the
    // backup pivot, where its texts say, or refuses it.
    void oddPathTexts_data() {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("entry");  // the full path of the entry; "" none added
        QTest::addColumn<QString>("backup"); // where the copy lands; "" refused
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        QTest::addRow("plain") << "c:\\Work\\a.txt"
                               << "c:\\Work\\a.txt"
                               << "d/Bak/Work/a.txt.bck" << none;
        QTest::addRow("doubled backslash after the drive") << "c:\\\\Work\\a.txt"
                                                           << "c:\\Work\\a.txt"
                                                           << "d/Bak/Work/a.txt.bck" << none;
        QTest::addRow("tripled backslash after the drive") << "c:\\\\\\Work\\a.txt"
                                                           << "c:\\\\Work\\a.txt"
                                                           << "d/Bak/Work/a.txt.bck" << none;
        QTest::addRow("doubled backslash before the name") << "c:\\Work\\\\a.txt"
                                                           << "c:\\Work\\\\a.txt"
                                                           << "d/Bak/Work/a.txt.bck" << none;
        QTest::addRow("doubled backslashes inside") << "c:\\Work\\\\\\\\Sub\\\\b.txt"
                                                    << "c:\\Work\\\\\\\\Sub\\\\b.txt"
                                                    << "" << QStringList{destinationMessage()};
        QTest::addRow("trailing backslash after a file") << "c:\\Work\\a.txt\\"
                                                         << ""
                                                         << "" << none;
        QTest::addRow("trailing backslash after a folder") << "c:\\Work\\"
                                                           << ""
                                                           << "" << QStringList{FolderWarning};
        QTest::addRow("dot folder") << "c:\\Work\\.\\a.txt"
                                    << "c:\\Work\\.\\a.txt"
                                    << "d/Bak/Work/a.txt.bck" << none;
        QTest::addRow("dot-dot back into the folder") << "c:\\Work\\..\\Work\\a.txt"
                                                      << "c:\\Work\\..\\Work\\a.txt"
                                                      << "" << QStringList{backupPivotMessage()};
        QTest::addRow("dot-dot above the drive") << "c:\\..\\..\\..\\top.txt"
                                                 << "c:\\..\\..\\..\\top.txt"
                                                 << "" << QStringList{backupPivotMessage()};
        QTest::addRow("dot-dot behind slashes in the name")
            << "c:\\Work/../../top.txt"
            << "c:\\Work/../../top.txt"
            << "" << QStringList{backupPivotMessage()};
        QTest::addRow("letters in other case") << "C:\\WORK\\A.TXT"
                                               << "C:\\WORK\\A.TXT"
                                               << "d/Bak/WORK/A.TXT.bck" << none;
        QTest::addRow("slashes only") << "c:/Work/a.txt"
                                      << ""
                                      << "" << none;
        QTest::addRow("no drive") << "\\Work\\a.txt"
                                  << "\\Work\\a.txt"
                                  << "" << QStringList{sourcePivotMessage()};
        QTest::addRow("missing file") << "c:\\Work\\missing.txt"
                                      << ""
                                      << "" << none;
    }
    void oddPathTexts() {
        QFETCH(QString, dropped);
        QFETCH(QString, entry);
        QFETCH(QString, backup);
        QFETCH(QStringList, messages);
        CoreStack f;
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/Sub/b.txt", "B");
        f.writeFile("c/top.txt", "top");
        f.writeFile("d/Outside/keep.txt", "outside the backup pivot");

        f.core.AddDroppedFiles({true, {dropped}});
        QCOMPARE(f.remaining(), entry.isEmpty() ? QStringList() : QStringList{entry});
        f.setPivots("c:", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();
        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QMap<QByteArray, QByteArray> copies;
        if (!backup.isEmpty())
            copies.insert(backup.toUtf8(), bytesHash(f.readFile("c/Work/a.txt")));
        QCOMPARE(unexpectedChanges(before, after, copies, "d/Bak"), QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.messages.texts(), messages);
    }

    // A host name that is not UTF-8 has no path text: no drop, spelt in any way, reaches it,
    // and a look-alike name that is UTF-8 is found instead, never confused with it.
    void namesThatAreNotUtf8AreUnreachable_data() {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QByteArray>("copied"); // the bytes of the copy; "" none
        QTest::addRow("replacement character") << "c:\\Work\\caf\uFFFD.txt" << QByteArray();
        QTest::addRow("the same letter in UTF-8")
            << "c:\\Work\\caf\u00E9.txt" << QByteArray("UTF-8 name");
        QTest::addRow("the same letter, other case")
            << "c:\\Work\\CAF\u00C9.TXT" << QByteArray("UTF-8 name");
        QTest::addRow("lone surrogate")
            << QStringLiteral("c:\\Work\\caf") + QChar(0xD800) + QStringLiteral(".txt")
            << QByteArray();
    }
    void namesThatAreNotUtf8AreUnreachable() {
        QFETCH(QString, dropped);
        QFETCH(QByteArray, copied);
        CoreStack f;
        const QByteArray latin1 = host(f.path("c/Work/")) + "caf\xe9.txt";
        const QByteArray latin1Backup = host(f.path("d/Bak/Work/")) + "caf\xe9.txt.bck";
        // The temporary folder cannot remove names that have no text.
        const auto removeLatin1 = qScopeGuard([&] {
            ::unlink(latin1.constData());
            ::unlink(latin1Backup.constData());
        });
        f.writeFile("c/Work/latin1.txt", "a Latin-1 name");
        QCOMPARE(::rename(host(f.path("c/Work/latin1.txt")).constData(), latin1.constData()), 0);
        if (!copied.isEmpty())
            f.writeFile("c/Work/caf\u00E9.txt", copied);
        f.writeFile("d/Bak/Work/old.bck", "old");
        QCOMPARE(::rename(host(f.path("d/Bak/Work/old.bck")).constData(), latin1Backup.constData()),
                 0);

        f.core.AddDroppedFiles({true, {dropped}});
        QCOMPARE(f.core.state().SelectedCount, qint16(copied.isEmpty() ? 0 : 1));
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();
        f.core.RunBackup(f.progress);

        QMap<QByteArray, QByteArray> copies;
        if (!copied.isEmpty())
            copies.insert("d/Bak/Work/" + host(f.core.state().DList.value(0).section(u'\\', -1)),
                          bytesHash(copied));
        QCOMPARE(unexpectedChanges(before, f.snapshot(), copies), QStringList());
        QCOMPARE(f.messages.texts(), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestDrops)
#include "test_drops.moc"
