// Saved jobs in the windows: "&Save Job…" and "&Open Job…" of the main window's File menu,
// the file dialog they open, the jobs they write and read, and tarnwick-batch running a job
// that the windows saved.

#include "core/saved_job.h"
#include "core/shown_name.h"
#include "ui/run_status.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Answers the job dialog once it shows, as the user does who types a file's name (a full
// path, or a name in the folder shown) and presses "Save" or "Open" once the dialog offers
// it; an empty name presses "Cancel". What the dialog offered is kept. It answers one
// dialog, while it lives; a question or warning of the dialog's own is recorded and closed.
class DialogAnswer {
public:
    DialogAnswer(QString file, const MainFrame& frame)
        : m_file(std::move(file))
        , m_frame(frame) {
        m_poll.callOnTimeout([this] { poll(); });
        m_poll.start(10);
    }

    bool shown = false;
    bool duringARun = false;
    bool saving = false;
    QString folder;
    QStringList filters;
    QString suffix;
    QStringList warnings;

private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            warnings.append(box->text());
            box->reject();
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        if (!shown) {
            shown = true;
            duringARun = m_frame.runStatus().stopButton()->isVisible();
            saving = dialog->acceptMode() == QFileDialog::AcceptSave;
            folder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            if (!m_file.isEmpty())
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_file);
        }
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        QPushButton* button = buttons->button(m_file.isEmpty() ? QDialogButtonBox::Cancel
                                              : saving         ? QDialogButtonBox::Save
                                                               : QDialogButtonBox::Open);
        // The dialog offers the button once it has looked at the name; one that never
        // does would wait for ever.
        if (button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (++m_waited > 500) {
            warnings.append(QStringLiteral("the dialog refused ") + m_file);
            dialog->reject();
        }
    }

    QString m_file;
    const MainFrame& m_frame;
    QTimer m_poll;
    int m_waited = 0;
};

// The job of a file as tarnwick-batch and the windows read it.
SavedJob jobOfFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::variant<SavedJob, JobError> job = parseJob(file.readAll());
    return std::holds_alternative<SavedJob>(job) ? std::get<SavedJob>(job) : SavedJob{};
}

// What a user sees of the main window and what it will do: the list, the phase, the
// options and the pivots.
struct WindowPicture {
    QStringList list;
    QStringList hidden;
    QStringList disabled;
    QStringList chosen; // the chosen option buttons and ticked check boxes
    QStringList captions;
    SavedJob state;

    bool operator==(const WindowPicture&) const = default;
};

} // namespace

namespace QTest {
template <> char* toString(const WindowPicture& picture) {
    const QStringList parts = {picture.list.join(u','),
                               picture.hidden.join(u','),
                               picture.disabled.join(u','),
                               picture.chosen.join(u','),
                               picture.captions.join(u'|'),
                               picture.state.files.join(u','),
                               picture.state.sourcePivot,
                               picture.state.backupPivot,
                               picture.state.extension,
                               QString::number(int(picture.state.overwrite)),
                               picture.state.verify ? QStringLiteral("verify")
                                                    : QStringLiteral("no verify")};
    return qstrdup(parts.join(QStringLiteral(" / ")).toUtf8().constData());
}
} // namespace QTest

class TestSavedJobs : public QObject {
    Q_OBJECT

    // The jobs' folder of the configuration that this program uses.
    static QString jobs(const Program& p) { return p.path(QStringLiteral("config/tarnwick/jobs")); }

