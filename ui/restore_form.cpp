/*
 * Restores backups through a browser of drives and folders. Its two buttons take the open folder
 * as the backup pivot or as the restore target; relist then lists the backups below the pivot, by
 * the chosen extension, with the place each one restores to. Restore hands the selected rows' real
 * names and a plan of the current choices to the run scheduler. When the run ends, the restored
 * rows are removed and the others show why they stayed. Every handler goes through whenIdle, so
 * nothing changes while a run is under way, and nothing runs until setScheduler gives a scheduler.
 */
#include "restore_form.h"
#include "core/backup_core.h"
#include "core/backup_extensions.h"
#include "core/backup_target.h"
#include "core/detail_texts.h"
#include "core/file_queries.h"
#include "core/path_text_rules.h"
#include "core/run_report.h"
#include "core/shown_name.h"
#include "files/host_drives.h"
#include "restore_listing.h"
#include "run_scheduler.h"
#include "run_summary.h"
#include "widgets/caption_button.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"
#include "widgets/drive_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/option_button.h"
#include "widgets/pick_combo_box.h"
#include "widgets/spoken_notice.h"
#include "widgets/tree_list_box.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <memory>

namespace tarnwick {

namespace {

constexpr qreal ControlPointSize = 8.25;

// Indices of the list's columns, in the order that setHeaderLabels gives their titles.
enum Column {
    NameColumn,
    FolderColumn,
    SizeColumn,
    DateColumn,
    TargetColumn,
    StateColumn,
    ResultColumn
};

// The extensions a backup may carry come first; the item after them restores every file
// under its own name.
constexpr int NoExtensionIndex = int(BackupExtensions.size());

// Shown in a pivot label while that pivot is empty.
const QString NoPivot = QStringLiteral("(none chosen)");
// The folder the browser falls back to, and the restore target when the state has no source pivot.
const QString FirstFolder = QStringLiteral("c:\\");

// Why a backup stayed in the list.
QString resultText(const EntryReport& entry) {
    // Restored rows and rows whose outcome is Same get no text; any other row is marked "kept: "
    // or "not restored: ", followed by its cause.
    if (entry.backedUp() || entry.outcome == EntryOutcome::Same)
        return QString();
    return (entry.outcome == EntryOutcome::Kept ? QStringLiteral("kept: ")
                                                : QStringLiteral("not restored: ")) +
           entryCause(RunKind::Restore, entry);
}

// Each control's tab successor is the next one in the list; with fewer than two controls nothing
// is chained.
void chainTabs(const QList<QWidget*>& controls) {
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

} // namespace

RestoreForm::RestoreForm(FileQueries& files, const HostDrives& drives, SpokenNotice& notice,
                         const TwipsScale& twips, QWidget* parent)
    : ChildWindow({QStringLiteral("Form8"), QStringLiteral("Restore Backup Files"), 9360, 5700, 180,
                   300, false},
                  twips, parent)
    , m_files(files)
    , m_drives(drives)
    , m_notice(notice)
    , m_drive(new DriveListBox(drives.driveTable(), this))
    , m_dir(new FolderListBox(files, this))
    , m_pivotCmd(addButton(QStringLiteral("RestorePivotBCmd"), QStringLiteral("Backup Pivot")))
    , m_toCmd(addButton(QStringLiteral("RestoreToCmd"), QStringLiteral("Restore To")))
    , m_pivotLabel(new QLabel(this))
    , m_toLabel(new QLabel(this))
    , m_list(new TreeListBox(this))
    , m_selectAll(addButton(QStringLiteral("SelectAllCmd"), QStringLiteral("Select All")))
    , m_extensionLabel(new QLabel(QStringLiteral("Extension"), this))
    , m_extension(new PickComboBox(this))
    , m_overwriteFrame(new QGroupBox(QStringLiteral("Overwrite Files?"), this))
    , m_overwriteNo(new OptionButton(QStringLiteral("No"), m_overwriteFrame))
    , m_overwriteYes(new OptionButton(QStringLiteral("Yes"), m_overwriteFrame))
    , m_overwriteChanged(new OptionButton(QStringLiteral("If Changed"), m_overwriteFrame))
    , m_verifyChk(new QCheckBox(QStringLiteral("Verify Copies"), this))
    , m_restoreCmd(addButton(QStringLiteral("RestoreCmd"), QStringLiteral("Restore")))
    , m_close(addCloseCommands(QStringLiteral("cmdCloseF8"), QStringLiteral("mnuF8Close"),
                               QStringLiteral("&Close"), [this] { mnuF8Close_Click(); })) {
    // The controls take their defaults before any handler is connected, so setting the first
    // extension or checking "No" raises no handler.
    buildControls();
    connectControls();
    showPivots();
    // The list is still empty here, so Select All and Restore start off.
    updateCommands();
}

// The handlers go first, so that nothing the controls do while they are taken down reaches
// the window.
RestoreForm::~RestoreForm() {
    disconnect(m_drive, nullptr, this, nullptr);
    disconnect(m_dir, nullptr, this, nullptr);
    disconnect(m_list, nullptr, this, nullptr);
}

void RestoreForm::buildControls() {
    setFont(designFont(ControlPointSize));
    // The browser and the choices above; the list across the window below them.
    nameControl(*m_drive, QStringLiteral("RestoreDrive"), QStringLiteral("Drive"));
    place(*m_drive, 120, 120, 2655, 315);
    nameControl(*m_dir, QStringLiteral("RestoreDir"), QStringLiteral("Folders"));
    place(*m_dir, 120, 480, 2655, 2040);
    place(*m_pivotCmd, 2900, 240, 1275, 375);
    giveHelp(
        *m_pivotCmd,
        QStringLiteral("Takes the open folder as the backup pivot and lists the backups below it"));
    place(*m_toCmd, 2900, 720, 1275, 375);
    giveHelp(*m_toCmd,
             QStringLiteral("Takes the open folder as the folder the backups are restored below"));
    nameControl(*m_pivotLabel, QStringLiteral("RestorePivotBLbl"));
    place(*m_pivotLabel, 4260, 240, 4980, 375);
    nameControl(*m_toLabel, QStringLiteral("RestoreToLbl"));
    place(*m_toLabel, 4260, 720, 4980, 375);
    for (QLabel* pivot : {m_pivotLabel, m_toLabel}) {
        pivot->setFrameStyle(QFrame::Box | QFrame::Plain);
        pivot->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        pivot->setTextFormat(Qt::PlainText);
    }

    nameControl(*m_extensionLabel, QStringLiteral("RestoreExtLbl"));
    place(*m_extensionLabel, 2900, 1620, 735, 255);
    m_extensionLabel->setBuddy(m_extension);
    nameControl(*m_extension, QStringLiteral("RestoreExtCombo"));
    place(*m_extension, 3660, 1560, 975, 315);
    // The extensions first, then the no-extension word. With three extensions, indices 0 to 2 are
    // extensions and index 3, NoExtensionIndex, restores under the file's own name.
    m_extension->addItems(backupExtensionList() << NoExtensionWord.toString());
    m_extension->setCurrentIndex(0);

    nameControl(*m_overwriteFrame, QStringLiteral("RestoreOvwrFrame"));
    place(*m_overwriteFrame, 4860, 1380, 3195, 615);
    nameControl(*m_overwriteNo, QStringLiteral("RestoreOvwrN"));
    place(*m_overwriteNo, 120, 240, 615, 255);
    nameControl(*m_overwriteYes, QStringLiteral("RestoreOvwrY"));
    place(*m_overwriteYes, 960, 240, 615, 255);
    nameControl(*m_overwriteChanged, QStringLiteral("RestoreOvwrC"));
    place(*m_overwriteChanged, 1800, 240, 1275, 255);
    m_overwriteNo->setChecked(true);
    nameControl(*m_verifyChk, QStringLiteral("RestoreVerifyChk"));
    place(*m_verifyChk, 4860, 2100, 1500, 255);
    giveHelp(*m_verifyChk, QStringLiteral("Reads each restored file back from its drive and "
                                          "compares it with its backup before it takes the "
                                          "file's name"));

    nameControl(*m_list, QStringLiteral("RestoreList"), QStringLiteral("Backups"));
    place(*m_list, 120, 2640, 9120, 2400);
    m_list->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Folder"),
                             QStringLiteral("Size"), QStringLiteral("Date"),
                             QStringLiteral("Restores To"), QStringLiteral("File There"),
                             QStringLiteral("Result")});
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    // Several backups can be selected at once, with Shift or Ctrl.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionsMovable(false);
    // The widths are in twips and become pixels for each header section.
    for (const auto& [column, width] : {std::pair{NameColumn, 1300},
                                        {FolderColumn, 1300},
                                        {SizeColumn, 750},
                                        {DateColumn, 1250},
                                        {TargetColumn, 1600},
                                        {StateColumn, 850},
                                        {ResultColumn, 2000}})
        m_list->header()->resizeSection(column, twips().x(width));

