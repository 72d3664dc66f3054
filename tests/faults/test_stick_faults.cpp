// Backup runs whose backup drive is a USB stick (exFAT, FAT32, mounted from an image
// through FUSE): copies found under another case, names the stick refuses, a stick that
// fills up during a replace and one pulled out during the run.

#include "tests/support/core_stack.h"
#include "tests/support/run_messages.h"
#include "tests/support/stick_file_system.h"

using namespace tarnwick;

Q_DECLARE_METATYPE(tarnwick::StickFormat)

namespace {

void addFormats() {
    QTest::addColumn<StickFormat>("format");
    for (const StickFormat format : StickFormats)
        QTest::newRow(formatName(format)) << format;
}

} // namespace

class TestStickFaults : public QObject {
    Q_OBJECT

private slots:
    // New copies, and a backup spelt in capitals on the stick that is the backup of a
    // source spelt in small letters: kept with overwriting off, replaced under its own
    // name with overwriting on. (The folder is spelt as the pivot: the FUSE drivers keep
    // what they read through one spelling of a path apart from what another one reaches,
    // so a copy written through "Bak" may show old bytes through "BAK" for a moment.)
    void backupsUnderAnotherCase_data() {
        QTest::addColumn<StickFormat>("format");
        QTest::addColumn<bool>("overwrite");
        for (const StickFormat format : StickFormats) {
            QTest::addRow("%s, overwriting off", formatName(format)) << format << false;
            QTest::addRow("%s, overwriting on", formatName(format)) << format << true;
        }
    }
    void backupsUnderAnotherCase() {
        QFETCH(StickFormat, format);
        QFETCH(bool, overwrite);
        CoreStack f;
        TARNWICK_STICK_OR_SKIP(stick, format, f.path("d"), 40);
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/b.txt", "B new");
        f.writeFile("c/Work/Sub/c.txt", "C");
        f.writeFile("d/Bak/B.TXT.BCK", "B old");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\Sub", {{"c.txt", true}});
        f.core.SetOverwriteFiles(overwrite ? OverwriteChoice::Yes : OverwriteChoice::No);
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QMap<QByteArray, QByteArray> copies{{"d/Bak/a.txt.bck", bytesHash("A")},
                                            {"d/Bak/Sub/c.txt.bck", bytesHash("C")}};
        if (overwrite)
            copies.insert("d/Bak/B.TXT.BCK", bytesHash("B new"));
        QCOMPARE(unexpectedChanges(before, after, copies, "d/Bak/Sub"), QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), overwrite ? QStringList() : QStringList{"c:\\Work\\b.txt"});
        QCOMPARE(f.messages.texts(), overwrite ? QStringList() : QStringList{keptCopiesMessage()});
    }

    // Names with characters that the stick refuses, for a file and for a folder: only
    // that entry fails, with its message, and nothing else on the stick changes.
    void namesTheStickRefuses_data() { addFormats(); }
    void namesTheStickRefuses() {
        QFETCH(StickFormat, format);
        CoreStack f;
        TARNWICK_STICK_OR_SKIP(stick, format, f.path("d"), 40);
        f.writeFile("c/Work/ok.txt", "ok");
        f.writeFile("c/Work/what?.txt", "a question");
        f.writeFile("c/Work/a|b/x.txt", "in a piped folder");
        f.writeFile("d/Bak/other.txt.bck", "an unrelated backup");
        f.core.AddBrowsedFiles("c:\\Work", {{"what?.txt", true}, {"ok.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\a|b", {{"x.txt", true}});
        f.setPivots("c:\\Work", "d:\\Bak");
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        const TreeSnapshot after = f.snapshot();
        QCOMPARE(unexpectedChanges(before, after, {{"d/Bak/ok.txt.bck", bytesHash("ok")}}),
                 QStringList());
        QCOMPARE(leftoverCopies(after), QStringList());
        QCOMPARE(f.remaining(), (QStringList{"c:\\Work\\what?.txt", "c:\\Work\\a|b\\x.txt"}));
        QCOMPARE(
            f.messages.texts(),
            (QStringList{copyFailedMessage("c:\\Work\\what?.txt",
                                           "the backup drive does not take a file of that name"),
                         destinationMessage()}));
    }

    // The stick is pulled out after the first entry of the run: the copy written before has
    // no name on it yet and fails, the backup due next is as it was, and the rest fails as a
    // drive that is not ready.
    void stickPulledOutDuringTheRun_data() { addFormats(); }
    void stickPulledOutDuringTheRun() {
        QFETCH(StickFormat, format);
        CoreStack f;
        TARNWICK_STICK_OR_SKIP(stick, format, f.path("d"), 40);
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/b.txt", "B new");
        f.writeFile("c/Work/Sub/c.txt", "C");
        f.writeFile("d/Bak/b.txt.bck", "B old");
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"b.txt", true}});
        f.core.AddBrowsedFiles("c:\\Work\\Sub", {{"c.txt", true}});
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");
        f.progress.afterEntry = [&](qsizetype done) {
            if (done == 1)
                stick->pull();
        };
        const TreeSnapshot before = f.snapshot();

        f.core.RunBackup(f.progress);

        QByteArray reason;
        QVERIFY2(stick->remount(&reason), reason.constData());
        TreeSnapshot after = f.snapshot();
        // The first copy was written but never named on the stick: it is not claimed and
        // stays in the list. What it left is a temporary file, known by its name.
        for (const QString& leftover : leftoverCopies(after))
            after.remove(QFile::encodeName(leftover));
        QCOMPARE(unexpectedChanges(before, after, {}), QStringList());
        QCOMPARE(f.remaining(),
                 (QStringList{"c:\\Work\\a.txt", "c:\\Work\\b.txt", "c:\\Work\\Sub\\c.txt"}));
        const QStringList messages = f.messages.texts();
        QCOMPARE(messages.size(), 2);
        QVERIFY2(messages.first().startsWith(copyFailedMessage("c:\\Work\\a.txt", "").chopped(3)),
                 qPrintable(messages.first()));
        QCOMPARE(messages.last(), destinationMessage());
    }

    // The stick that holds the backups is pulled out while they are restored, after the
    // first: that one is restored, the others fail and stay in the list, and the file in the
    // way of the next one is as it was.
    void stickPulledOutDuringARestore_data() { addFormats(); }
    void stickPulledOutDuringARestore() {
        QFETCH(StickFormat, format);
        CoreStack f;
        TARNWICK_STICK_OR_SKIP(stick, format, f.path("d"), 40);
        f.writeFile("d/Bak/a.txt.bck", "A");
        f.writeFile("d/Bak/b.txt.bck", "B backed up");
        f.writeFile("d/Bak/Sub/c.txt.bck", "C");
        f.writeFile("c/Restored/b.txt", "B mine");
        QList<SelectionEntry> backups{{"a.txt.bck", "d:\\Bak", false, {}},
                                      {"b.txt.bck", "d:\\Bak", false, {}},
                                      {"c.txt.bck", "d:\\Bak\\Sub", false, {}}};
        f.progress.afterEntry = [&](qsizetype done) {
            if (done == 1)
                stick->pull();
        };
        const TreeSnapshot before = f.snapshot();

        const RunReport report = f.core.RunRestore(
            backups, {"d:\\Bak", "c:\\Restored", ".bck", OverwriteChoice::Yes}, f.progress);

        QByteArray reason;
        QVERIFY2(stick->remount(&reason), reason.constData());
        // a.txt restored; nothing else changed, also no leftover beside the files in the way.
        // The folder of c.txt is made before its backup is found gone, as for a backup.
        const QStringList changes = unexpectedChanges(
            before, f.snapshot(), {{"c/Restored/a.txt", bytesHash("A")}}, "c/Restored");
        QVERIFY2(changes.isEmpty(), qPrintable(changes.join(u'\n')));
        QCOMPARE(report.entries.at(0).outcome, EntryOutcome::Copied);
        QCOMPARE(report.entries.at(1).outcome, EntryOutcome::Failed);
        QCOMPARE(report.entries.at(2).outcome, EntryOutcome::Failed);
        QCOMPARE(backups.size(), 2);
        QCOMPARE(backups.first().fullPath(), QStringLiteral("d:\\Bak\\b.txt.bck"));
        QVERIFY(!f.messages.texts().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStickFaults)
#include "test_stick_faults.moc"
