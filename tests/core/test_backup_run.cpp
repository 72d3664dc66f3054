/*
 * Runs the backup core over real host files and checks what each run leaves: the log (BCKList),
 * the list of copies made (DList), the entries still selected, the messages and the window steps.
 * The first test checks only DeriveBackupTarget, which maps an entry's folder below the source
 * pivot to a folder below the backup pivot. The fake file services wrap the real ones through
 * FakeSessions: each run's real session is wrapped in a session of the test's own class, which
 * reads its settings back from the services object that made it. A test that uses a fake builds
 * its own BackupCore over the fake and the stack's messages and window, and calls ResetState
 * before adding entries.
 */
#include "core/backup_target.h"
#include "tests/support/core_stack.h"
#include "tests/support/forwarding_files.h"
#include "tests/support/run_messages.h"

#include <cerrno>

using namespace tarnwick;

namespace {

// Adds one entry as "Add to File List" does, from its folder text and name.
void add(CoreStack& f, const QString& folder, const QString& name) {
    // Each call adds a new entry, even for a folder and name added before; fileSelectedTwice
    // relies on this to get two entries for one file.
    f.core.AddBrowsedFiles(folder, {{name, true}});
}

// File services whose runs' sessions are made of the real ones by a fake: Session is built
// from the real session and the files, of the class Files that derives from this one.
template <typename Files, typename Session> class FakeSessions : public ForwardingFiles {
public:
    using ForwardingFiles::ForwardingFiles;

    // The real session is made first, so every call the fake does not override goes to it. The
    // static_cast to Files& is valid only because Files derives from FakeSessions<Files, Session>,
    // as each class below does. Each run gets a new Session, so per-session state such as a
    // waiting list starts empty.
    std::unique_ptr<CopySession> StartRun(RunProgress& progress, CopyCheck check,
                                          const RunSources& sources) override {
        return std::make_unique<Session>(ForwardingFiles::StartRun(progress, check, sources),
                                         static_cast<Files&>(*this));
    }
};

// File services whose copies all fail with one result.
class FailingCopies : public FakeSessions<class FailingCopies, class FailingSession> {
public:
    // Every Copy of every run returns result, whatever the request, and no file is read or
    // written. Everything else is forwarded to the real services.
    FailingCopies(FileServices& real, CopyResult result)
        : FakeSessions(real)
        , result(result) {}

    // Read by each session through its reference back to these services.
    const CopyResult result;
};

class FailingSession : public ForwardingSession {
public:
    FailingSession(std::unique_ptr<CopySession> real, FailingCopies& files)
        : ForwardingSession(std::move(real))
        , m_files(files) {}

    // Ignores the request, so the core gets the same cause for every entry. TakeSettled and Finish
    // still go to the real session.
    CopyResult Copy(const CopyRequest&) override { return m_files.result; }

private:
    // A reference, so these services must outlive the run; the tests keep them on the stack past
    // RunBackup.
    FailingCopies& m_files;
};

// File services whose copy of one source is stopped by the run's follower midway, as a big
// file's copy is; the others are made by the real services.
class StoppedCopy : public FakeSessions<class StoppedCopy, class StoppingSession> {
public:
    // The source is compared with CopyRequest::source as written, e.g. "c:\\Work\\big.bin".
    StoppedCopy(FileServices& real, QString stoppedSource)
        : FakeSessions(real)
        , stopped(std::move(stoppedSource)) {}

    const QString stopped;
    // Counted across all sessions, so stopDuringACopy can see whether the core asked for the
    // stopped source a second time.
    int tries = 0; // of the stopped copy
};

class StoppingSession : public ForwardingSession {
public:
    StoppingSession(std::unique_ptr<CopySession> real, StoppedCopy& files)
        : ForwardingSession(std::move(real))
        , m_files(files) {}

    CopyResult Copy(const CopyRequest& request) override {
        // The match is exact, so only that one source is stopped and the copies of all other
        // sources are real.
        if (request.source != m_files.stopped)
            return ForwardingSession::Copy(request);
        ++m_files.tries;
        // Returned without calling the real session, so no backup file appears for this source.
        // This stands for a copy dropped midway.
        return {CopyCause::Stopped};
    }

private:
    StoppedCopy& m_files;
};

// File services whose copies wait for the drive: each copy is made by the real services
// but comes back pending, and is settled two at a time and at the run's end, where the
// copies of the sources named in notStored are said not to be on the drive.
class WaitingCopies : public FakeSessions<class WaitingCopies, class WaitingSession> {
public:
    WaitingCopies(FileServices& real, QStringList notStored)
        : FakeSessions(real)
        , notStored(std::move(notStored)) {}

    const QStringList notStored;
};

class WaitingSession : public ForwardingSession {
public:
    WaitingSession(std::unique_ptr<CopySession> real, WaitingCopies& files)
        : ForwardingSession(std::move(real))
        , m_files(files) {}

