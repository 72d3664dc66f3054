#include "core/backup_target.h"
#include "core_fixture.h"

#include <cerrno>

using namespace tarnwick;

namespace {

const QString CopyFailed =
    QStringLiteral("Error copying files, files not copied.\r\n"
                   "Copying of directories is not allowed, only files are allowed.");
const QString SourcePivotMessage = QStringLiteral("Some files are not copied.\r\n"
                                                  "Pivot Path for Source Does not Exist.\r\n"
                                                  "Please reselect Pivot Path for Source.");
const QString BackupPivotMessage = QStringLiteral("Some files are not copied.\r\n"
                                                  "Pivot Path for Backup Does not Exist.\r\n"
                                                  "Please reselect Pivot Path for Backup.");
const QString DestinationMessage =
    QStringLiteral("Some files are not copied.\r\n"
                   "File Destination Directory writing/creating is unsuccessful.\r\n"
                   "This program CANNOT copy Folders and sub Folders, only files.\r\n"
                   "Check if Drives are working.");
const QString KeptMessage =
    QStringLiteral("At least one destination file exists and overwrite function \r\n"
                   "is disabled. The affected files are not copied.\r\n"
                   "Disable overwrite function to copy the files. Click on \"Yes\" \r\n"
                   "under \"Overwrite Files?\" options.");
const QString End = QStringLiteral("END ------------------------------------");

// Adds one entry as "Add to File List" does, from its folder text and name.
void add(CoreFixture& f, const QString& folder, const QString& name) {
    f.core.AddBrowsedFiles(folder, {{name, true}});
}

QStringList remaining(const CoreFixture& f) {
    QStringList paths;
    for (const SelectionEntry& entry : f.core.state().Selection) {
        paths.append(entry.fullPath());
        if (entry.Marked)
            paths.last() += QStringLiteral(" (marked)");
    }
    return paths;
}

void setPivots(CoreFixture& f, const QString& source, const QString& backup) {
    f.core.SetSourcePivot(source);
    f.core.SetBackupPivot(backup);
}

// File services that hand every call to the real services over the fixture's drives; the
// fakes below take over the copy.
class ForwardingFiles : public FileServices {
public:
    explicit ForwardingFiles(FileServices& real)
        : m_real(real) {}

    CopyResult CopyFile(const QString& source, const QString& target) override {
        return m_real.CopyFile(source, target);
    }
    CopyResult CopyToOwnName(const QString& source, const QString& target) override {
        return m_real.CopyToOwnName(source, target);
    }
    std::optional<bool> TellsCaseApart(const QString& folder) override {
        return m_real.TellsCaseApart(folder);
    }
    bool MakeFolder(const QString& name) override { return m_real.MakeFolder(name); }
    bool ChangeDrive(const QString& text) override { return m_real.ChangeDrive(text); }
    bool ChangeFolder(const QString& path) override { return m_real.ChangeFolder(path); }
    std::optional<qint64> FileLength(const QString& path) override {
        return m_real.FileLength(path);
    }
    std::optional<QDateTime> FileTimeStamp(const QString& path) override {
        return m_real.FileTimeStamp(path);
    }
    std::optional<quint32> FileAttributes(const QString& path) override {
        return m_real.FileAttributes(path);
    }
    std::optional<QStringList> ListFolderFiles(const QString& folder,
                                               const QString& pattern) override {
        return m_real.ListFolderFiles(folder, pattern);
    }

private:
    FileServices& m_real;
};

// File services whose copies all fail with one result.
class FailingCopies : public ForwardingFiles {
public:
    FailingCopies(FileServices& real, CopyResult result)
        : ForwardingFiles(real)
        , m_result(result) {}