    // The program started with its configuration in its temporary folder, its window active.
    static void start(Program& p) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(p.path(QStringLiteral("config"))));
        p.start();
        p.frame->show();
        QApplication::setActiveWindow(p.frame.get());
        QVERIFY(QTest::qWaitForWindowActive(p.frame.get()));
    }

    static void addFiles(Program& p, const QString& folder, const QStringList& names) {
        goTo(p, folder);
        selectRows(*p.c().File1, names);
        click(p.c().Addfile);
    }

    // The options chosen by hand after "Files Selected": "none" or an extension, the
    // overwrite button, and the folders taken as pivots.
    static void chooseOptions(Program& p, const QString& extension, const QString& overwrite,
                              const QString& sourcePivot, const QString& backupPivot) {
        const MainFormControls& c = p.c();
        click(c.FSelectedCmd);
        if (extension == u"none") {
            click(c.Option2);
        } else {
            c.ComboExtFile->setFocus();
            while (c.ComboExtFile->currentText() != extension)
                QTest::keyClick(c.ComboExtFile, Qt::Key_Down);
        }
        click(p.form1().findChild<OptionButton*>(overwrite));
        goTo(p, sourcePivot);
        click(c.PPSCmd);
        goTo(p, backupPivot);
        click(c.PPBCmd);
    }

    static void saveJob(Program& p, const QString& file) {
        DialogAnswer answer(file, *p.frame);
        choose(p.c().mnuSaveJob);
        QVERIFY(answer.shown);
        QVERIFY2(answer.warnings.isEmpty(), qPrintable(answer.warnings.join(u'|')));
    }

    static void openJob(Program& p, const QString& file) {
        DialogAnswer answer(file, *p.frame);
        choose(p.c().mnuOpenJob);
        QVERIFY(answer.shown);
        QVERIFY2(answer.warnings.isEmpty(), qPrintable(answer.warnings.join(u'|')));
    }

    // The job "two": a.txt and b.txt of c:\Src, saved, then the program restarted.
    static void saveTwoFileJob(Program& p) {
        p.writeFile(QStringLiteral("c/Src/a.txt"), "a");
        p.writeFile(QStringLiteral("c/Src/b.txt"), "b");
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        chooseOptions(p, QStringLiteral(".bkp"), QStringLiteral("OvwrY"), QStringLiteral("c:\\Src"),
                      QStringLiteral("c:\\"));
        saveJob(p, QStringLiteral("two"));
        choose(p.c().mnuRestart);
    }

    static WindowPicture picture(const Program& p) {
        const MainFormControls& c = p.c();
        WindowPicture picture{rowTexts(*c.List2), hidden(p), disabled(p), {}, {}, {}};
        for (const QAbstractButton* option : p.form1().findChildren<QAbstractButton*>())
            if (option->isCheckable() && option->isChecked())
                picture.chosen.append(option->objectName());
        picture.chosen.sort();
        for (const QLabel* label : {c.NumlistLabel, c.PPSLabel, c.PPBLabel, c.LabelExtFile})
            picture.captions.append(label->text());
        const BackupState& state = p.state();
        for (const SelectionEntry& entry : state.Selection)
            picture.state.files.append(entry.fullPath());
        picture.state.sourcePivot = state.SourcePivot;
        picture.state.backupPivot = state.BackupPivot;
        picture.state.extension = state.BackupExtension;
        picture.state.overwrite = state.OverwriteFiles;
        picture.state.verify = state.VerifyCopies;
        return picture;
    }

    // A list of four entries (one twice, one in a folder below, one outside c:\Src) made by
    // hand.
    static void makeList(Program& p) {
        p.writeFile(QStringLiteral("c/Src/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Src/Sub Folder/\u00e4 b.txt"), "bravo");
        p.writeFile(QStringLiteral("d/Other/e.txt"), "echo");
        p.makeFolder(QStringLiteral("d/Bak"));
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt")});
        addFiles(p, QStringLiteral("c:\\Src\\Sub Folder"), {QStringLiteral("\u00e4 b.txt")});
        addFiles(p, QStringLiteral("d:\\Other"), {QStringLiteral("e.txt")});
        addFiles(p, QStringLiteral("c:\\Src"), {QStringLiteral("a.txt")});
    }

    // The file dialogs keep their state in the user's settings, whose folder Qt takes once,
    // from the first program's configuration: kept here instead, it goes with the tests.
    QTemporaryDir m_dialogSettings;