    place(*m_selectAll, 120, 5160, 1455, 375);
    giveHelp(*m_selectAll, QStringLiteral("Selects every backup of the list"));
    place(*m_restoreCmd, 3720, 5160, 1815, 375);
    m_restoreCmd->setFont(designFont(9.75, true));
    const QString restoreHelp =
        QStringLiteral("Restores the selected backups; with none selected it is off: Select "
                       "All selects every one");
    m_restoreCmd->setToolTip(restoreHelp);
    giveHelp(*m_restoreCmd, restoreHelp);
    place(*m_close, 7545, 5160, 1695, 375);

    // Labels and frames take no focus, so the chain holds the controls that do.
    chainTabs({m_drive, m_dir, m_pivotCmd, m_toCmd, m_extension, m_overwriteNo, m_overwriteYes,
               m_overwriteChanged, m_verifyChk, m_list, m_selectAll, m_restoreCmd, m_close});
}

void RestoreForm::connectControls() {
    // The drive box and the folder tree follow one another; a drive that cannot be opened
    // is refused without a word, as in the main window.
    connect(m_drive, &DriveListBox::driveChanged, this, [this] {
        // The drive change waits until no run is under way. When the folder tree cannot open the
        // drive's root, the drive box is set back to the tree's path.
        whenIdle([this] {
            if (!m_dir->setPath(m_drive->drive() + QStringLiteral(":")))
                m_drive->setDrive(m_dir->path());
        });
    });
    // The drive box shows the open folder's drive without opening that drive anew.
    connect(m_dir, &FolderListBox::pathChanged, this, [this] {
        // Blocking driveChanged keeps the tree at its folder: opening a folder on d: shows "d:" in
        // the drive box without jumping back to the root of d:.
        const QSignalBlocker quiet(m_drive);
        m_drive->setDrive(m_dir->path().left(2));
    });
    connect(m_pivotCmd, &QPushButton::clicked, this, &RestoreForm::RestorePivotBCmd_Click);
    connect(m_toCmd, &QPushButton::clicked, this, &RestoreForm::RestoreToCmd_Click);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &RestoreForm::updateCommands);
    connect(m_selectAll, &QPushButton::clicked, this, &RestoreForm::SelectAllCmd_Click);
    connect(m_extension, &PickComboBox::picked, this, &RestoreForm::RestoreExtCombo_Click);
    // Each option button raises its own OverwriteChoice, captured by value in its handler.
    for (const auto& [option, choice] : {std::pair{m_overwriteNo, OverwriteChoice::No},
                                         {m_overwriteYes, OverwriteChoice::Yes},
                                         {m_overwriteChanged, OverwriteChoice::IfChanged}})
        connect(option, &OptionButton::chosen, this, [this, choice] { RestoreOvwr_Click(choice); });
    connect(m_verifyChk, &QCheckBox::toggled, this, &RestoreForm::RestoreVerifyChk_Click);
    connect(m_restoreCmd, &QPushButton::clicked, this, &RestoreForm::RestoreCmd_Click);
}

