// Times the windows with a full selection: adding the files of one folder, removing the
// marked half, clearing, opening the path-details table and the copied-details text, and
// the refresh at the end of a run while both detail windows are shown. Every figure is the
// median of several runs, for a selection of 16,384 and of 32,767 entries, so that their
// ratio shows whether the time grows linearly. With --batch, a run of the windows that
// copies every file is timed beside tarnwick-batch copying the same files, in turns.
// Last, one big file from a slow drive (a FUSE file system that serves 48 MiB at 6 MiB/s)
// is copied, and the longest time the windows went without answering is measured by a
// timer's ticks. Prints a Markdown table.
//
//     tarnwick_window_bench [--runs N] [--sizes 16384,32767] [--batch PROGRAM]
//
// Run it under the offscreen platform (QT_QPA_PLATFORM=offscreen), as bench/run.sh does.

#include "core/backup_state.h"
#include "core/recording_message_service.h"
#include "files/drives/drive_table.h"
#include "files/host_file_services.h"
#include "tests/support/held_source_drive.h"
#include "ui/copied_details_form.h"
#include "ui/main_form.h"
#include "ui/main_form_controls.h"
#include "ui/main_frame.h"
#include "ui/path_details_form.h"
#include "ui/run_scheduler.h"
#include "ui/run_status.h"
#include "widgets/file_drop_list_view.h"
#include "widgets/file_list_box.h"
#include "widgets/option_button.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include <fcntl.h>
#include <unistd.h>

using namespace tarnwick;