private slots:
    void initTestCase() {
        QVERIFY(m_dialogSettings.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dialogSettings.path());
    }

    void cleanup() {
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_STATE_HOME");
    }

    // A job saved by the windows opens in them as it was made: the list, the options and
    // the pivots, and the window in its ready phase as the user had left it. What stood in
    // the window before the opening, all of it different, is gone.
    void savedJobOpensAsItWasMade_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("overwrite");
        QTest::addColumn<QString>("sourcePivot");
        QTest::addColumn<QString>("backupPivot");
        QTest::addColumn<bool>("verify");
        QTest::newRow("no extension, overwrite No") << "none"
                                                    << "OvwrN"
                                                    << "c:\\Src"
                                                    << "d:\\Bak" << false;
        QTest::newRow(".bkp, overwrite Yes") << ".bkp"
                                             << "OvwrY"
                                             << "c:\\Src"
                                             << "d:\\Bak" << false;
        QTest::newRow(".bck, If Changed, drive roots") << ".bck"
                                                       << "OvwrC"
                                                       << "c:\\"
                                                       << "d:\\" << false;
        QTest::newRow(".bcp, If Changed, a pivot with a blank") << ".bcp"
                                                                << "OvwrC"
                                                                << "c:\\Src\\Sub Folder"
                                                                << "d:\\Bak" << false;
        QTest::newRow(".bkp, overwrite Yes, Verify Copies") << ".bkp"
                                                            << "OvwrY"
                                                            << "c:\\Src"
                                                            << "d:\\Bak" << true;
        QTest::newRow("no extension, Verify Copies") << "none"
                                                     << "OvwrN"
                                                     << "c:\\"
                                                     << "d:\\Bak" << true;
    }
    void savedJobOpensAsItWasMade() {
        QFETCH(QString, extension);
        QFETCH(QString, overwrite);
        QFETCH(QString, sourcePivot);
        QFETCH(QString, backupPivot);
        QFETCH(bool, verify);
        Program p;
        start(p);
        makeList(p);
        chooseOptions(p, extension, overwrite, sourcePivot, backupPivot);
        if (verify)
            click(p.c().VerifyChk);
        const WindowPicture made = picture(p);
        QCOMPARE(made.state.files.size(), 4);
        QCOMPARE(made.state.verify, verify);

        // A name without suffix, in the folder the dialog shows.
        saveJob(p, QStringLiteral("ready"));
        QCOMPARE(jobOfFile(jobs(p) + QStringLiteral("/ready.job")), made.state);
        // Written only where it is on, so that a job without it reads as before.
        QCOMPARE(p.readFile(QStringLiteral("config/tarnwick/jobs/ready.job")).contains("verify"),
                 verify);

        choose(p.c().mnuRestart);
        addFiles(p, QStringLiteral("d:\\Other"), {QStringLiteral("e.txt")});
        chooseOptions(p, extension == u"none" ? QStringLiteral(".bkp") : QStringLiteral("none"),
                      overwrite == u"OvwrN" ? QStringLiteral("OvwrC") : QStringLiteral("OvwrN"),
                      QStringLiteral("d:\\Other"), QStringLiteral("c:\\Src"));
        // A restart keeps "Verify Copies": the other choice is made by hand.
        click(p.c().VerifyChk);
        const WindowPicture other = picture(p);
        QVERIFY(other.state.files != made.state.files);
        QVERIFY(other.state.sourcePivot != made.state.sourcePivot);
        QVERIFY(other.state.backupPivot != made.state.backupPivot);
        QVERIFY(other.state.extension != made.state.extension);
        QVERIFY(other.state.overwrite != made.state.overwrite);
        QVERIFY(other.state.verify != made.state.verify);

        openJob(p, jobs(p) + QStringLiteral("/ready.job"));

        QCOMPARE(picture(p), made);
        if (extension != u"none")
            QCOMPARE(p.c().ComboExtFile->currentText(), extension);
        QCOMPARE(p.form1().focusWidget(), p.c().StartCmd);
        QVERIFY(p.messages.messages().isEmpty());
    }

    // A saved job runs the same in the windows and in tarnwick-batch, and stays as it was
    // saved.
    void savedJobRuns_data() {
        QTest::addColumn<bool>("batch");
        QTest::newRow("the windows") << false;
        QTest::newRow("tarnwick-batch") << true;
    }
    void savedJobRuns() {
        QFETCH(bool, batch);
        Program p;
        start(p);
        p.writeFile(QStringLiteral("c/Work/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Work/Sub/b.txt"), "bravo");
        p.writeFile(QStringLiteral("d/Bak/a.txt.bkp"), "old a");
        addFiles(p, QStringLiteral("c:\\Work"), {QStringLiteral("a.txt")});
        addFiles(p, QStringLiteral("c:\\Work\\Sub"), {QStringLiteral("b.txt")});
        chooseOptions(p, QStringLiteral(".bkp"), QStringLiteral("OvwrC"),
                      QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        const QString job = p.path(QStringLiteral("nightly.job"));
        saveJob(p, job);
        const QByteArray saved = p.readFile(QStringLiteral("nightly.job"));
        QVERIFY(saved.contains("if-changed"));
        choose(p.c().mnuRestart);

        if (batch) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("TARNWICK_DRIVES"), p.drivesVariable());
            process.setProcessEnvironment(environment);
            process.start(QStringLiteral(TARNWICK_BATCH_PROGRAM), {QStringLiteral("--job"), job});
            QVERIFY(process.waitForFinished(60000));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                     process.readAllStandardError().constData());
        } else {
            openJob(p, job);
            click(p.c().StartCmd);
            QCOMPARE(p.c().List2->model()->rowCount(), 0);
        }

        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bkp")), QByteArray("alpha"));
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/Sub/b.txt.bkp")), QByteArray("bravo"));
        QCOMPARE(p.readFile(QStringLiteral("nightly.job")), saved);
    }

    // The dialogs open in the jobs' folder, which a save makes, and offer job files; Cancel
    // changes nothing.
    void dialogsOfferTheJobsFolder_data() {
        QTest::addColumn<bool>("saving");
        QTest::newRow("Save Job") << true;
        QTest::newRow("Open Job") << false;
    }
    void dialogsOfferTheJobsFolder() {
        QFETCH(bool, saving);
        Program p;
        start(p);
        makeList(p);
        chooseOptions(p, QStringLiteral(".bkp"), QStringLiteral("OvwrY"), QStringLiteral("c:\\"),
                      QStringLiteral("d:\\Bak"));
        if (!saving)
            p.makeFolder(QStringLiteral("config/tarnwick/jobs"));
        QVERIFY(saving != p.exists(QStringLiteral("config/tarnwick/jobs")));
        const WindowPicture before = picture(p);

        DialogAnswer cancel(QString(), *p.frame);
        choose(saving ? p.c().mnuSaveJob : p.c().mnuOpenJob);

        QVERIFY(cancel.shown);
        QCOMPARE(cancel.saving, saving);
        QCOMPARE(cancel.folder, jobs(p));
        QCOMPARE(cancel.filters, QStringList{QStringLiteral("Tarnwick jobs (*.job)")});
        QCOMPARE(cancel.suffix, QStringLiteral("job"));
        QCOMPARE(QDir(jobs(p)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
        QCOMPARE(picture(p), before);
        QVERIFY(p.messages.messages().isEmpty());
    }

    // A file that holds no job is named in a message with the line and what is wrong there,
    // and nothing in the window or the state changes.
    void badJobFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::newRow("not a job") << QByteArray("[Desktop Entry]\nName=Tarnwick\n") << 1;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("an overwrite that is none")
            << QByteArray("tarnwick-job 1\nsource-pivot: c:\\Src\nbackup-pivot: d:\\Bak\n"
                          "overwrite: sometimes\nfile: c:\\Src\\a.txt\n")
            << 4;
        QTest::newRow("no file") << QByteArray("tarnwick-job 1\nsource-pivot: c:\\Src\n"
                                               "backup-pivot: d:\\Bak\n")
                                 << 0;
        QTest::newRow("a newer format") << QByteArray("tarnwick-job 99\n") << 1;
        QTest::newRow("not readable") << QByteArray("tarnwick-job 1\n") << -1;
    }
    void badJobFileChangesNothing() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        const bool unreadable = line < 0;
        if (unreadable && ::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        Program p;
        start(p);
        makeList(p);
        chooseOptions(p, QStringLiteral(".bkp"), QStringLiteral("OvwrC"), QStringLiteral("c:\\"),
                      QStringLiteral("d:\\Bak"));
        p.writeFile(QStringLiteral("config/tarnwick/jobs/bad.job"), text);
        const QString path = jobs(p) + QStringLiteral("/bad.job");
        if (unreadable)
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        const WindowPicture before = picture(p);

        openJob(p, path);

        QCOMPARE(picture(p), before);
        QCOMPARE(p.messages.messages().size(), 1);
        const QString message = p.messages.texts().constFirst();
        if (unreadable) {
            QCOMPARE(message, QStringLiteral("The job could not be opened.\r\n") + path +
                                  QStringLiteral(": Permission denied."));
            return;
        }
        const std::variant<SavedJob, JobError> parsed = parseJob(text);
        QVERIFY(std::holds_alternative<JobError>(parsed));
        const JobError error = std::get<JobError>(parsed);
        QCOMPARE(error.line, line);
        const QString where = line > 0 ? path + QStringLiteral(", line %1").arg(line) : path;
        QCOMPARE(message, QStringLiteral("The job could not be opened.\r\n") + where +
                              QStringLiteral(": ") + error.text + u'.');
    }

    // A save that fails says why and writes nothing: a folder that no one may write to, and
    // a name in the list that no job's line can hold.
    void failedSaveSaysWhy_data() {
        QTest::addColumn<QString>("file");    // as given to the dialog; "" for the jobs folder
        QTest::addColumn<QString>("dropped"); // a file dropped on the list, below c/Src
        QTest::newRow("a folder of the system") << "/proc/tarnwick.job"
                                                << "";
        QTest::newRow("a name with a tab") << ""
                                           << "a\tb.txt";
    }
    void failedSaveSaysWhy() {
        QFETCH(QString, file);
        QFETCH(QString, dropped);
        Program p;
        start(p);
        makeList(p);
        if (!dropped.isEmpty()) {
            p.writeFile(QStringLiteral("c/Src/") + dropped, "tab");
            const std::unique_ptr<QMimeData> data =
                p.fileDrop({QStringLiteral("c/Src/") + dropped});
            QWidget* viewport = p.c().List2->viewport();
            const QPoint at = viewport->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            // The list shows the tab escaped; the entry keeps the name.
            QCOMPARE(rowTexts(*p.c().List2).constLast(), ShownName(dropped));
        }
        const QString path = file.isEmpty() ? jobs(p) + QStringLiteral("/tab.job") : file;

        saveJob(p, path);

        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(p.messages.messages().size(), 1);
        const QString message = p.messages.texts().constFirst();
        const QString start = QStringLiteral("The job could not be saved.\r\n") + path + u':';
        QVERIFY2(message.startsWith(start) && message.size() > start.size() + 2 &&
                     message.endsWith(u'.'),
                 qPrintable(message));
        if (!dropped.isEmpty()) {
            const std::variant<SavedJob, JobError> readBack =
                parseJob(jobText(SavedJob{{QStringLiteral("c:\\Src\\") + dropped},
                                          QStringLiteral("c:"),
                                          QStringLiteral("c:"),
                                          QString(),
                                          OverwriteChoice::No}));
            QVERIFY(std::holds_alternative<JobError>(readBack));
            QVERIFY(message.contains(std::get<JobError>(readBack).text));
        }
    }

    // Files gone since the save are left out as a drop leaves them out; with none left,
    // the window stays in its selection phase, as a user with an empty list cannot go on.
    void filesGoneSinceTheSave_data() {
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("one of two") << QStringList{"a.txt"} << QStringList{"b.txt"};
        QTest::newRow("both") << QStringList{"a.txt", "b.txt"} << QStringList{};
    }
    void filesGoneSinceTheSave() {
        QFETCH(QStringList, gone);
        QFETCH(QStringList, left);
        Program p;
        start(p);
        saveTwoFileJob(p);
        for (const QString& name : gone)
            QVERIFY(QFile::remove(p.path(QStringLiteral("c/Src/") + name)));

        openJob(p, jobs(p) + QStringLiteral("/two.job"));

        QCOMPARE(rowTexts(*p.c().List2), left);
        QCOMPARE(p.c().StartCmd->isVisibleTo(&p.form1()), !left.isEmpty());
        QCOMPARE(p.c().Frame2->isVisibleTo(&p.form1()), !left.isEmpty());
        QCOMPARE(p.c().FSelectedCmd->isVisibleTo(&p.form1()), !left.isEmpty());
        QCOMPARE(p.c().List2->isEnabled(), left.isEmpty());
        QCOMPARE(p.c().mnuSaveJob->isEnabled(), !left.isEmpty());
    }

    // A job whose last scheduled run did not back up every file says so once it is opened,
    // with what that run found; one that succeeded, or never ran on a schedule, says nothing.
    void openedJobTellsOfAFailedScheduledRun_data() {
        QTest::addColumn<QByteArray>("kept"); // the result's lines after its version; none
        QTest::addColumn<QStringList>("told");
        QTest::newRow("the stick was missing")
            << QByteArray("ended: 2026-12-14T02:00:00Z\nend: volume-missing\nvolume: STICK\n"
                          "last-success: 2026-12-01T02:00:00Z\n")
            << QStringList{"The last scheduled run of the job two did not back up every file.",
                           "could not start: STICK is not plugged in", "last success"};
        QTest::newRow("a file not copied")
            << QByteArray("ended: 2026-12-14T02:00:00Z\nend: some-not-copied\ncopied: 1\n"
                          "not-copied: 1\nfirst-cause: the file may not be read\n")
            << QStringList{"1 copied, 0 current, 1 not copied: the file may not be read",
                           "no run has succeeded yet"};
        QTest::newRow("it succeeded")
            << QByteArray("ended: 2026-12-14T02:00:00Z\nend: done\ncopied: 2\n"
                          "last-success: 2026-12-14T02:00:00Z\n")
            << QStringList{};
        QTest::newRow("never run on a schedule") << QByteArray() << QStringList{};
    }
    void openedJobTellsOfAFailedScheduledRun() {
        QFETCH(QByteArray, kept);
        QFETCH(QStringList, told);
        Program p;
        qputenv("XDG_STATE_HOME", QFile::encodeName(p.path(QStringLiteral("state"))));
        start(p);
        saveTwoFileJob(p);
        if (!kept.isEmpty())
            p.writeFile(QStringLiteral("state/tarnwick/two.result"), "tarnwick-result 1\n" + kept);

        openJob(p, jobs(p) + QStringLiteral("/two.job"));

        QCOMPARE(rowTexts(*p.c().List2), (QStringList{"a.txt", "b.txt"}));
        if (told.isEmpty()) {
            // The result is read off the window thread: give it the time it would take.
            QTest::qWait(300);
            QVERIFY(p.messages.messages().isEmpty());
        } else {
            QTRY_COMPARE(p.messages.messages().size(), 1);
            for (const QString& words : told)
                QVERIFY2(p.messages.texts().constFirst().contains(words),
                         qPrintable(p.messages.texts().constFirst()));
        }
    }

    // Each way of reaching the two items does what the item does.
    void menuItemsActTheSameEveryWay_data() {
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QString>("way");
        for (const char* way : {"shortcut", "mouse", "access keys", "accessibility bus"}) {
            QTest::addRow("Save Job by %s", way) << true << QString::fromLatin1(way);
            QTest::addRow("Open Job by %s", way) << false << QString::fromLatin1(way);
        }
    }
    void menuItemsActTheSameEveryWay() {
        QFETCH(bool, saving);
        QFETCH(QString, way);
        Program p;
        start(p);
        makeList(p);
        chooseOptions(p, QStringLiteral("none"), QStringLiteral("OvwrC"), QStringLiteral("c:\\"),
                      QStringLiteral("d:\\Bak"));
        const WindowPicture made = picture(p);
        if (!saving) {
            saveJob(p, QStringLiteral("made"));
            choose(p.c().mnuRestart);
        }
        const QString path = jobs(p) + (saving ? QStringLiteral("/way.job") : "/made.job");
        DialogAnswer answer(path, *p.frame);

        reachMenuItem(p, p.c().mnuFile, saving ? p.c().mnuSaveJob : p.c().mnuOpenJob, way);

        QTRY_VERIFY(answer.shown);
        QCOMPARE(answer.saving, saving);
        if (saving)
            QCOMPARE(jobOfFile(path), made.state);
        else
            QCOMPARE(picture(p), made);
        QVERIFY(p.messages.messages().isEmpty());
    }

    // Asked for during a run, through the accessibility bus, the items wait for the run's
    // end, as every other operation does: the saved job holds what the run left.
    void menuItemsWaitForTheRunsEnd() {
        Program p;
        start(p);
        p.writeFile(QStringLiteral("c/Work/a.txt"), "alpha");
        p.writeFile(QStringLiteral("c/Work/b.txt"), "bravo");
        p.writeFile(QStringLiteral("d/Bak/b.txt.bck"), "kept");
        addFiles(p, QStringLiteral("c:\\Work"), {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        chooseOptions(p, QStringLiteral(".bck"), QStringLiteral("OvwrN"),
                      QStringLiteral("c:\\Work"), QStringLiteral("d:\\Bak"));
        const QString path = jobs(p) + QStringLiteral("/left.job");
        DialogAnswer answer(path, *p.frame);

        QTimer::singleShot(0, p.frame.get(), [&] {
            reachMenuItem(p, p.c().mnuFile, p.c().mnuSaveJob, QStringLiteral("accessibility bus"));
        });
        click(p.c().StartCmd);

        QTRY_VERIFY(answer.shown);
        QVERIFY(!answer.duringARun);
        QCOMPARE(p.readFile(QStringLiteral("d/Bak/a.txt.bck")), QByteArray("alpha"));
        QCOMPARE(jobOfFile(path).files, QStringList{QStringLiteral("c:\\Work\\b.txt")});
    }
};

QTEST_MAIN(TestSavedJobs)
#include "test_saved_jobs.moc"