// Until this is called, whenIdle drops every handler given to it.
void RestoreForm::setScheduler(RunScheduler* runs) {
    m_runs = runs;
}

// Hands the handler to the scheduler, which runs it once no run is under way.
void RestoreForm::whenIdle(std::function<void()> handler) {
    if (m_runs)
        m_runs->whenIdle(std::move(handler));
}

// With no item current (-1) or the no-extension item chosen, the result is empty, meaning the
// file's own name; any other index is a position in BackupExtensions.
QString RestoreForm::extension() const {
    const int index = m_extension->currentIndex();
    return index < 0 || index == NoExtensionIndex ? QString() : BackupExtensions[index].toString();
}

void RestoreForm::open(const BackupState& state) {
    // The restore target follows the main window's source pivot, or the first folder where that is
    // empty.
    m_restorePivot = state.SourcePivot.isEmpty() ? TrimDriveRoot(FirstFolder) : state.SourcePivot;
    {
        // Setting the defaults is no choice of the user's: the list is made once, below.
        const QSignalBlocker quietExtension(m_extension);
        // An extension in the state that is not among the backup extensions selects the
        // no-extension item.
        const qsizetype index = backupExtensionList().indexOf(state.BackupExtension);
        m_extension->setCurrentIndex(index < 0 ? NoExtensionIndex : int(index));
        const QSignalBlocker quietOverwrite(m_overwriteNo);
        m_overwriteNo->setChecked(true);
        // The blocked handler would have set this, so it is set directly; the blockers are
        // released at the closing brace, before relist.
        m_overwrite = OverwriteChoice::No;
        const QSignalBlocker quietVerify(m_verifyChk);
        m_verifyChk->setChecked(state.VerifyCopies);
        m_verify = state.VerifyCopies;
    }
    // The first opening shows the main window's backup pivot, where backups are found.
    if (m_dir->path().isEmpty()) {
        goToFolder(state.BackupPivot);
        if (m_dir->path().isEmpty())
            goToFolder(FirstFolder);
    }
    // The backup pivot stays as the last Backup Pivot click left it, since open never sets it;
    // with none chosen, the list stays empty.
    relist();
    showNormalState();
    showWindow();
    bringToFront();
}

