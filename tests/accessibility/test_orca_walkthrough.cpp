// A whole backup and restore done by keyboard under a real Orca, step by step, checked by
// what Orca spoke. The rows of walkthrough_data() run in order over one running program.

#include "tests/support/drive_tree.h"
#include "tests/support/screen_reader_desktop.h"
#include "tests/support/spoken_transcript.h"

#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tarnwick;

namespace {

// The names the controls and windows carry in the code: a user must never hear one.
const QStringList DesignNames{"MDIForm1",
                              "MDIClient",
                              "Form1",
                              "Form3",
                              "Form4",
                              "Form5",
                              "Form6",
                              "Form7",
                              "Form8",
                              "Addfile",
                              "BCKLabel",
                              "BCKList",
                              "BackCmd",
                              "ClearSelectedFiles",
                              "Clearfile",
                              "Combo2",
                              "ComboExtFile",
                              "CopiedDCmd",
                              "Dir1",
                              "Drive1",
                              "File1",
                              "FSelectedCmd",
                              "Frame1",
                              "Frame2",
                              "GoCmd",
                              "InputFilepath",
                              "JobFileDialog",
                              "Label1",
                              "LabelExtFile",
                              "List1",
                              "List2",
                              "ListView1",
                              "ListViewCmd",
                              "NumBCKLbl",
                              "NumlistLabel",
                              "Option1",
                              "Option2",
                              "OvwrC",
                              "OvwrN",
                              "OvwrY",
                              "PPBCmd",
                              "PPBLabel",
                              "PPSCmd",
                              "PPSLabel",
                              "RestoreCmd",
                              "RestoreDir",
                              "RestoreDrive",
                              "RestoreExtCombo",
                              "RestoreExtLbl",
                              "RestoreList",
                              "RestoreOvwrC",
                              "RestoreOvwrFrame",
                              "RestoreOvwrN",
                              "RestoreOvwrY",
                              "RestorePivotBCmd",
                              "RestorePivotBLbl",
                              "RestoreToCmd",
                              "RestoreToLbl",
                              "RestoreVerifyChk",
                              "RunProgress",
                              "RunStatus",
                              "RunText",
                              "SelectAllCmd",
                              "StartCmd",
                              "StopCmd",
                              "Text1",
                              "VerifyChk",
                              "cmdClose",
                              "cmdCloseF7",
                              "cmdCloseF8",
                              "cmdDrag",
                              "cmdMSlc",
                              "mnuAFL",
                              "mnuAbout",
                              "mnuAct",
                              "mnuCSL",
                              "mnuCheck",
                              "mnuDrag",
                              "mnuEFL",
                              "mnuExit",
                              "mnuF3Close",
                              "mnuF4Close",
                              "mnuF5Close",
                              "mnuF6Close",
                              "mnuF8Close",
                              "mnuFile",
                              "mnuGuide",
                              "mnuMDIExit",
                              "mnuMSlc",
                              "mnuOpenJob",
                              "mnuRestart",
                              "mnuRestore",
                              "mnuSaveJob",
                              "mnuStart",
                              "mnu_Form7Close"};

QStringList repeated(const QString& key, int times) {
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys.append(key);
    return keys;
}

QString numbered(const QStringList& utterances) {
    QString text;
    for (qsizetype i = 0; i < utterances.size(); ++i)
        text += QStringLiteral("\n  %1: '%2'").arg(i + 1).arg(utterances[i]);
    return text.isEmpty() ? QStringLiteral("\n  (nothing)") : text;
}

QRegularExpression pattern(const QString& text) {
    return QRegularExpression(text, QRegularExpression::CaseInsensitiveOption);
}

bool heardAll(const QStringList& utterances, const QStringList& patterns) {
    const QString all = utterances.join(u'\n').simplified();
    for (const QString& wanted : patterns) {
        if (!pattern(wanted).match(all).hasMatch())
            return false;
    }
    return true;
}

} // namespace

class TestOrcaWalkthrough : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void walkthrough_data();
    void walkthrough();
    void cleanup();
    void cleanupTestCase();

private:
    std::unique_ptr<DriveTree> m_drives;
    std::unique_ptr<ScreenReaderDesktop> m_desktop;
    std::unique_ptr<SpokenTranscript> m_transcript;
    bool m_failed = false;
};

void TestOrcaWalkthrough::initTestCase() {
    const QStringList missing = ScreenReaderDesktop::missingTools();
    if (!missing.isEmpty())
        QSKIP(qPrintable(QStringLiteral("needs a screen reader desktop; missing: ") +
                         missing.join(QStringLiteral(", ")) +
                         QStringLiteral(" (scripts/setup.sh test installs them)")));

    // c: holds a folder with three small files; d: is the empty backup drive.
    m_drives = std::make_unique<DriveTree>(DriveTree::Drives{{'c', "c"}, {'d', "d"}});
    QVERIFY(m_drives->isValid());
    for (const char* name : {"file1.txt", "file2.txt", "file3.txt"})
        m_drives->writeFile(QStringLiteral("c/Docs/") + QString::fromLatin1(name),
                            QByteArray("the text of ") + name);

    m_desktop = std::make_unique<ScreenReaderDesktop>();
    m_transcript = std::make_unique<SpokenTranscript>(m_desktop->speechLog());
    qInfo("Orca's whole log: %s", qPrintable(m_desktop->speechLog()));
    if (const auto fault = m_desktop->startScreenReader()) {
        m_desktop->keep();
        QFAIL(qPrintable(fault->text()));
    }
    m_transcript->readNew();
    QProcessEnvironment drives;
    drives.insert(QStringLiteral("TARNWICK_DRIVES"), m_drives->drivesVariable());
    if (const auto fault = m_desktop->startProgram(QStringLiteral(TARNWICK_PROGRAM), drives)) {
        m_desktop->keep();
        QFAIL(qPrintable(fault->text()));
    }
}