    // The real copy is made first, so the file is on the drive.
    CopyResult Copy(const CopyRequest& request) override {
        CopyResult copy = ForwardingSession::Copy(request);
        // Only a copied result is turned pending and remembered; a kept or failed result passes
        // through unchanged and never reaches settle().
        if (copy.copied()) {
            copy.pending = true;
            m_waiting.append(request.source);
        }
        return copy;
    }
    QList<CopyResult> TakeSettled() override {
        // The real session's settled results are dropped. Pending copies are released only once at
        // least two wait: in copiesWaitForTheDrive, a and c are copied while b is kept, so a and c
        // settle together and d waits for Finish.
        ForwardingSession::TakeSettled(); // what the real drive did is not told
        return m_waiting.size() >= 2 ? settle() : QList<CopyResult>();
    }
    QList<CopyResult> Finish() override {
        // The real Finish still runs so its work ends, but its results are replaced by the
        // settling of whatever still waits.
        ForwardingSession::Finish();
        return settle();
    }

private:
    // Gives one result per waiting source, in copy order. A source in notStored gets
    // NotStoredByDrive with EIO; the others get a default CopyResult, which the "all stored" row
    // shows the core counts as stored.
    QList<CopyResult> settle() {
        QList<CopyResult> settled;
        for (const QString& source : std::as_const(m_waiting))
            settled.append(m_files.notStored.contains(source)
                               ? CopyResult{CopyCause::NotStoredByDrive, EIO}
                               : CopyResult{});
        // Cleared, so each copy is settled exactly once, whether by TakeSettled or by Finish.
        m_waiting.clear();
        return settled;
    }

    WaitingCopies& m_files;
    // Sources copied but not yet settled, in copy order; one list per session.
    QStringList m_waiting;
};

} // namespace

class TestBackupRun : public QObject {
    Q_OBJECT

private slots:
    // A row whose destination is empty expects DeriveBackupTarget to give no target at all.
    void derivation_data() {
        QTest::addColumn<QString>("sourcePivot");
        QTest::addColumn<QString>("backupPivot");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("destination"); // empty: outside the source pivot
        QTest::addColumn<QString>("target");
        QTest::newRow("drive to drive") << "c:"
                                        << "d:"
                                        << ""
                                        << "c:"
                                        << "d:"
                                        << "d:\\f.txt";
        QTest::newRow("one level") << "c:"
                                   << "d:"
                                   << ""
                                   << "c:\\a"
                                   << "d:\\a"
                                   << "d:\\a\\f.txt";
        // A folder equal to the source pivot maps to the backup pivot itself, so the relative part
        // is empty.
        QTest::newRow("pivot folder itself") << "c:\\Work"
                                             << "d:\\Bak"
                                             << ".bck"
                                             << "c:\\Work"
                                             << "d:\\Bak"
                                             << "d:\\Bak\\f.txt.bck";
        // The pivot is matched without regard to case, but the rest of the folder keeps its
        // letters: "C:\\WORK\\x\\y" leaves "x\\y".
        QTest::newRow("letters kept as written") << "c:\\Work"
                                                 << "d:\\Bak"
                                                 << ".bck"
                                                 << "C:\\WORK\\x\\y"
                                                 << "d:\\Bak\\x\\y"
                                                 << "d:\\Bak\\x\\y\\f.txt.bck";
        // The match must end at a backslash: "c:\\DataX" begins with "c:\\Data" but is not below
        // it.
        QTest::newRow("pivot is only the start of a name") << "c:\\Data"
                                                           << "d:"
                                                           << ".bkp"
                                                           << "c:\\DataX\\sub"
                                                           << ""
                                                           << "";
        QTest::newRow("folder is longer than the pivot's name") << "c:\\Dat"
                                                                << "e:\\b"
                                                                << ".bcp"
                                                                << "c:\\Data"
                                                                << ""
                                                                << "";
        QTest::newRow("workshop is not below work") << "c:\\Work"
                                                    << "d:\\Bak"
                                                    << ".bck"
                                                    << "c:\\Workshop"
                                                    << ""
                                                    << "";
        QTest::newRow("other drive") << "c:\\Work"
                                     << "d:\\Bak"
                                     << ".bck"
                                     << "e:\\Other"
                                     << ""
                                     << "";
        // The doubled backslash does not produce an empty folder name: "c:\\Work\\\\sub" gives
        // "sub", not "\\sub".
        QTest::newRow("doubled backslash below the pivot") << "c:\\Work"
                                                           << "d:\\Bak"
                                                           << ""
                                                           << "c:\\Work\\\\sub"
                                                           << "d:\\Bak\\sub"
                                                           << "d:\\Bak\\sub\\f.txt";
        // A pivot that ends in a backslash still matches: "c:\\a" below "c:\\" gives the relative
        // part "a".
        QTest::newRow("pivot ending in a backslash") << "c:\\"
                                                     << "d:\\Bak"
                                                     << ""
                                                     << "c:\\a"
                                                     << "d:\\Bak\\a"
                                                     << "d:\\Bak\\a\\f.txt";
        // Case is folded beyond ASCII: "ÉTÉ" matches the pivot "été".
        QTest::newRow("accented letters, other case") << "c:\\été"
                                                      << "d:"
                                                      << ""
                                                      << "c:\\ÉTÉ\\x"
                                                      << "d:\\x"
                                                      << "d:\\x\\f.txt";
    }
    void derivation() {
        QFETCH(QString, sourcePivot);
        QFETCH(QString, backupPivot);
        QFETCH(QString, extension);
        QFETCH(QString, folder);
        QFETCH(QString, destination);
        QFETCH(QString, target);
        const SelectionEntry entry{QStringLiteral("f.txt"), folder, false, QString()};
        const std::optional<BackupTarget> derived =
            DeriveBackupTarget(entry, sourcePivot, backupPivot, extension);
        // No target is the expected result for folders outside the source pivot.
        if (destination.isEmpty()) {
            QVERIFY(!derived.has_value());
            return;
        }
        QVERIFY(derived.has_value());
        // Holds in every row, including the doubled-backslash row and the pivot that ends in a
        // backslash.
        QVERIFY(!derived->relativePart.startsWith(u'\\'));
        QCOMPARE(derived->destinationFolder, destination);
        QCOMPARE(derived->targetPath, target);
        // The source path is the folder as written plus one backslash and the name.
        QCOMPARE(derived->sourcePath, folder + QStringLiteral("\\f.txt"));

        // Another file of the folder, derived from the first one's texts, gets the texts
        // that a derivation of its own gives.
        const SelectionEntry sibling{QStringLiteral("g.txt"), folder, false, QString()};
        const std::optional<BackupTarget> own =
            DeriveBackupTarget(sibling, sourcePivot, backupPivot, extension);
        // The fifth argument passes the first file's derivation for reuse. The comparisons below
        // require the result to match a fresh derivation field by field.
        const std::optional<BackupTarget> shared =
            DeriveBackupTarget(sibling, sourcePivot, backupPivot, extension, &*derived);
        QVERIFY(own.has_value() && shared.has_value());
        QCOMPARE(shared->relativePart, own->relativePart);
        QCOMPARE(shared->targetName, own->targetName);
        QCOMPARE(shared->destinationFolder, own->destinationFolder);
        QCOMPARE(shared->targetPath, own->targetPath);
        QCOMPARE(shared->sourcePath, own->sourcePath);
    }

