/*
 * Checks how BackupCore keeps its BackupState and which window steps each of its setters records.
 * Every slot shares one HostFileServices built on an empty DriveTable, one RecordingMessageService
 * and one RecordingWindow. init resets the window and the messages before each slot, so steps
 * recorded in one slot never reach the next. Slots that set up state first clear window.steps, so
 * only the steps of the operation under test are compared. Each data-driven check pairs a _data
 * function that adds rows with a slot that fetches and compares them.
 */
#include "core/backup_core.h"
#include "core/recording_message_service.h"
#include "files/host_file_services.h"
#include "tests/support/recording_window.h"

#include <QTest>

using namespace tarnwick;

class TestBackupState : public QObject {
    Q_OBJECT

    HostFileServices files{DriveTable{}};
    // Cleared by init before every slot, so each message comparison sees only its own slot's
    // messages.
    RecordingMessageService messages;
    // Replaced by a default RecordingWindow in init rather than having only its step list cleared,
    // so every recorded field starts fresh.
    RecordingWindow window;

private slots:
    // QTest calls init before each private slot, including before each data row of a data-driven
    // slot.
    void init() {
        window = RecordingWindow{};
        messages.clear();
    }

    // QuantityText puts the count after "Quantity selected is ". It is checked at 0, 12 and 32767,
    // which is the largest qint16, the type of SelectedCount. ExtensionLabelText quotes the
    // extension after two CR LF-broken lines, and an empty extension still yields the pair of
    // quotes.
    void texts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no entries") << QuantityText(0) << "Quantity selected is 0";
        QTest::newRow("twelve") << QuantityText(12) << "Quantity selected is 12";
        QTest::newRow("largest") << QuantityText(32767) << "Quantity selected is 32767";
        QTest::newRow(".bkp") << ExtensionLabelText(QStringLiteral(".bkp"))
                              << "Backup File\r\nExtension \r\n\".bkp\"";
        QTest::newRow("empty extension")
            << ExtensionLabelText(QString()) << "Backup File\r\nExtension \r\n\"\"";
    }
    void texts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // Every field gets a non-default value before ResetState runs. The reset empties the selection
    // and both lists, zeroes the count, sets both pivots to "c:" and the extension to ".bck", and
    // arms the directory warning. OverwriteFiles keeps Yes.
    void resetGivesDefaultsAndKeepsOverwrite() {
        BackupCore core(files, messages, window);
        core.SetOverwriteFiles(OverwriteChoice::Yes);
        core.SetSourcePivot(QStringLiteral("c:\\xyz"));
        core.SetBackupPivot(QStringLiteral("d:\\mno"));
        core.ChooseExtension(QStringLiteral(".bcp"));
        core.AddBrowsedFiles(QStringLiteral("c:\\"), {{QStringLiteral("a.txt"), true}});
        // Drops the steps of the setup calls so that only ResetState's steps are compared below.
        window.steps.clear();

        core.ResetState();

        const BackupState& s = core.state();
        QVERIFY(s.Selection.isEmpty());
        QCOMPARE(s.SelectedCount, qint16(0));
        QCOMPARE(s.SourcePivot, QStringLiteral("c:"));
        QCOMPARE(s.BackupPivot, QStringLiteral("c:"));
        QCOMPARE(s.BackupExtension, QStringLiteral(".bck"));
        QVERIFY(s.DirWarningArmed);
        QVERIFY(s.DList.isEmpty());
        QVERIFY(s.BCKList.isEmpty());
        QCOMPARE(s.OverwriteFiles, OverwriteChoice::Yes);
        // A QStringList comparison is element by element, so this fixes the order: the count
        // label, the backup label, a blanked number label, then List2 and BCKList cleared.
        QCOMPARE(window.steps, (QStringList{
                                   QStringLiteral("NumlistLabel Quantity selected is 0"),
                                   QStringLiteral("BCKLabel Completed Backup Files"),
                                   QStringLiteral("NumBCKLbl "),
                                   QStringLiteral("clear List2"),
                                   QStringLiteral("clear BCKList"),
                               }));
    }

    // Every row starts from ".bkp", chosen after a reset. Enabling shows the group, focuses the
    // combo and relabels with ".bck", so it does not keep ".bkp". Disabling only hides the group
    // and leaves the extension empty. Choosing records just the new label.
    void optionSteps_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("extension");

        // Built with the function already checked in texts, so this row tests the order of the
        // steps rather than the label wording.
        const QString bckLabel = ExtensionLabelText(QStringLiteral(".bck"));
        QTest::newRow("enable extension")
            << "EnableExtension"
            << ""
            << QStringList{"ShowExtensionGroup true", "focus ComboExtFile",
                           "LabelExtFile " + bckLabel}
            << ".bck";
        QTest::newRow("disable extension") << "DisableExtension"
                                           << "" << QStringList{"ShowExtensionGroup false"} << "";
        QTest::newRow("choose .bcp")
            << "ChooseExtension"
            << ".bcp" << QStringList{"LabelExtFile Backup File\r\nExtension \r\n\".bcp\""}
            << ".bcp";
    }
    void optionSteps() {
        QFETCH(QString, operation);
        QFETCH(QString, argument);
        QFETCH(QStringList, steps);
        QFETCH(QString, extension);

        BackupCore core(files, messages, window);
        core.ResetState();
        core.ChooseExtension(QStringLiteral(".bkp"));
        window.steps.clear();

        // Any operation name other than the two tested here, ".bcp" included, falls through to
        // ChooseExtension with the row's argument.
        if (operation == u"EnableExtension")
            core.EnableExtension();
        else if (operation == u"DisableExtension")
            core.DisableExtension();
        else
            core.ChooseExtension(argument);

        QCOMPARE(window.steps, steps);
        QCOMPARE(core.state().BackupExtension, extension);
    }

    // Disabling empties the extension, and enabling afterwards gives ".bck" rather than restoring
    // the ".bcp" chosen before.
    void disableThenEnableGivesBck() {
        BackupCore core(files, messages, window);
        core.ResetState();
        core.ChooseExtension(QStringLiteral(".bcp"));
        core.DisableExtension();
        core.EnableExtension();
        QCOMPARE(core.state().BackupExtension, QStringLiteral(".bck"));
    }

    // Both choices are checked in turn, and neither one records any window step.
    void overwriteChangesOnlyTheFlag() {
        BackupCore core(files, messages, window);
        core.ResetState();
        window.steps.clear();
        core.SetOverwriteFiles(OverwriteChoice::Yes);
        QCOMPARE(core.state().OverwriteFiles, OverwriteChoice::Yes);
        core.SetOverwriteFiles(OverwriteChoice::No);
        QCOMPARE(core.state().OverwriteFiles, OverwriteChoice::No);
        QVERIFY(window.steps.isEmpty());
    }

    // A drive root "c:\\" is stored without its closing backslash as "c:", the same value
    // ResetState gives. Other folders are stored exactly as passed.
    void pivots_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("stored");
        QTest::newRow("drive root") << "c:\\"
                                    << "c:";
        QTest::newRow("folder") << "c:\\xyz"
                                << "c:\\xyz";
        QTest::newRow("other drive") << "d:\\mno"
                                     << "d:\\mno";
    }
    // The same folder goes to both setters. Each setter records its label step with the stored
    // value, and SetBackupPivot also records showing the start group.
    void pivots() {
        QFETCH(QString, folder);
        QFETCH(QString, stored);
        BackupCore core(files, messages, window);
        core.ResetState();
        window.steps.clear();

        core.SetSourcePivot(folder);
        QCOMPARE(core.state().SourcePivot, stored);
        QCOMPARE(window.steps, QStringList{"PPSLabel " + stored});

        window.steps.clear();
        core.SetBackupPivot(folder);
        QCOMPARE(core.state().BackupPivot, stored);
        // The start group is shown even when both pivots are the same folder.
        QCOMPARE(window.steps, (QStringList{"PPBLabel " + stored, "ShowStartGroup true"}));
    }
};

// Generates a main that runs every private slot without a GUI application. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestBackupState)
#include "test_backup_state.moc"