void TestOrcaWalkthrough::cleanup() {
    m_failed = m_failed || QTest::currentTestFailed();
}

void TestOrcaWalkthrough::cleanupTestCase() {
    if (m_desktop && m_failed) {
        m_desktop->keep();
        qInfo("Kept for a look: %s", qPrintable(m_desktop->path()));
    }
    m_desktop.reset();
}

void TestOrcaWalkthrough::walkthrough_data() {
    QTest::addColumn<QStringList>("keys");
    // Case-insensitive regular expressions over all that the step spoke.
    QTest::addColumn<QStringList>("heard");
    QTest::addColumn<QStringList>("unheard");
    // How long the step may take before its last words (a run); 0 for speech at once.
    QTest::addColumn<int>("patienceMs");

    const QString tab = QStringLiteral("Tab");
    const QString back = QStringLiteral("shift+Tab");
    const QStringList none;

    QTest::newRow("program starts")
        << none << QStringList{"Tarnwick", "Main Program", "Add to File List"} << none << 0;
    // F10 opens the menu bar; an item says its shortcut; out of the menus, the control that
    // has the keys is heard again.
    QTest::newRow("F10 into the File menu and out")
        << QStringList{"F10", "Down", "Escape", "Escape"}
        << QStringList{"\\bFile\\b", "Open Job.*Ctrl\\+O", "Add to File List"} << none << 0;
    // A whole round of the main window by Tab, each control by a name a person reads.
    const QList<std::pair<const char*, QStringList>> round{
        {"Tab to the drive box", {"\\bDrive\\b", "c:"}},
        {"Tab to the folder list", {"Folders"}},
        {"Tab to the file list", {"\\bFiles\\b"}},
        {"Tab to the typed path box", {"Customized File Path"}},
        {"Tab to Go", {"\\bGo\\b"}},
        {"Tab to the selected file box", {"Selected File Box"}},
        {"Tab to Clear Entire File List", {"Clear Entire File List"}},
        {"Tab to Clear Selected File List", {"Clear Selected File List"}},
        {"Tab to the completed backups", {"Completed Backup Files"}},
        {"Tab to Copied Details", {"Copied Details"}},
        {"Tab to View Path Details", {"View Path Details"}},
        {"Tab wraps to Add to File List", {"Add to File List"}},
    };
    for (const auto& [name, heard] : round)
        QTest::newRow(name) << QStringList{tab} << heard << none << 0;
    QTest::newRow("Shift+Tab wraps to View Path Details")
        << QStringList{back} << QStringList{"View Path Details"} << none << 0;

    // Choosing: the drive c:, its folder Docs, and file1 and file2 in the file list (the
    // first Down lands on the first row).
    QTest::newRow("Shift+Tab back to the drive box")
        << repeated(back, 10) << QStringList{"\\bDrive\\b", "c:"} << none << 0;
    QTest::newRow("open the folder Docs")
        << QStringList{tab, "Down", "Return"} << QStringList{"Folders", "Docs"} << none << 0;
    QTest::newRow("choose two files")
        << QStringList{tab, "Down", "shift+Down"}
        << QStringList{"\\bFiles\\b", "file1\\.txt", "file2\\.txt"} << none << 0;
    QTest::newRow("Add to File List")
        << QStringList{back, back, back, "space"}
        << QStringList{"2 files added", "Quantity selected is 2"} << none << 0;

    // The options of the run.
    // Files Selected shows the options and leaves the focus on the extension box.
    QTest::newRow("Files Selected")
        << QStringList{back, "space"}
        << QStringList{"Files Selected", "Backup File Extension", "\\.bck"} << none << 0;
    QTest::newRow("Source Path Pivot")
        << QStringList{tab, tab, "space"} << QStringList{"Source Path Pivot", "c:\\\\Docs"} << none
        << 0;
    QTest::newRow("Tab to the overwrite choice")
        << QStringList{tab, tab, tab} << QStringList{"Overwrite", "\\bNo\\b"} << none << 0;
    QTest::newRow("choose to overwrite")
        << QStringList{"Right"} << QStringList{"\\bYes\\b"} << none << 0;
    QTest::newRow("back to the drive box, choose d:")
        << (repeated(back, 10) << "Down") << QStringList{"\\bDrive\\b", "d:"} << none << 0;
    QTest::newRow("Backup Path Pivot")
        << (repeated(tab, 8) << "space") << QStringList{"Backup Path Pivot", "d:", "Start is ready"}
        << none << 0;

    // The run, and what it did.
    // The run ends with the list empty: "Start" is gone, and the focus goes on to the log.
    QTest::newRow("Start, to the run's end")
        << QStringList{back, back, "space"}
        << QStringList{"Backup finished: 2 of 2 files copied", "Completed Backup Files"}
        << QStringList{"error", "failed"} << 30000;
    QTest::newRow("Copied Details")
        << QStringList{tab, "space"} << QStringList{"Copied File Details", "file1\\.txt"} << none
        << 0;
    QTest::newRow("close Copied Details")
        << QStringList{tab, "space"} << QStringList{"Close", "Main Program"} << none << 0;

    // Schedule Job by its shortcut: with no job saved, nothing can be scheduled, and the
    // window says why, where the focus is and again when Tab reaches the reason.
    QTest::newRow("Schedule Job by its shortcut, no job saved")
        << QStringList{"ctrl+d"} << QStringList{"Schedule Job", "Save the job first"} << none << 0;
    QTest::newRow("Tab to the reason")
        << QStringList{tab} << QStringList{"Save the job first"} << none << 0;
    QTest::newRow("close Schedule Job")
        << QStringList{tab, "space"} << QStringList{"\\bClose\\b", "Main Program"} << none << 0;

    // The restore window from the Action menu, its backup pivot, all restored.
    QTest::newRow("Restore from Backup by the menu")
        << QStringList{"F10", "Right", "Down", "Down", "Down", "Down", "Return"}
        << QStringList{"Restore from Backup", "Restore Backup Files", "\\bDrive\\b", "d:"} << none
        << 0;
    QTest::newRow("Backup Pivot") << QStringList{tab, tab, "space"}
                                  << QStringList{"2 backups found"} << none << 0;
    // Over the files there: overwriting on, all selected, restored.
    QTest::newRow("overwrite, select all and restore")
        << QStringList{tab, tab, tab, "Right", tab, tab, tab, "space", tab, "space"}
        << QStringList{"\\bYes\\b", "Select All", "Restore finished: 2 of 2 backups restored"}
        << QStringList{"error", "failed"} << 30000;
}