void RestoreForm::goToFolder(const QString& folder) {
    if (folder.isEmpty())
        return;
    // The folder opens only where its drive, its first two characters such as "d:", can be set.
    // Where the path fails, the tree's path stays as it was.
    if (m_drive->setDrive(folder.left(2)))
        m_dir->setPath(folder);
}

void RestoreForm::drivesChanged(const DriveTable& drives) {
    m_drive->refresh(drives);
}

void RestoreForm::RestorePivotBCmd_Click() {
    whenIdle([this] {
        // The open folder becomes the backup pivot; the list is rebuilt, and a screen reader hears
        // the new label and the count.
        m_backupPivot = TrimDriveRoot(m_dir->path());
        relist();
        tellListed(m_pivotLabel->text());
    });
}

void RestoreForm::RestoreToCmd_Click() {
    whenIdle([this] {
        // The open folder becomes the restore target, so every row's "Restores To" is worked out
        // anew.
        m_restorePivot = TrimDriveRoot(m_dir->path());
        relist();
        tellListed(m_toLabel->text());
    });
}

void RestoreForm::RestoreExtCombo_Click(int index) {
    // The index is not needed: relist reads the current item through extension().
    Q_UNUSED(index);
    whenIdle([this] { relist(); });
}

void RestoreForm::RestoreOvwr_Click(OverwriteChoice choice) {
    // Overwrite and verify are only stored; they take effect through the plan of the next Restore.
    whenIdle([this, choice] { m_overwrite = choice; });
}

void RestoreForm::RestoreVerifyChk_Click(bool checked) {
    whenIdle([this, checked] { m_verify = checked; });
}

void RestoreForm::SelectAllCmd_Click() {
    whenIdle([this] { m_list->selectAll(); });
}

void RestoreForm::RestoreCmd_Click() {
    whenIdle([this] {
        // With nothing selected, Restore does nothing.
        if (!m_list->selectedItems().isEmpty())
            restoreSelected();
    });
}

void RestoreForm::mnuF8Close_Click() {
    // Closing waits for a run too, so the window does not hide under a restore that is going on.
    whenIdle([this] { hideWindow(); });
}

void RestoreForm::showPivots() {
    m_pivotLabel->setText(QStringLiteral("Backups below: ") +
                          (m_backupPivot.isEmpty() ? NoPivot : m_backupPivot));
    m_toLabel->setText(QStringLiteral("Restore to: ") +
                       (m_restorePivot.isEmpty() ? NoPivot : m_restorePivot));
}