    // Five entries: three below c:\\Work (one of them written in capitals), one in c:\\Workshop,
    // which only shares the start of the name, and one on another drive. b.doc already has a
    // backup, and overwriting is left as the stack sets it.
    void workedExample() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/Docs/a.txt"), "A");
        f.writeFile(QStringLiteral("c/Work/b.doc"), "B");
        f.writeFile(QStringLiteral("c/Work/x/y/c.ini"), "C");
        f.writeFile(QStringLiteral("c/Workshop/d.txt"), "D");
        f.writeFile(QStringLiteral("e/Other/e.txt"), "E");
        f.writeFile(QStringLiteral("d/Bak/b.doc.bck"), "old B");
        add(f, QStringLiteral("c:\\Work\\Docs"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.doc"));
        add(f, QStringLiteral("C:\\WORK\\x\\y"), QStringLiteral("c.ini"));
        add(f, QStringLiteral("c:\\Workshop"), QStringLiteral("d.txt"));
        add(f, QStringLiteral("e:\\Other"), QStringLiteral("e.txt"));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        // Drops the steps recorded by the setup, so the counts below cover only the run.
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile(QStringLiteral("d/Bak/Docs/a.txt.bck")), QByteArray("A"));
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/b.doc.bck")), QByteArray("old B"));
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/x/y/c.ini.bck")), QByteArray("C"));
        // Nothing named after the tail of "Workshop" was made below the backup pivot.
        QVERIFY(!f.exists(QStringLiteral("d/Bak/hop")));
        // Each entry inside the pivot gets two lines: its source, then its target. The kept one
        // names the pivot and the file name, joined by "->". Entries outside the pivot get no
        // lines, and END closes the log.
        QCOMPARE(f.core.state().BCKList,
                 (QStringList{
                     "c:\\Work\\Docs\\a.txt",
                     "------>d:\\Bak\\Docs\\a.txt.bck",
                     "c:\\Work\\b.doc",
                     "------>d:\\Bak->b.doc.bck EXISTS!. NOT Copied, Overwrite disabled.",
                     "C:\\WORK\\x\\y\\c.ini",
                     "------>d:\\Bak\\x\\y\\c.ini.bck",
                     endLine(),
                 }));
        // One step per log line, so the window is told of each line as it is added.
        QCOMPARE(f.window.stepsStartingWith("BCKList +").size(), 7);
        // Only the copies made in this run, in entry order; the kept b.doc is absent.
        QCOMPARE(f.core.state().DList,
                 (QStringList{"d:\\Bak\\Docs\\a.txt.bck", "d:\\Bak\\x\\y\\c.ini.bck"}));
        // Copies count once the drive holds them, at the run's end.
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl"),
                 (QStringList{"NumBCKLbl 0", "NumBCKLbl 0", "NumBCKLbl 0", "NumBCKLbl 0",
                              "NumBCKLbl 0", "NumBCKLbl 2"}));
        // The window is told once that the run waits for the drive.
        QCOMPARE(f.window.stepsStartingWith("writing to drive").size(), 1);
        // The outside entries are reported once in all, not one by one.
        QCOMPARE(f.messages.texts(), (QStringList{sourcePivotMessage(), keptCopiesMessage()}));
        // The kept entry and the two outside entries stay; the copied ones left the list.
        QCOMPARE(f.remaining(),
                 (QStringList{"c:\\Work\\b.doc", "c:\\Workshop\\d.txt", "e:\\Other\\e.txt"}));
        // The last folder shown is the destination of the last entry copied.
        QCOMPARE(f.window.stepsStartingWith("File1 at").last(),
                 QStringLiteral("File1 at d:\\Bak\\x\\y"));
        // Every run ends by raising Form1 and returning to the selection phase.
        QCOMPARE(f.window.steps.mid(f.window.steps.size() - 2),
                 (QStringList{"Form1 to front", "selection phase"}));
    }

    void emptySelection() {
        CoreStack f;
        // Even with nothing selected, the run writes an END line; it gives no message and never
        // sets the count label.
        f.core.RunBackup(f.progress);
        QCOMPARE(f.core.state().BCKList, QStringList{endLine()});
        QVERIFY(f.messages.messages().isEmpty());
        QVERIFY(f.window.stepsStartingWith("NumBCKLbl").isEmpty());
    }

    void emptyExtensionKeepsTheName() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/a.txt"), "A");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        // With no extension, the target keeps the source name: "c:\\a.txt" below "c:\\" becomes
        // "d:\\a.txt" below "d:\\".
        f.core.DisableExtension();
        f.setPivots(QStringLiteral("c:\\"), QStringLiteral("d:\\"));
        f.core.RunBackup(f.progress);
        QCOMPARE(f.readFile(QStringLiteral("d/a.txt")), QByteArray("A"));
        QCOMPARE(f.core.state().DList, QStringList{"d:\\a.txt"});
    }

    void fileSelectedTwice_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite off") << false;
        QTest::newRow("overwrite on") << true;
    }
    // With overwriting off, the second entry finds the copy the first one just made and is kept,
    // with a message, and stays in the list. With it on, both copy, so DList holds the same path
    // twice and the count is 2.
    void fileSelectedTwice() {
        QFETCH(bool, overwrite);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), "A");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.core.SetOverwriteFiles(overwrite ? OverwriteChoice::Yes : OverwriteChoice::No);

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("A"));
        QCOMPARE(f.core.state().DList.size(), overwrite ? 2 : 1);
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl").last(),
                 overwrite ? QStringLiteral("NumBCKLbl 2") : QStringLiteral("NumBCKLbl 1"));
        QCOMPARE(f.messages.texts(), overwrite ? QStringList{} : QStringList{keptCopiesMessage()});
        QCOMPARE(f.remaining(),
                 overwrite ? QStringList{} : QStringList{QStringLiteral("c:\\Work\\a.txt")});
    }

    // A file listed twice is backed up by the run where its first entry's backup was made
    // in it: the second entry, kept or current, names the same backup. An older backup kept
    // twice is no backup of this run.
    void fileSelectedTwiceIsBackedUpOnce_data() {
        QTest::addColumn<OverwriteChoice>("overwrite");
        QTest::addColumn<QByteArray>("older");
        QTest::addColumn<QList<EntryOutcome>>("outcomes");
        QTest::addColumn<QList<bool>>("backedUp");
        using O = EntryOutcome;
        QTest::newRow("overwrite off") << OverwriteChoice::No << QByteArray()
                                       << QList<O>{O::Copied, O::Kept} << QList<bool>{true, true};
        QTest::newRow("overwrite on") << OverwriteChoice::Yes << QByteArray("old")
                                      << QList<O>{O::Copied, O::Copied} << QList<bool>{true, true};
        QTest::newRow("an older backup kept")
            << OverwriteChoice::No << QByteArray("old") << QList<O>{O::Kept, O::Kept}
            << QList<bool>{false, false};
    }
    // A kept entry counts as backed up only when the backup it found was made by this run: off
    // without an older file gives Copied, Kept, both backed up. An older file kept twice counts
    // for neither.
    void fileSelectedTwiceIsBackedUpOnce() {
        QFETCH(OverwriteChoice, overwrite);
        QFETCH(QByteArray, older);
        QFETCH(QList<EntryOutcome>, outcomes);
        QFETCH(QList<bool>, backedUp);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), "A");
        // An empty older means there is no backup before the run.
        if (!older.isEmpty())
            f.writeFile(QStringLiteral("d/Bak/a.txt.bck"), older);
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.core.SetOverwriteFiles(overwrite);

        // The report has one entry per selection entry, in order.
        const RunReport report = f.core.RunBackup(f.progress);

        QCOMPARE(report.entries.size(), 2);
        for (qsizetype i = 0; i < 2; ++i) {
            QCOMPARE(report.entries[i].outcome, outcomes[i]);
            QCOMPARE(report.entries[i].backedUp(), backedUp[i]);
        }
    }

    // The existence check ignores case and sees hidden files: a copy it missed would be
    // overwritten while overwriting is off.
    void existingCopiesAreKept_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("existing");
        QTest::newRow("other case") << "b.doc"
                                    << "B.DOC.BCK";
        QTest::newRow("hidden file") << ".env"
                                     << ".env.bck";
        QTest::newRow("accented, other case") << "été.txt"
                                              << "ÉTÉ.TXT.BCK";
    }
    // The existing backup differs from the target name only in case, or is hidden, and must still
    // be found.
    void existingCopiesAreKept() {
        QFETCH(QString, name);
        QFETCH(QString, existing);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/") + name, "new");
        f.writeFile(QStringLiteral("d/Bak/") + existing, "old");
        add(f, QStringLiteral("c:\\Work"), name);
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        // The new content was not written over the old backup.
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/") + existing), QByteArray("old"));
        QCOMPARE(f.messages.texts(), QStringList{keptCopiesMessage()});
        QVERIFY(f.core.state().DList.isEmpty());
    }

    void failedCopiesAreReportedOneByOne() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/ok.txt"), "ok");
        // gone1 and gone2 never exist, so their copies fail because the file no longer exists.
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone1.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("ok.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone2.txt"));
        add(f, QStringLiteral("c:\\Other"), QStringLiteral("outside.txt"));
        // Indexes count from 0, so this marks gone2.txt. The expected remaining list shows it
        // leaves even though its copy failed.
        f.core.SetMarked(2, true); // marked by the user before the run
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        // One message per failed copy, in entry order, then the single message for the entry
        // outside the source pivot.
        QCOMPARE(
            f.messages.texts(),
            (QStringList{copyFailedLines() + "\r\nc:\\Work\\gone1.txt: the file no longer exists.",
                         copyFailedLines() + "\r\nc:\\Work\\gone2.txt: the file no longer exists.",
                         sourcePivotMessage()}));
        QCOMPARE(f.core.state().BCKList,
                 (QStringList{"c:\\Work\\ok.txt", "------>d:\\Bak\\ok.txt.bck", endLine()}));
        // A failed entry keeps the mark it had, so the one the user marked leaves too.
        QCOMPARE(f.remaining(), (QStringList{"c:\\Work\\gone1.txt", "c:\\Other\\outside.txt"}));
        // A failed copy leaves no backup file.
        QVERIFY(!f.exists(QStringLiteral("d/Bak/gone1.txt.bck")));
    }

    // The causes that the fault tests cannot make on every machine; those tests check the
    // others on real file systems.
    void failedCopyNamesItsSourceAndCause_data() {
        QTest::addColumn<int>("cause");
        QTest::addColumn<int>("systemError");
        QTest::addColumn<QString>("line");
        QTest::addRow("source not readable") << int(CopyCause::SourceUnreadable) << 0
                                             << "c:\\Work\\a.txt: the file may not be read.";
        QTest::addRow("backup folder not writable")
            << int(CopyCause::FolderNotWritable) << 0
            << "c:\\Work\\a.txt: the backup folder may not be written.";
        QTest::addRow("a drive not ready")
            << int(CopyCause::Unreachable) << 0
            << "c:\\Work\\a.txt: the drive of the file or of its backup is not ready.";
        // Only SystemError uses the error number; its text comes from qt_error_string, as the
        // message does.
        QTest::addRow("any other error of the system")
            << int(CopyCause::SystemError) << EIO
            << "c:\\Work\\a.txt: reading or writing failed (" + qt_error_string(EIO) + ").";
    }
    void failedCopyNamesItsSourceAndCause() {
        QFETCH(int, cause);
        QFETCH(int, systemError);
        QFETCH(QString, line);
        CoreStack f;
        // This core is separate from f.core and uses the fake, so every copy it asks for returns
        // the row's cause.
        FailingCopies files(f.files, {CopyCause(cause), systemError});
        BackupCore core(files, f.messages, f.window);
        core.ResetState();
        f.writeFile(QStringLiteral("c/Work/a.txt"), "A");
        core.AddBrowsedFiles(QStringLiteral("c:\\Work"), {{QStringLiteral("a.txt"), true}});
        core.SetSourcePivot(QStringLiteral("c:\\Work"));
        core.SetBackupPivot(QStringLiteral("d:\\Bak"));

        core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedLines() + QStringLiteral("\r\n") + line});
        // The failed entry stays selected and no copy is listed.
        QCOMPARE(core.state().Selection.size(), 1);
        QVERIFY(core.state().DList.isEmpty());
    }

    void endOfRunRefreshesShownDetailWindows() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/a.txt"), "A");
        f.writeFile(QStringLiteral("c/b.txt"), "B");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\"), QStringLiteral("b.txt"));
        f.writeFile(QStringLiteral("d/b.txt.bck"), "old");
        f.setPivots(QStringLiteral("c:"), QStringLiteral("d:"));
        // Both detail windows count as shown, so the end of the run must refresh them.
        f.window.form4Shown = true;
        f.window.form7Shown = true;
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        // Everything after the END line is the refresh of the list and the detail windows.
        const qsizetype end = f.window.steps.indexOf("BCKList + " + endLine());
        QVERIFY(end >= 0);
        // List2 is rebuilt with only the kept b.txt. Form7 is rebuilt and Form4 gets the new log
        // text.
        QCOMPARE(f.window.steps.mid(end + 1),
                 (QStringList{"clear List2", "List2 + b.txt", "NumlistLabel Quantity selected is 1",
                              "open Form7", "clear Form7 rows", "clear Form7 columns",
                              "Form7 report view", "Form1 to front", "ShowProceedGroup true",
                              "open Form4", "Form4 text", "open Form7", "clear Form7 rows",
                              "clear Form7 columns", "Form7 report view", "Form1 to front",
                              "selection phase"}));
        // The log joined with "\r\n", with a trailing one. With the pivot "d:" having no
        // backslash, the kept line reads "d:->b.txt.bck".
        QCOMPARE(f.window.copiedDetailsText,
                 QStringLiteral("c:\\a.txt\r\n------>d:\\a.txt.bck\r\nc:\\b.txt\r\n"
                                "------>d:->b.txt.bck EXISTS!. NOT Copied, Overwrite "
                                "disabled.\r\n") +
                     endLine() + QStringLiteral("\r\n"));
        QCOMPARE(f.window.pathDetailsRows.size(), 1);
    }

    // A destination folder that cannot be made stops that entry only; the run saves what
    // it can and says so once, in its place among the messages.
    void destinationFailure() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/A/a.txt"), "A");
        f.writeFile(QStringLiteral("c/Work/B/b.txt"), "B");
        f.writeFile(QStringLiteral("c/Work/C/c.txt"), "C");
        f.writeFile(QStringLiteral("c/Work/k.txt"), "K");
        // A file where d:\\Bak\\A must go, so that destination folder cannot be made.
        f.writeFile(QStringLiteral("d/Bak/A"), "a file where a folder belongs");
        f.writeFile(QStringLiteral("d/Bak/k.txt.bck"), "old K");
        add(f, QStringLiteral("c:\\Work\\A"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work\\B"), QStringLiteral("b.txt"));
        add(f, QStringLiteral("c:\\Elsewhere"), QStringLiteral("x.txt"));
        add(f, QStringLiteral("c:\\Work\\C"), QStringLiteral("c.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("k.txt"));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        // The file in the way is left as it was.
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/A")),
                 QByteArray("a file where a folder belongs"));
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/B/b.txt.bck")), QByteArray("B"));
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/C/c.txt.bck")), QByteArray("C"));
        // The destination failure is said once, between the source-pivot message and the kept-copy
        // message.
        QCOMPARE(f.messages.texts(),
                 (QStringList{sourcePivotMessage(), destinationMessage(), keptCopiesMessage()}));
        // The failed entry gets no lines in the log.
        QVERIFY(!f.core.state().BCKList.join(u'\n').contains(u"a.txt"));
        QCOMPARE(f.remaining(),
                 (QStringList{"c:\\Work\\A\\a.txt", "c:\\Elsewhere\\x.txt", "c:\\Work\\k.txt"}));
    }

    void destinationDriveNotReady() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/a.txt"), "A");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        // n: is the drive that is not ready.
        f.setPivots(QStringLiteral("c:"), QStringLiteral("n:\\Bak"));
        const QStringList before = f.tree();

        f.core.RunBackup(f.progress);

        // An unchanged tree shows that no folder was made on any drive.
        QCOMPARE(f.tree(), before);
        QCOMPARE(f.messages.texts(), QStringList{destinationMessage()});
        QCOMPARE(f.remaining(), QStringList{"c:\\a.txt"});
    }

    // Dropped paths can carry "..": such an entry would leave the backup pivot, so it is
    // never written and reported as outside the backup pivot.
    void nothingIsWrittenOutsideTheBackupPivot_data() {
        QTest::addColumn<QString>("dropped");
        QTest::newRow("dot-dot folders") << "c:\\Work\\..\\..\\Work\\a.txt";
        QTest::newRow("dot-dot in the name") << "c:\\Work\\../a.txt";
    }
    void nothingIsWrittenOutsideTheBackupPivot() {
        QFETCH(QString, dropped);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), "A");
        f.writeFile(QStringLiteral("c/a.txt"), "A");
        // The dropped path still holds "..". SelectedCount confirms the entry was accepted before
        // the run.
        f.core.AddDroppedFiles({true, {dropped}});
        QCOMPARE(f.core.state().SelectedCount, qint16(1));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        // d/Bak is made before the snapshot, so any file written under it, or above it through
        // "..", changes the tree.
        QVERIFY(QDir().mkpath(f.path(QStringLiteral("d/Bak"))));
        const QStringList before = f.tree();

        f.core.RunBackup(f.progress);

        QCOMPARE(f.tree(), before);
        QCOMPARE(f.messages.texts(), QStringList{backupPivotMessage()});
        // The entry that was refused stays selected.
        QCOMPARE(f.core.state().SelectedCount, qint16(1));
    }

    // Only ".." as a whole name climbs; dots elsewhere in names are copied like letters.
    void dotsInNamesStayBelowTheBackupPivot_data() {
        QTest::addColumn<QString>("below"); // folders and name below c:\Work
        QTest::newRow("two dots inside a folder name") << "a..b/x.txt";
        QTest::newRow("name ending in two dots") << "x..";
        QTest::newRow("three dots") << ".../...";
        QTest::newRow("dots before the extension") << "..x.txt";
    }
    void dotsInNamesStayBelowTheBackupPivot() {
        QFETCH(QString, below);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/") + below, "A");
        // For a name without a slash this is -1, so mid(0) is the whole name and the folder stays
        // c:\\Work. For ".../..." the folder is c:\\Work\\... and the name is "...".
        const qsizetype slash = below.lastIndexOf(u'/');
        QString folder = QStringLiteral("c:\\Work");
        if (slash >= 0)
            folder += u'\\' + below.left(slash);
        add(f, folder, below.mid(slash + 1));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(), QStringList());
        // The backup keeps the dotted names as written, below d:\\Bak.
        QCOMPARE(f.readFile(QStringLiteral("d/Bak/") + below + QStringLiteral(".bck")),
                 QByteArray("A"));
    }

    // Copies that wait for the drive are logged, counted and leave the list only once the
    // drive holds them; the log keeps the entries' order, and a line of a later entry waits
    // behind them. Those the drive did not store are never logged and stay in the list,
    // with one message for each cause.
    void copiesWaitForTheDrive_data() {
        QTest::addColumn<QStringList>("notStored");
        QTest::addColumn<QStringList>("messages");
        const QString cause = QStringLiteral(": the backup drive did not store the copy (%1).")
                                  .arg(qt_error_string(EIO));
        // b.txt is kept in every row, so the kept-copy message is always last.
        QTest::addRow("all stored") << QStringList() << QStringList{keptCopiesMessage()};
        QTest::addRow("one not stored")
            << QStringList{"c:\\Work\\c.txt"}
            << QStringList{copyFailedLines() + "\r\nc:\\Work\\c.txt" + cause, keptCopiesMessage()};
        // a and c settle in one batch, so one message names the first source and counts the other.
        QTest::addRow("two of one sync, one message")
            << QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt"}
            << QStringList{copyFailedLines() + "\r\nc:\\Work\\a.txt and 1 other file" + cause,
                           keptCopiesMessage()};
        // d settles alone at Finish, so it gets its own message.
        QTest::addRow("three of two syncs, a message each")
            << QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt", "c:\\Work\\d.txt"}
            << QStringList{copyFailedLines() + "\r\nc:\\Work\\a.txt and 1 other file" + cause,
                           copyFailedLines() + "\r\nc:\\Work\\d.txt" + cause, keptCopiesMessage()};
    }
    void copiesWaitForTheDrive() {
        QFETCH(QStringList, notStored);
        QFETCH(QStringList, messages);
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        // b's backup exists, so b is kept and never becomes pending.
        f.writeFile(QStringLiteral("d/Bak/b.txt.bck"), "kept");
        WaitingCopies files(f.files, notStored);
        BackupCore core(files, f.messages, f.window);
        core.ResetState();
        core.AddBrowsedFiles("c:\\Work",
                             {{"a.txt", true}, {"b.txt", true}, {"c.txt", true}, {"d.txt", true}});
        core.SetSourcePivot("c:\\Work");
        core.SetBackupPivot("d:\\Bak");
        f.window.steps.clear();

        core.RunBackup(f.progress);

        QStringList log;
        QStringList stored;
        // Builds the expected log in entry order. b always has its kept line, and a source the
        // drive did not store has no lines at all.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) {
            const QString source = QStringLiteral("c:\\Work\\") + QLatin1String(name);
            if (source.endsWith(u"b.txt")) {
                log << source
                    << "------>d:\\Bak->b.txt.bck EXISTS!. NOT Copied, Overwrite disabled.";
            } else if (!notStored.contains(source)) {
                log << source << "------>d:\\Bak\\" + QLatin1String(name) + ".bck";
                stored << "d:\\Bak\\" + QLatin1String(name) + ".bck";
            }
        }
        log << endLine();
        QCOMPARE(core.state().BCKList, log);
        QCOMPARE(core.state().DList, stored);
        // Sorted on both sides, so only the set of entries left is compared, not their order.
        QStringList left{"c:\\Work\\b.txt"};
        left += notStored;
        left.sort();
        QStringList remainingPaths;
        for (const SelectionEntry& entry : core.state().Selection)
            remainingPaths << entry.fullPath();
        remainingPaths.sort();
        QCOMPARE(remainingPaths, left);
        QCOMPARE(f.messages.texts(), messages);
        // The count ends at what the drive holds, and the windows are told that the run
        // waits for the drive before its END.
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl").last(),
                 "NumBCKLbl " + QString::number(stored.size()));
        // The step that the run waits for the drive comes before the END line.
        const qsizetype writing = f.window.steps.indexOf("writing to drive");
        QVERIFY(writing >= 0);
        QVERIFY(writing < f.window.steps.indexOf("BCKList + " + endLine()));
    }

    // A stop ends the run as if the entries not yet done had not been reached: they stay
    // in the list (also those the user had marked there), nothing is said of them, the log
    // ends as after any run and the detail windows shown are brought up to date.
    void stopBetweenEntries_data() {
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("before the first") << 0;
        QTest::newRow("after the first") << 1;
        QTest::newRow("after the second") << 2;
    }

    void stopBetweenEntries() {
        QFETCH(int, stopAfter);
        CoreStack f;
        for (const char* name : {"a.txt", "b.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.txt"));
        add(f, QStringLiteral("e:\\Other"), QStringLiteral("outside.txt")); // outside the pivot
        // Marks outside.txt at index 2, so the test can check that a marked entry not reached
        // stays.
        f.core.SetMarked(2, true);
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.window.form4Shown = true;
        qsizetype done = 0;
        // afterEntry records how many entries are done; stopWhen stops once that count reaches
        // stopAfter, so 0 stops before any entry.
        f.progress.afterEntry = [&](qsizetype entries) { done = entries; };
        f.progress.stopWhen = [&] { return done >= stopAfter; };

        f.core.RunBackup(f.progress);

        QStringList log;
        QStringList left{"c:\\Work\\a.txt", "c:\\Work\\b.txt", "e:\\Other\\outside.txt"};
        for (const char* name : {"a.txt", "b.txt"}) {
            const QString file = QLatin1String(name);
            // log.size() / 2 is the number of entries already logged, so the first stopAfter files
            // are expected to be copied.
            if (log.size() / 2 < stopAfter) {
                log << "c:\\Work\\" + file << "------>d:\\Bak\\" + file + ".bck";
                QCOMPARE(f.readFile("d/Bak/" + file + ".bck"), QByteArray(name));
                // Removes a.txt, then b.txt, from the front of the expected list.
                left.removeFirst();
            } else {
                QVERIFY(!f.exists("d/Bak/" + file + ".bck"));
            }
        }
        log << endLine();
        QCOMPARE(f.core.state().BCKList, log);
        QCOMPARE(f.remaining(), left);
        QVERIFY(f.messages.texts().isEmpty());
        // afterEntry is not called again after the stop.
        QCOMPARE(done, qsizetype(stopAfter));
        // Form4 is refreshed even after a stop.
        QVERIFY(f.window.steps.contains("Form4 text"));
        QCOMPARE(f.window.steps.last(), QStringLiteral("selection phase"));
    }

    // A copy stopped midway was discarded: its entry counts as not reached, without a
    // message, and the run goes no further; what was copied before counts.
    void stopDuringACopy() {
        CoreStack f;
        for (const char* name : {"a.txt", "big.bin", "c.txt"})
            f.writeFile(QStringLiteral("c/Work/") + QLatin1String(name), name);
        // The middle entry's copy comes back Stopped; a.txt is copied by the real services.
        StoppedCopy files(f.files, QStringLiteral("c:\\Work\\big.bin"));
        BackupCore core(files, f.messages, f.window);
        core.ResetState();
        core.AddBrowsedFiles(QStringLiteral("c:\\Work"),
                             {{"a.txt", true}, {"big.bin", true}, {"c.txt", true}});
        core.SetSourcePivot(QStringLiteral("c:\\Work"));
        core.SetBackupPivot(QStringLiteral("d:\\Bak"));
        // Makes the run record an "entry N done" step after each entry.
        f.progress.recordEntries = true;
        f.window.steps.clear();

        core.RunBackup(f.progress);

        QCOMPARE(core.state().BCKList,
                 (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bck", endLine()}));
        // big.bin and c.txt stay, with big.bin first.
        QCOMPARE(core.state().Selection.size(), 2);
        QCOMPARE(core.state().Selection[0].FileName, QStringLiteral("big.bin"));
        QVERIFY(f.messages.texts().isEmpty());
        QVERIFY(!f.exists(QStringLiteral("d/Bak/c.txt.bck")));
        // Entry 1, a.txt, finished; entry 2, big.bin, did not.
        QVERIFY(f.window.steps.contains("entry 1 done"));
        QVERIFY(!f.window.steps.contains("entry 2 done"));
        // Stopped is no failure: the copy is not tried again the careful way.
        QCOMPARE(files.tries, 1);
    }

    // A follower that shows bytes gets what the entries' files hold before the run, and
    // each file's size as it turns to it; a file that cannot be looked at counts as none.
    void bytesAreCountedForAFollowerThatShowsThem_data() {
        QTest::addColumn<bool>("countBytes");
        QTest::newRow("counted") << true;
        QTest::newRow("not wanted") << false;
    }

    void bytesAreCountedForAFollowerThatShowsThem() {
        QFETCH(bool, countBytes);
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), "12345");
        f.writeFile(QStringLiteral("c/Work/b.txt"), QByteArray(1000, 'b'));
        f.writeFile(QStringLiteral("c/Work/gone.txt"), "x");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.txt"));
        // Removed after adding, so the entry exists but its file cannot be looked at.
        QVERIFY(QFile::remove(f.path(QStringLiteral("c/Work/gone.txt"))));
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.progress.countBytes = countBytes;
        f.progress.recordEntries = true;
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        QStringList expected;
        // The total is 5 + 1000 = 1005, with the missing file counted as 0 in the total but shown
        // as -1 on its own. A follower that does not count gets -1 everywhere.
        if (countBytes)
            expected = QStringList{"run of 3 entries, 1005 bytes", "file c:\\Work\\a.txt, 5 bytes",
                                   "file c:\\Work\\gone.txt, -1 bytes",
                                   "file c:\\Work\\b.txt, 1000 bytes"};
        else
            expected =
                QStringList{"run of 3 entries, -1 bytes", "file c:\\Work\\a.txt, -1 bytes",
                            "file c:\\Work\\gone.txt, -1 bytes", "file c:\\Work\\b.txt, -1 bytes"};
        QStringList seen;
        for (const QString& step : std::as_const(f.window.steps))
            if (step.startsWith(u"run of") || step.startsWith(u"file "))
                seen << step;
        QCOMPARE(seen, expected);
        // Each of the three entries is finished, the missing one included.
        QCOMPARE(f.window.stepsStartingWith("entry ").size(), 3);
    }

    void sameFileStaysIntactAndCountsAsFailed() {
        CoreStack f;
        f.writeFile(QStringLiteral("c/Work/a.txt"), "precious");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        f.core.DisableExtension();
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        // With equal pivots and no extension, the target path is the source itself.
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("c:\\Work"));

        f.core.RunBackup(f.progress);

        // The source is not truncated or written over.
        QCOMPARE(f.readFile(QStringLiteral("c/Work/a.txt")), QByteArray("precious"));
        QCOMPARE(f.messages.texts(),
                 QStringList{copyFailedLines() +
                             "\r\nc:\\Work\\a.txt: the file and its backup are the "
                             "same file."});
        QVERIFY(f.core.state().DList.isEmpty());
        QCOMPARE(f.remaining(), QStringList{"c:\\Work\\a.txt"});
    }

    // Many entries into one folder: each copy is seen by the next existence check
    // without the folder being read again.
    void copiesIntoOneFolderAreSeenByLaterChecks() {
        CoreStack f;
        QList<FileListRow> rows;
        // 200 files added twice gives 400 entries.
        for (int i = 0; i < 200; ++i) {
            f.writeFile(QStringLiteral("c/Work/f%1.txt").arg(i), QByteArray::number(i));
            rows.append({QStringLiteral("f%1.txt").arg(i), true});
        }
        f.core.AddBrowsedFiles(QStringLiteral("c:\\Work"), rows);
        f.core.AddBrowsedFiles(QStringLiteral("c:\\Work"), rows);
        // The backup pivot "d:" has no backslash, so targets go to d:\\f<i>.txt.bck.
        f.setPivots(QStringLiteral("c:\\Work"), QStringLiteral("d:"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.core.state().DList.size(), 200);
        // The second entry of each file finds the first one's copy and is kept, so 200 entries
        // stay.
        QCOMPARE(f.core.state().SelectedCount, qint16(200)); // the second of each is kept
        QCOMPARE(f.readFile(QStringLiteral("d/f199.txt.bck")), QByteArray("199"));
    }
};

// Runs the tests with a QCoreApplication, without a GUI application.
QTEST_GUILESS_MAIN(TestBackupRun)
#include "test_backup_run.moc"