void TestOrcaWalkthrough::walkthrough() {
    QFETCH(QStringList, keys);
    QFETCH(QStringList, heard);
    QFETCH(QStringList, unheard);
    QFETCH(int, patienceMs);

    // Key by key, as a user presses them: each once Orca has said what the one before did
    // (its echo of the key, then what follows, until a second of quiet).
    QStringList spoken;
    const auto nothingMore = [](const QStringList&) { return false; };
    for (qsizetype i = 0; i + 1 < keys.size(); ++i) {
        const QString complaint = m_desktop->pressKeys({keys.at(i)});
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
        spoken += m_transcript->listen({1000, 0}, nothingMore);
    }
    if (!keys.isEmpty()) {
        const QString complaint = m_desktop->pressKeys({keys.constLast()});
        QVERIFY2(complaint.isEmpty(), qPrintable(complaint));
    }
    // After the last key, until what is wanted is heard, a step waits a while even where it
    // wants speech at once: on a busy machine the program or Orca may answer late. A caption
    // of several lines is heard as one line.
    constexpr int SlowAnswerMs = 8000;
    spoken += m_transcript->listen(
        {1500, std::max(patienceMs, SlowAnswerMs)},
        [&heard, &spoken](const QStringList& so_far) { return heardAll(spoken + so_far, heard); });
    for (QString& utterance : spoken)
        utterance = utterance.simplified();
    const QString report = QStringLiteral("keys: %1\nheard:%2\n(Orca's whole log: %3)")
                               .arg(keys.join(u' '), numbered(spoken), m_transcript->logPath());
    qInfo("%s", qPrintable(report));

    const QString all = spoken.join(u'\n');
    QStringList faults;
    for (const QString& wanted : heard) {
        if (!pattern(wanted).match(all).hasMatch())
            faults.append(QStringLiteral("not heard: ") + wanted);
    }
    for (const QString& unwanted : unheard) {
        if (pattern(unwanted).match(all).hasMatch())
            faults.append(QStringLiteral("heard: ") + unwanted);
    }
    const QRegularExpression designName(
        QStringLiteral("\\b(%1)(Window)?\\b").arg(DesignNames.join(u'|')));
    for (const QString& utterance : spoken) {
        const auto match = designName.match(utterance);
        if (match.hasMatch())
            faults.append(QStringLiteral("design name heard: ") + match.captured(1));
    }
    if (keys.contains(QStringLiteral("Tab")) || keys.contains(QStringLiteral("shift+Tab"))) {
        if (pattern(QStringLiteral("\\bframe\\b")).match(all).hasMatch())
            faults.append(QStringLiteral("\"frame\" heard while moving by Tab"));
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n') + u'\n' + report));
}

QTEST_GUILESS_MAIN(TestOrcaWalkthrough)
#include "test_orca_walkthrough.moc"