// The labels are updated and the list rebuilt from nothing; without a backup pivot no backup is
// looked for. The rule lists, in the restore direction, the backups below the backup pivot with
// the place each one takes below the restore target.
void RestoreForm::relist() {
    showPivots();
    m_list->clear();
    if (!m_backupPivot.isEmpty()) {
        const TargetRule rule{TargetRule::Direction::Restore, m_backupPivot, m_restorePivot,
                              extension()};
        for (const ListedBackup& backup : listBackups(m_files, m_drives, rule)) {
            auto* row = new QTreeWidgetItem(m_list);
            // Shown as names are shown; the real ones are kept beside, for the restore.
            row->setText(NameColumn, ShownName(backup.entry.FileName));
            // The real name under Qt::UserRole is what restoreSelected passes to the run, not the
            // shown text.
            row->setData(NameColumn, Qt::UserRole, backup.entry.FileName);
            row->setText(FolderColumn, ShownName(backup.entry.FolderPath));
            row->setData(FolderColumn, Qt::UserRole, backup.entry.FolderPath);
            row->setText(TargetColumn, ShownName(backup.target));
            // Bytes, exactly: a backup of a few bytes is no empty file.
            row->setText(SizeColumn, backup.size ? QString::number(*backup.size) : QString());
            row->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
            // A date that could not be read is likewise left blank.
            row->setText(DateColumn, backup.modified ? DateText(*backup.modified) : QString());
            row->setText(StateColumn, targetStateText(backup.state));
        }
    }
    updateCommands();
}

void RestoreForm::tellListed(const QString& pivot) {
    const int found = m_list->topLevelItemCount();
    // With the label "Restore to: e:" and three rows, the sentence is "Restore to: e:. 3 backups
    // found".
    QString sentence = pivot + QStringLiteral(". ");
    if (m_backupPivot.isEmpty())
        sentence += QStringLiteral("Choose the backup pivot to list the backups");
    else if (found == 0)
        sentence += QStringLiteral("No backups found");
    else if (found == 1)
        sentence += QStringLiteral("1 backup found");
    else
        sentence += QStringLiteral("%1 backups found").arg(found);
    m_notice.say(sentence);
}

void RestoreForm::updateCommands() {
    m_selectAll->setEnabled(m_list->topLevelItemCount() > 0);
    // Restore is on only while a row is selected; Select All is on only while the list has rows.
    m_restoreCmd->setEnabled(!m_list->selectedItems().isEmpty());
}

void RestoreForm::restoreSelected() {
    // The selected rows in the list's order, which the run keeps. The run's thread takes
    // the list and the plan as they are now, and touches no row: the rows are told once it
    // is over. Meanwhile every handler here waits, so the list stays as it is.
    QList<QTreeWidgetItem*> rows;
    // Walking rows by index keeps the list's order, which report.entries follows entry by entry.
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (m_list->topLevelItem(i)->isSelected())
            rows.append(m_list->topLevelItem(i));
    struct Restore {
        QList<SelectionEntry> backups;
        BackupCore::RestorePlan plan;
    };
    // Shared, so the copy in the run's function keeps the names and plan as long as that function
    // lives.
    auto restore = std::make_shared<Restore>();
    for (const QTreeWidgetItem* row : rows)
        restore->backups.append({row->data(NameColumn, Qt::UserRole).toString(),
                                 row->data(FolderColumn, Qt::UserRole).toString(), false,
                                 QString()});
    // The plan takes the pivots, extension, overwrite choice and verify choice as they stand at
    // this click.
    restore->plan = {m_backupPivot, m_restorePivot, extension(), m_overwrite, m_verify};
    m_runs->start(
        RunKind::Restore,
        [restore](BackupCore& core, RunProgress& progress) {
            return core.RunRestore(restore->backups, restore->plan, progress);
        },
        [this, rows](const RunReport& report) {
            for (qsizetype i = 0; i < rows.size(); ++i) {
                // value(i) gives a default entry where the report has fewer entries than there are
                // rows.
                const EntryReport entry = report.entries.value(i);
                // Deleting a restored row's item takes it out of the list; a row that stayed gets
                // its reason.
                if (entry.backedUp())
                    delete rows.at(i);
                else
                    rows.at(i)->setText(ResultColumn, resultText(entry));
            }
            // Deletions change the row count and the selection, so the buttons are updated.
            updateCommands();
        });
}

} // namespace tarnwick