namespace {

const QString Folder = QStringLiteral("c:\\many");

struct Figures {
    double add = 0;
    double remove = 0;
    double clear = 0;
    double pathDetails = 0;
    double copiedDetails = 0;
    double runHidden = 0;
    double runShown = 0;
    double refresh = 0;      // what showing both detail windows adds to the end of a run
    double runCopies = 0;    // a run of the windows that copies every file
    double batchCopies = 0;  // tarnwick-batch copying the same files
    double runChanged = 0;   // a run of the windows again, If Changed, over current copies
    double batchChanged = 0; // tarnwick-batch --changed over the same copies
    qint64 rssKiB = 0;
    qint64 peakKiB = 0;
    qsizetype logLines = 0;
};

// A benchmark that measures the wrong thing is worse than none: says so, and goes on.
void expect(bool holds, const char* what) {
    if (!holds)
        std::fprintf(stderr, "window_bench: unexpected: %s\n", what);
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// How long an action takes, with the events that it leaves behind (painting) handled.
double timed(const std::function<void()>& action) {
    QElapsedTimer timer;
    timer.start();
    action();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e9;
}

// A memory figure of this process from /proc/self/status, in KiB.
qint64 statusKiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// The program over two drives made of temporary folders, with `count` small files in
// c:\many. Messages are recorded, never shown, so that no message box waits.
void startAndWait(MainForm& form) {
    form.controls().StartCmd->click();
    while (form.runs().isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

class Scene {
public:
    explicit Scene(int count)
        : m_files(drives(m_root.path()))
        , m_frame(std::make_unique<MainFrame>(m_files, m_messages)) {
        const QByteArray folder = QFile::encodeName(m_root.path() + QStringLiteral("/c/many"));
        for (int i = 0; i < count; ++i) {
            const QByteArray name = folder + "/f" + QByteArray::number(i).rightJustified(5, '0');
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::write(fd, name.constData(), std::size_t(name.size())) < 0)
                std::perror(name.constData());
            if (fd >= 0)
                ::close(fd);
        }
        m_frame->MDIForm_Load();
    }

    const MainFormControls& c() const { return m_frame->form1().controls(); }
    // "Start", and the run on its own thread waited for, the windows answering meanwhile.
    void runToEnd() const { startAndWait(m_frame->form1()); }
    const AuxiliaryWindows& windows() const { return m_frame->auxiliaryWindows(); }
    const BackupState& state() const { return m_frame->form1().state(); }

    // Types a folder into the path box and presses "Go".
    void goTo(const QString& folder) const {
        c().Combo2->lineEdit()->setText(folder);
        c().GoCmd->click();
        QCoreApplication::processEvents();
    }

    // Selects every file of the listed folder and presses "Add to File List".
    void addAll() const {
        goTo(Folder);
        c().File1->selectAll();
        c().Addfile->click();
        QCoreApplication::processEvents();
    }

    // Marks the first half of the "Selected File Box".
    void markHalf() const {
        QItemSelectionModel* selection = c().List2->selectionModel();
        const QAbstractItemModel* model = c().List2->model();
        const int half = model->rowCount() / 2;
        selection->select(QItemSelection(model->index(0, 0), model->index(half - 1, 0)),
                          QItemSelectionModel::ClearAndSelect);
    }

    // From the selection phase to the ready phase: c:\many into d:\bak, overwrite off or as
    // chosen by the option given.
    void readyToRun(OptionButton* overwrite = nullptr) const {
        c().FSelectedCmd->click();
        (overwrite ? overwrite : c().OvwrN)->click();
        goTo(Folder);
        c().PPSCmd->click();
        goTo(QStringLiteral("d:\\"));
        c().PPBCmd->click();
        QCoreApplication::processEvents();
    }

    void restart() const {
        c().mnuRestart->trigger();
        QCoreApplication::processEvents();
    }

    // Removes every copy from d:, so that the next run makes new copies.
    void removeCopies() const {
        QDir copies(m_root.path() + QStringLiteral("/d"));
        for (const QString& name : copies.entryList(QDir::Files | QDir::Hidden))
            copies.remove(name);
    }

    // tarnwick-batch copying the files of c:\many to d:, as the windows' run does.
    double timeBatch(const QString& program, int count, const QStringList& options = {}) const {
        const QString list = m_root.path() + QStringLiteral("/list.txt");
        if (!QFile::exists(list)) {
            QFile file(list);
            expect(file.open(QIODevice::WriteOnly), "cannot write the batch's list");
            for (int i = 0; i < count; ++i)
                file.write(Folder.toUtf8() + "\\f" + QByteArray::number(i).rightJustified(5, '0') +
                           '\n');
        }
        QProcess batch;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"),
                           QStringLiteral("c=%1/c;d=%1/d").arg(m_root.path()));
        batch.setProcessEnvironment(environment);
        batch.setStandardOutputFile(QProcess::nullDevice());
        batch.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        batch.start(program, QStringList{QStringLiteral("--source-pivot"), Folder,
                                         QStringLiteral("--backup-pivot"), QStringLiteral("d:\\"),
                                         QStringLiteral("--extension"), QStringLiteral(".bck"),
                                         QStringLiteral("--list"), list} +
                                 options);
        batch.waitForFinished(-1);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        expect(batch.exitStatus() == QProcess::NormalExit && batch.exitCode() == 0,
               "tarnwick-batch did not copy every file");
        return seconds;
    }

    void closeDetailWindows() const {
        windows().form7->mnu_Form7Close_Click();
        windows().form4->mnuF4Close_Click();
        QCoreApplication::processEvents();
    }

private:
    static DriveTable drives(const QString& root) {
        QDir(root).mkpath(QStringLiteral("c/many"));
        QDir(root).mkpath(QStringLiteral("d"));
        return DriveTable(
            {{u'c', root + QStringLiteral("/c")}, {u'd', root + QStringLiteral("/d")}});
    }

    QTemporaryDir m_root;
    HostFileServices m_files;
    RecordingMessageService m_messages;
    std::unique_ptr<MainFrame> m_frame;
};

Figures measure(int count, int runs, const QString& batch) {
    Scene scene(count);
    Figures figures;
    QList<double> add, remove, clear, pathDetails, copiedDetails, runHidden, runShown, runCopies,
        batchCopies, runChanged, batchChanged;

    for (int run = 0; run < runs; ++run) {
        scene.goTo(Folder);
        scene.c().File1->selectAll();
        add.append(timed([&] { scene.c().Addfile->click(); }));
        expect(scene.state().Selection.size() == count, "not every file was added");
        scene.markHalf();
        remove.append(timed([&] { scene.c().ClearSelectedFiles->click(); }));
        expect(scene.state().Selection.size() == count - count / 2, "not half was removed");
        scene.c().Clearfile->click();
        scene.addAll();
        clear.append(timed([&] { scene.c().Clearfile->click(); }));
    }

    scene.addAll();
    for (int run = 0; run < runs; ++run) {
        pathDetails.append(timed([&] { scene.c().ListViewCmd->click(); }));
        scene.closeDetailWindows();
    }

    // One run copies every file, which leaves a log of two lines for each.
    scene.readyToRun();
    scene.runToEnd();
    QCoreApplication::processEvents();
    figures.logLines = scene.state().BCKList.size() - 1;
    expect(figures.logLines == 2 * qsizetype(count), "not every file was copied");
    for (int run = 0; run < runs; ++run) {
        copiedDetails.append(timed([&] { scene.c().CopiedDCmd->click(); }));
        scene.closeDetailWindows();
    }

    // Runs in which every entry finds its copy and stays: with the detail windows hidden
    // and shown, each after a restart, so that the log is as long in every run.
    for (int run = 0; run < 2 * runs; ++run) {
        const bool shown = run % 2 == 1;
        scene.restart();
        scene.addAll();
        scene.readyToRun();
        if (shown) {
            scene.c().ListViewCmd->click();
            scene.c().CopiedDCmd->click();
            QCoreApplication::processEvents();
        }
        (shown ? runShown : runHidden).append(timed([&] { scene.runToEnd(); }));
        expect(scene.state().Selection.size() == count, "a kept copy left the selection");
        if (shown) {
            figures.rssKiB = statusKiB("VmRSS");
            figures.peakKiB = statusKiB("VmHWM");
        }
        scene.closeDetailWindows();
    }

    // New copies of every file by the windows and by tarnwick-batch, in turns, each from a
    // synced disk and an empty d:.
    for (int run = 0; !batch.isEmpty() && run < 2 * runs; ++run) {
        scene.restart();
        scene.removeCopies();
        ::sync();
        if (run % 2 == 0) {
            batchCopies.append(scene.timeBatch(batch, count));
            continue;
        }
        scene.addAll();
        scene.readyToRun();
        runCopies.append(timed([&] { scene.runToEnd(); }));
        expect(scene.state().DList.size() == count, "the windows did not copy every file");
    }
    // The same again over the copies that the last run made, every one current.
    for (int run = 0; !batch.isEmpty() && run < 2 * runs; ++run) {
        scene.restart();
        ::sync();
        if (run % 2 == 0) {
            batchChanged.append(scene.timeBatch(batch, count, {QStringLiteral("--changed")}));
            continue;
        }
        scene.addAll();
        scene.readyToRun(scene.c().OvwrC);
        runChanged.append(timed([&] { scene.runToEnd(); }));
        expect(scene.state().DList.isEmpty() && scene.state().Selection.isEmpty(),
               "the windows' second run did not find every copy current");
    }
    if (!batch.isEmpty()) {
        figures.runCopies = median(runCopies);
        figures.batchCopies = median(batchCopies);
        figures.runChanged = median(runChanged);
        figures.batchChanged = median(batchChanged);
    }

    figures.add = median(add);
    figures.remove = median(remove);
    figures.clear = median(clear);
    figures.pathDetails = median(pathDetails);
    figures.copiedDetails = median(copiedDetails);
    figures.runHidden = median(runHidden);
    figures.runShown = median(runShown);
    figures.refresh = figures.runShown - figures.runHidden;
    return figures;
}

// The longest gap between the ticks of a timer while the windows copy one big file from a
// slow drive, in seconds; none, with the reason, where no slow drive can be made here.
std::optional<double> longestGapDuringASlowCopy(QByteArray* reason) {
    constexpr qint64 Size = qint64(48) << 20;
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("c/slow"));
    QDir(root.path()).mkpath(QStringLiteral("d"));
    HeldSourceDrive::Options options;
    options.rate = qint64(6) << 20;
    const std::unique_ptr<HeldSourceDrive> slow = HeldSourceDrive::mount(
        root.path() + QStringLiteral("/c/slow"), QStringLiteral("film.bin"), Size, options, reason);
    if (!slow)
        return std::nullopt;
    HostFileServices files(DriveTable(
        {{u'c', root.path() + QStringLiteral("/c")}, {u'd', root.path() + QStringLiteral("/d")}}));
    RecordingMessageService messages;
    double longest = 0;
    {
        MainFrame frame(files, messages);
        frame.MDIForm_Load();
        const MainFormControls& c = frame.form1().controls();
        const auto goTo = [&](const QString& folder) {
            c.Combo2->lineEdit()->setText(folder);
            c.GoCmd->click();
            QCoreApplication::processEvents();
        };
        goTo(QStringLiteral("c:\\slow"));
        c.File1->selectAll();
        c.Addfile->click();
        c.FSelectedCmd->click();
        c.PPSCmd->click();
        goTo(QStringLiteral("d:\\"));
        c.PPBCmd->click();
        QCoreApplication::processEvents();

        QElapsedTimer sinceTick;
        QTimer ticks;
        ticks.setInterval(5);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (frame.runStatus().stopButton()->isVisible() && sinceTick.isValid())
                longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e9);
            sinceTick.start();
        });
        ticks.start();
        startAndWait(frame.form1());
        expect(frame.form1().state().DList.size() == 1, "the slow file was not copied");
    }
    return longest;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int runs = 3;
    QList<int> sizes{16384, 32767};
    QString batch;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments.at(i) == u"--runs") {
            runs = std::max(3, arguments.at(i + 1).toInt());
        } else if (arguments.at(i) == u"--batch") {
            batch = arguments.at(i + 1);
        } else if (arguments.at(i) == u"--sizes") {
            sizes.clear();
            for (const QString& size : arguments.at(i + 1).split(u','))
                sizes.append(std::clamp(size.toInt(), 2, int(MaxSelectedCount)));
        }
    }

    QList<Figures> results;
    for (int size : std::as_const(sizes)) {
        std::fprintf(stderr, "-- windows with %d entries\n", size);
        results.append(measure(size, runs, batch));
    }

    QTextStream out(stdout);
    const auto row = [&](const char* what, const char* goal, double Figures::*field) {
        out << "| " << what;
        for (const Figures& figures : std::as_const(results))
            out << " | " << QString::number(figures.*field, 'f', 3) << " s";
        if (results.size() > 1)
            out << " | " << QString::number(results.last().*field / results.first().*field, 'f', 2);
        out << " | " << goal << " |\n";
    };
    out << "\nWindows (offscreen), median of " << runs << " runs each.\n\n| Step";
    for (int size : std::as_const(sizes))
        out << " | " << size << " entries";
    if (results.size() > 1)
        out << " | Ratio";
    out << " | Goal |\n|---";
    for (qsizetype i = 0; i < sizes.size() + (results.size() > 1 ? 1 : 0); ++i)
        out << "|---:";
    out << "|---|\n";
    row("Add the files of one folder", "≤ 0.1 s", &Figures::add);
    row("Remove the marked half", "≤ 0.1 s", &Figures::remove);
    row("Clear the selection", "≤ 0.1 s", &Figures::clear);
    row("Open the path-details table", "≤ 1 s", &Figures::pathDetails);
    row("Open the copied-details text", "≤ 0.3 s", &Figures::copiedDetails);
    row("Run, every copy kept, detail windows hidden", "", &Figures::runHidden);
    row("Run, every copy kept, both detail windows shown", "", &Figures::runShown);
    row("End-of-run refresh of both detail windows (difference)", "", &Figures::refresh);
    if (!batch.isEmpty()) {
        row("Run of new copies of every file, windows", "", &Figures::runCopies);
        row("The same files, tarnwick-batch", "", &Figures::batchCopies);
        row("Run again, If Changed, every copy current, windows", "", &Figures::runChanged);
        row("The same files, tarnwick-batch --changed", "", &Figures::batchChanged);
        for (const auto& [what, windows, alone] :
             {std::tuple{"A run of new copies", &Figures::runCopies, &Figures::batchCopies},
              std::tuple{"A second run, If Changed,", &Figures::runChanged,
                         &Figures::batchChanged}}) {
            out << "\n"
                << what << " in the windows ÷ tarnwick-batch on the same files (goal "
                << "≤ 1.2):";
            for (qsizetype i = 0; i < sizes.size(); ++i)
                out << ' ' << sizes.at(i) << " entries "
                    << QString::number(results.at(i).*windows / results.at(i).*alone, 'f', 2)
                    << (i + 1 < sizes.size() ? ";" : ".\n");
        }
    }
    out << "\nCopied-details text of the largest selection: " << results.last().logLines
        << " lines. With " << sizes.last()
        << " entries and both detail windows shown: resident memory "
        << results.last().rssKiB / 1024 << " MiB, peak " << results.last().peakKiB / 1024
        << " MiB.\n";

    QByteArray reason;
    if (const std::optional<double> gap = longestGapDuringASlowCopy(&reason))
        out << "\nLongest time the windows went without answering while one file of 48 MiB was "
               "copied from a drive that reads 6 MiB/s: "
            << QString::number(*gap, 'f', 3) << " s (goal ≤ 0.25 s).\n";
    else
        out << "\nThe slow copy was left out: " << reason << ".\n";
    return 0;
}