    CopyResult CopyFile(const QString&, const QString&) override { return m_result; }

private:
    CopyResult m_result;
};

// File services whose copy of one source is stopped by the run's follower midway, as a big
// file's copy is; the others are made by the real services.
class StoppedCopy : public ForwardingFiles {
public:
    StoppedCopy(FileServices& real, QString stoppedSource)
        : ForwardingFiles(real)
        , m_stopped(std::move(stoppedSource)) {}

    CopyResult CopyFile(const QString& source, const QString& target) override {
        if (source != m_stopped)
            return ForwardingFiles::CopyFile(source, target);
        ++tries;
        return {CopyCause::Stopped};
    }

    int tries = 0; // of the stopped copy

private:
    QString m_stopped;
};

// File services whose copies wait for the drive: each copy is made by the real services
// but comes back pending, and is settled two at a time and at the run's end, where the
// copies of the sources named in notStored are said not to be on the drive.
class WaitingCopies : public ForwardingFiles {
public:
    WaitingCopies(FileServices& real, QStringList notStored)
        : ForwardingFiles(real)
        , m_notStored(std::move(notStored)) {}

    CopyResult CopyFile(const QString& source, const QString& target) override {
        CopyResult copy = ForwardingFiles::CopyFile(source, target);
        if (copy.copied()) {
            copy.pending = true;
            m_waiting.append(source);
        }
        return copy;
    }
    QList<CopyResult> TakeSettled() override {
        return m_waiting.size() >= 2 ? FinishRun() : QList<CopyResult>();
    }
    QList<CopyResult> FinishRun() override {
        QList<CopyResult> settled;
        for (const QString& source : std::as_const(m_waiting))
            settled.append(m_notStored.contains(source)
                               ? CopyResult{CopyCause::NotStoredByDrive, EIO}
                               : CopyResult{});
        m_waiting.clear();
        return settled;
    }

private:
    QStringList m_notStored;
    QStringList m_waiting;
};

} // namespace

class TestBackupRun : public QObject {
    Q_OBJECT

private slots:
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
        QTest::newRow("pivot folder itself") << "c:\\Work"
                                             << "d:\\Bak"
                                             << ".bck"
                                             << "c:\\Work"
                                             << "d:\\Bak"
                                             << "d:\\Bak\\f.txt.bck";
        QTest::newRow("letters kept as written") << "c:\\Work"
                                                 << "d:\\Bak"
                                                 << ".bck"
                                                 << "C:\\WORK\\x\\y"
                                                 << "d:\\Bak\\x\\y"
                                                 << "d:\\Bak\\x\\y\\f.txt.bck";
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
        QTest::newRow("doubled backslash below the pivot") << "c:\\Work"
                                                           << "d:\\Bak"
                                                           << ""
                                                           << "c:\\Work\\\\sub"
                                                           << "d:\\Bak\\sub"
                                                           << "d:\\Bak\\sub\\f.txt";
        QTest::newRow("pivot ending in a backslash") << "c:\\"
                                                     << "d:\\Bak"
                                                     << ""
                                                     << "c:\\a"
                                                     << "d:\\Bak\\a"
                                                     << "d:\\Bak\\a\\f.txt";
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
        if (destination.isEmpty()) {
            QVERIFY(!derived.has_value());
            return;
        }
        QVERIFY(derived.has_value());
        QVERIFY(!derived->relativePart.startsWith(u'\\'));
        QCOMPARE(derived->destinationFolder, destination);
        QCOMPARE(derived->targetPath, target);
        QCOMPARE(derived->sourcePath, folder + QStringLiteral("\\f.txt"));

        // Another file of the folder, derived from the first one's texts, gets the texts
        // that a derivation of its own gives.
        const SelectionEntry sibling{QStringLiteral("g.txt"), folder, false, QString()};
        const std::optional<BackupTarget> own =
            DeriveBackupTarget(sibling, sourcePivot, backupPivot, extension);
        const std::optional<BackupTarget> shared =
            DeriveBackupTarget(sibling, sourcePivot, backupPivot, extension, &*derived);
        QVERIFY(own.has_value() && shared.has_value());
        QCOMPARE(shared->relativePart, own->relativePart);
        QCOMPARE(shared->targetName, own->targetName);
        QCOMPARE(shared->destinationFolder, own->destinationFolder);
        QCOMPARE(shared->targetPath, own->targetPath);
        QCOMPARE(shared->sourcePath, own->sourcePath);
    }

    void workedExample() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/Docs/a.txt"), "A");
        f.writeFile('c', QStringLiteral("Work/b.doc"), "B");
        f.writeFile('c', QStringLiteral("Work/x/y/c.ini"), "C");
        f.writeFile('c', QStringLiteral("Workshop/d.txt"), "D");
        f.writeFile('e', QStringLiteral("Other/e.txt"), "E");
        f.writeFile('d', QStringLiteral("Bak/b.doc.bck"), "old B");
        add(f, QStringLiteral("c:\\Work\\Docs"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.doc"));
        add(f, QStringLiteral("C:\\WORK\\x\\y"), QStringLiteral("c.ini"));
        add(f, QStringLiteral("c:\\Workshop"), QStringLiteral("d.txt"));
        add(f, QStringLiteral("e:\\Other"), QStringLiteral("e.txt"));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile('d', QStringLiteral("Bak/Docs/a.txt.bck")), QByteArray("A"));
        QCOMPARE(f.readFile('d', QStringLiteral("Bak/b.doc.bck")), QByteArray("old B"));
        QCOMPARE(f.readFile('d', QStringLiteral("Bak/x/y/c.ini.bck")), QByteArray("C"));
        QVERIFY(!f.exists('d', QStringLiteral("Bak/hop")));
        QCOMPARE(f.core.state().BCKList,
                 (QStringList{
                     "c:\\Work\\Docs\\a.txt",
                     "------>d:\\Bak\\Docs\\a.txt.bck",
                     "c:\\Work\\b.doc",
                     "------>d:\\Bak->b.doc.bck EXISTS!. NOT Copied, Overwrite disabled.",
                     "C:\\WORK\\x\\y\\c.ini",
                     "------>d:\\Bak\\x\\y\\c.ini.bck",
                     End,
                 }));
        QCOMPARE(f.window.stepsStartingWith("BCKList +").size(), 7);
        QCOMPARE(f.core.state().DList,
                 (QStringList{"d:\\Bak\\Docs\\a.txt.bck", "d:\\Bak\\x\\y\\c.ini.bck"}));
        // Copies count once the drive holds them, at the run's end.
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl"),
                 (QStringList{"NumBCKLbl 0", "NumBCKLbl 0", "NumBCKLbl 0", "NumBCKLbl 0",
                              "NumBCKLbl 0", "NumBCKLbl 2"}));
        QCOMPARE(f.window.stepsStartingWith("writing to drive").size(), 1);
        QCOMPARE(f.messages.texts(), (QStringList{SourcePivotMessage, KeptMessage}));
        QCOMPARE(remaining(f),
                 (QStringList{"c:\\Work\\b.doc", "c:\\Workshop\\d.txt", "e:\\Other\\e.txt"}));
        QCOMPARE(f.window.stepsStartingWith("File1 at").last(),
                 QStringLiteral("File1 at d:\\Bak\\x\\y"));
        QCOMPARE(f.window.steps.mid(f.window.steps.size() - 2),
                 (QStringList{"Form1 to front", "selection phase"}));
    }

    void emptySelection() {
        CoreFixture f;
        f.core.RunBackup(f.progress);
        QCOMPARE(f.core.state().BCKList, QStringList{End});
        QVERIFY(f.messages.messages().isEmpty());
        QVERIFY(f.window.stepsStartingWith("NumBCKLbl").isEmpty());
    }

    void emptyExtensionKeepsTheName() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("a.txt"), "A");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        f.core.DisableExtension();
        setPivots(f, QStringLiteral("c:\\"), QStringLiteral("d:\\"));
        f.core.RunBackup(f.progress);
        QCOMPARE(f.readFile('d', QStringLiteral("a.txt")), QByteArray("A"));
        QCOMPARE(f.core.state().DList, QStringList{"d:\\a.txt"});
    }

    void fileSelectedTwice_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite off") << false;
        QTest::newRow("overwrite on") << true;
    }
    void fileSelectedTwice() {
        QFETCH(bool, overwrite);
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/a.txt"), "A");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.core.SetOverwriteFiles(overwrite);

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile('d', QStringLiteral("Bak/a.txt.bck")), QByteArray("A"));
        QCOMPARE(f.core.state().DList.size(), overwrite ? 2 : 1);
        QCOMPARE(f.window.stepsStartingWith("NumBCKLbl").last(),
                 overwrite ? QStringLiteral("NumBCKLbl 2") : QStringLiteral("NumBCKLbl 1"));
        QCOMPARE(f.messages.texts(), overwrite ? QStringList{} : QStringList{KeptMessage});
        QCOMPARE(remaining(f),
                 overwrite ? QStringList{} : QStringList{QStringLiteral("c:\\Work\\a.txt")});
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
    void existingCopiesAreKept() {
        QFETCH(QString, name);
        QFETCH(QString, existing);
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/") + name, "new");
        f.writeFile('d', QStringLiteral("Bak/") + existing, "old");
        add(f, QStringLiteral("c:\\Work"), name);
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile('d', QStringLiteral("Bak/") + existing), QByteArray("old"));
        QCOMPARE(f.messages.texts(), QStringList{KeptMessage});
        QVERIFY(f.core.state().DList.isEmpty());
    }

    void failedCopiesAreReportedOneByOne() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/ok.txt"), "ok");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone1.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("ok.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone2.txt"));
        add(f, QStringLiteral("c:\\Other"), QStringLiteral("outside.txt"));
        f.core.SetMarked(2, true); // marked by the user before the run
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(),
                 (QStringList{CopyFailed + "\r\nc:\\Work\\gone1.txt: the file no longer exists.",
                              CopyFailed + "\r\nc:\\Work\\gone2.txt: the file no longer exists.",
                              SourcePivotMessage}));
        QCOMPARE(f.core.state().BCKList,
                 (QStringList{"c:\\Work\\ok.txt", "------>d:\\Bak\\ok.txt.bck", End}));
        // A failed entry keeps the mark it had, so the one the user marked leaves too.
        QCOMPARE(remaining(f), (QStringList{"c:\\Work\\gone1.txt", "c:\\Other\\outside.txt"}));
        QVERIFY(!f.exists('d', QStringLiteral("Bak/gone1.txt.bck")));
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
        QTest::addRow("any other error of the system")
            << int(CopyCause::SystemError) << EIO
            << "c:\\Work\\a.txt: reading or writing failed (" + qt_error_string(EIO) + ").";
    }
    void failedCopyNamesItsSourceAndCause() {
        QFETCH(int, cause);
        QFETCH(int, systemError);
        QFETCH(QString, line);
        CoreFixture f;
        FailingCopies files(f.files, {CopyCause(cause), systemError});
        BackupCore core(files, f.messages, f.window);
        core.ResetState();
        f.writeFile('c', QStringLiteral("Work/a.txt"), "A");
        core.AddBrowsedFiles(QStringLiteral("c:\\Work"), {{QStringLiteral("a.txt"), true}});
        core.SetSourcePivot(QStringLiteral("c:\\Work"));
        core.SetBackupPivot(QStringLiteral("d:\\Bak"));

        core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(), QStringList{CopyFailed + QStringLiteral("\r\n") + line});
        QCOMPARE(core.state().Selection.size(), 1);
        QVERIFY(core.state().DList.isEmpty());
    }

    void endOfRunRefreshesShownDetailWindows() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("a.txt"), "A");
        f.writeFile('c', QStringLiteral("b.txt"), "B");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\"), QStringLiteral("b.txt"));
        f.writeFile('d', QStringLiteral("b.txt.bck"), "old");
        setPivots(f, QStringLiteral("c:"), QStringLiteral("d:"));
        f.window.form4Shown = true;
        f.window.form7Shown = true;
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        const qsizetype end = f.window.steps.indexOf("BCKList + " + End);
        QVERIFY(end >= 0);
        QCOMPARE(f.window.steps.mid(end + 1),
                 (QStringList{"clear List2", "List2 + b.txt", "NumlistLabel Quantity selected is 1",
                              "open Form7", "clear Form7 rows", "clear Form7 columns",
                              "Form7 report view", "Form1 to front", "ShowProceedGroup true",
                              "open Form4", "Form4 text", "open Form7", "clear Form7 rows",
                              "clear Form7 columns", "Form7 report view", "Form1 to front",
                              "selection phase"}));
        QCOMPARE(f.window.copiedDetailsText,
                 QStringLiteral("c:\\a.txt\r\n------>d:\\a.txt.bck\r\nc:\\b.txt\r\n"
                                "------>d:->b.txt.bck EXISTS!. NOT Copied, Overwrite "
                                "disabled.\r\n") +
                     End + QStringLiteral("\r\n"));
        QCOMPARE(f.window.pathDetailsRows.size(), 1);
    }

    // A destination folder that cannot be made stops that entry only; the run saves what
    // it can and says so once, in its place among the messages.
    void destinationFailure() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/A/a.txt"), "A");
        f.writeFile('c', QStringLiteral("Work/B/b.txt"), "B");
        f.writeFile('c', QStringLiteral("Work/C/c.txt"), "C");
        f.writeFile('c', QStringLiteral("Work/k.txt"), "K");
        f.writeFile('d', QStringLiteral("Bak/A"), "a file where a folder belongs");
        f.writeFile('d', QStringLiteral("Bak/k.txt.bck"), "old K");
        add(f, QStringLiteral("c:\\Work\\A"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work\\B"), QStringLiteral("b.txt"));
        add(f, QStringLiteral("c:\\Elsewhere"), QStringLiteral("x.txt"));
        add(f, QStringLiteral("c:\\Work\\C"), QStringLiteral("c.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("k.txt"));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile('d', QStringLiteral("Bak/A")),
                 QByteArray("a file where a folder belongs"));
        QCOMPARE(f.readFile('d', QStringLiteral("Bak/B/b.txt.bck")), QByteArray("B"));
        QCOMPARE(f.readFile('d', QStringLiteral("Bak/C/c.txt.bck")), QByteArray("C"));
        QCOMPARE(f.messages.texts(),
                 (QStringList{SourcePivotMessage, DestinationMessage, KeptMessage}));
        QVERIFY(!f.core.state().BCKList.join(u'\n').contains(u"a.txt"));
        QCOMPARE(remaining(f),
                 (QStringList{"c:\\Work\\A\\a.txt", "c:\\Elsewhere\\x.txt", "c:\\Work\\k.txt"}));
    }

    void destinationDriveNotReady() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("a.txt"), "A");
        add(f, QStringLiteral("c:\\"), QStringLiteral("a.txt"));
        setPivots(f, QStringLiteral("c:"), QStringLiteral("n:\\Bak"));
        const QStringList before = f.tree();

        f.core.RunBackup(f.progress);

        QCOMPARE(f.tree(), before);
        QCOMPARE(f.messages.texts(), QStringList{DestinationMessage});
        QCOMPARE(remaining(f), QStringList{"c:\\a.txt"});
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
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/a.txt"), "A");
        f.writeFile('c', QStringLiteral("a.txt"), "A");
        f.core.AddDroppedFiles({true, {dropped}});
        QCOMPARE(f.core.state().SelectedCount, qint16(1));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        QVERIFY(QDir().mkpath(f.host('d', QStringLiteral("Bak"))));
        const QStringList before = f.tree();

        f.core.RunBackup(f.progress);

        QCOMPARE(f.tree(), before);
        QCOMPARE(f.messages.texts(), QStringList{BackupPivotMessage});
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
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/") + below, "A");
        const qsizetype slash = below.lastIndexOf(u'/');
        QString folder = QStringLiteral("c:\\Work");
        if (slash >= 0)
            folder += u'\\' + below.left(slash);
        add(f, folder, below.mid(slash + 1));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(f.readFile('d', QStringLiteral("Bak/") + below + QStringLiteral(".bck")),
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
        QTest::addRow("all stored") << QStringList() << QStringList{KeptMessage};
        QTest::addRow("one not stored")
            << QStringList{"c:\\Work\\c.txt"}
            << QStringList{CopyFailed + "\r\nc:\\Work\\c.txt" + cause, KeptMessage};
        QTest::addRow("two of one sync, one message")
            << QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt"}
            << QStringList{CopyFailed + "\r\nc:\\Work\\a.txt and 1 other file" + cause,
                           KeptMessage};
        QTest::addRow("three of two syncs, a message each")
            << QStringList{"c:\\Work\\a.txt", "c:\\Work\\c.txt", "c:\\Work\\d.txt"}
            << QStringList{CopyFailed + "\r\nc:\\Work\\a.txt and 1 other file" + cause,
                           CopyFailed + "\r\nc:\\Work\\d.txt" + cause, KeptMessage};
    }
    void copiesWaitForTheDrive() {
        QFETCH(QStringList, notStored);
        QFETCH(QStringList, messages);
        CoreFixture f;
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            f.writeFile('c', QStringLiteral("Work/") + QLatin1String(name), name);
        f.writeFile('d', QStringLiteral("Bak/b.txt.bck"), "kept");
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
        log << End;
        QCOMPARE(core.state().BCKList, log);
        QCOMPARE(core.state().DList, stored);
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
        const qsizetype writing = f.window.steps.indexOf("writing to drive");
        QVERIFY(writing >= 0);
        QVERIFY(writing < f.window.steps.indexOf("BCKList + " + End));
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
        CoreFixture f;
        for (const char* name : {"a.txt", "b.txt"})
            f.writeFile('c', QStringLiteral("Work/") + QLatin1String(name), name);
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.txt"));
        add(f, QStringLiteral("e:\\Other"), QStringLiteral("outside.txt")); // outside the pivot
        f.core.SetMarked(2, true);
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.window.form4Shown = true;
        qsizetype done = 0;
        f.progress.afterEntry = [&](qsizetype entries) { done = entries; };
        f.progress.stopWhen = [&] { return done >= stopAfter; };

        f.core.RunBackup(f.progress);

        QStringList log;
        QStringList left{"c:\\Work\\a.txt", "c:\\Work\\b.txt", "e:\\Other\\outside.txt"};
        for (const char* name : {"a.txt", "b.txt"}) {
            const QString file = QLatin1String(name);
            if (log.size() / 2 < stopAfter) {
                log << "c:\\Work\\" + file << "------>d:\\Bak\\" + file + ".bck";
                QCOMPARE(f.readFile('d', "Bak/" + file + ".bck"), QByteArray(name));
                left.removeFirst();
            } else {
                QVERIFY(!f.exists('d', "Bak/" + file + ".bck"));
            }
        }
        log << End;
        QCOMPARE(f.core.state().BCKList, log);
        QCOMPARE(remaining(f), left);
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(done, qsizetype(stopAfter));
        QVERIFY(f.window.steps.contains("Form4 text"));
        QCOMPARE(f.window.steps.last(), QStringLiteral("selection phase"));
    }

    // A copy stopped midway was discarded: its entry counts as not reached, without a
    // message, and the run goes no further; what was copied before counts.
    void stopDuringACopy() {
        CoreFixture f;
        for (const char* name : {"a.txt", "big.bin", "c.txt"})
            f.writeFile('c', QStringLiteral("Work/") + QLatin1String(name), name);
        StoppedCopy files(f.files, QStringLiteral("c:\\Work\\big.bin"));
        BackupCore core(files, f.messages, f.window);
        core.ResetState();
        core.AddBrowsedFiles(QStringLiteral("c:\\Work"),
                             {{"a.txt", true}, {"big.bin", true}, {"c.txt", true}});
        core.SetSourcePivot(QStringLiteral("c:\\Work"));
        core.SetBackupPivot(QStringLiteral("d:\\Bak"));
        f.progress.recordEntries = true;
        f.window.steps.clear();

        core.RunBackup(f.progress);

        QCOMPARE(core.state().BCKList,
                 (QStringList{"c:\\Work\\a.txt", "------>d:\\Bak\\a.txt.bck", End}));
        QCOMPARE(core.state().Selection.size(), 2);
        QCOMPARE(core.state().Selection[0].FileName, QStringLiteral("big.bin"));
        QVERIFY(f.messages.texts().isEmpty());
        QVERIFY(!f.exists('d', QStringLiteral("Bak/c.txt.bck")));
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
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/a.txt"), "12345");
        f.writeFile('c', QStringLiteral("Work/b.txt"), QByteArray(1000, 'b'));
        f.writeFile('c', QStringLiteral("Work/gone.txt"), "x");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("gone.txt"));
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("b.txt"));
        QVERIFY(QFile::remove(f.host('c', QStringLiteral("Work/gone.txt"))));
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        f.progress.countBytes = countBytes;
        f.progress.recordEntries = true;
        f.window.steps.clear();

        f.core.RunBackup(f.progress);

        QStringList expected;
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
        QCOMPARE(f.window.stepsStartingWith("entry ").size(), 3);
    }

    void sameFileStaysIntactAndCountsAsFailed() {
        CoreFixture f;
        f.writeFile('c', QStringLiteral("Work/a.txt"), "precious");
        add(f, QStringLiteral("c:\\Work"), QStringLiteral("a.txt"));
        f.core.DisableExtension();
        f.core.SetOverwriteFiles(true);
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("c:\\Work"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.readFile('c', QStringLiteral("Work/a.txt")), QByteArray("precious"));
        QCOMPARE(f.messages.texts(),
                 QStringList{CopyFailed + "\r\nc:\\Work\\a.txt: the file and its backup are the "
                                          "same file."});
        QVERIFY(f.core.state().DList.isEmpty());
        QCOMPARE(remaining(f), QStringList{"c:\\Work\\a.txt"});
    }

    // Many entries into one folder: each copy is seen by the next existence check
    // without the folder being read again.
    void copiesIntoOneFolderAreSeenByLaterChecks() {
        CoreFixture f;
        QList<FileListRow> rows;
        for (int i = 0; i < 200; ++i) {
            f.writeFile('c', QStringLiteral("Work/f%1.txt").arg(i), QByteArray::number(i));
            rows.append({QStringLiteral("f%1.txt").arg(i), true});
        }
        f.core.AddBrowsedFiles(QStringLiteral("c:\\Work"), rows);
        f.core.AddBrowsedFiles(QStringLiteral("c:\\Work"), rows);
        setPivots(f, QStringLiteral("c:\\Work"), QStringLiteral("d:"));

        f.core.RunBackup(f.progress);

        QCOMPARE(f.core.state().DList.size(), 200);
        QCOMPARE(f.core.state().SelectedCount, qint16(200)); // the second of each is kept
        QCOMPARE(f.readFile('d', QStringLiteral("f199.txt.bck")), QByteArray("199"));
    }
};

QTEST_GUILESS_MAIN(TestBackupRun)
#include "test_backup_run.moc"
