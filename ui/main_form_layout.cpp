/*
 * Builds every control of the main window in code from design coordinates in twips, converts them
 * through the given TwipsScale, and returns pointers to them in a MainFormControls. A local
 * Builder gives each new control its parent, object name, optional spoken name, font and geometry.
 * The one public function then creates the controls in design order, ties the two list models to
 * their views, sets colours, help text and label buddies, and last chains the tab order. Every
 * widget and model is parented to the form, or to its frame for option buttons, so Qt's parent
 * ownership deletes them.
 */
#include "main_form_layout.h"
#include "core/file_queries.h"
#include "core/log_lines.h"
#include "files/drives/drive_table.h"
#include "widgets/caption_button.h"
#include "widgets/control_names.h"
#include "widgets/design_font.h"
#include "widgets/drive_list_box.h"
#include "widgets/file_drop_list_view.h"
#include "widgets/file_list_box.h"
#include "widgets/folder_list_box.h"
#include "widgets/list_box_view.h"
#include "widgets/option_button.h"
#include "widgets/pick_combo_box.h"
#include "widgets/text_list_model.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>

namespace tarnwick {

namespace {

// The font of the window itself; no control uses it, each names its own.
constexpr qreal WindowPointSize = 12.0;
// The controls' point size; Start later takes its own size, together with a second argument that
// only it passes.
constexpr qreal ControlPointSize = 8.25;
constexpr qreal StartPointSize = 9.75;

// Keeps the form and the scale by reference, so it must not outlive either; it is used only within
// one call of buildMainFormLayout.
class Builder {
public:
    Builder(QWidget& form, const TwipsScale& twips)
        : m_form(form)
        , m_twips(twips) {}

    // Places a new control at its design place, in twips from the top-left corner of its
    // parent, with the controls' font, its design name and, where it has no caption or label,
    // the words it is heard by.
    template <typename Control>
    Control* place(Control* control, const QString& name, int left, int top, int width, int height,
                   const QString& spokenName = {}) {
        // The name and spoken name come first and the geometry last. The controls' own font
        // replaces the window font that this control would otherwise inherit. The rectangle
        // depends wholly on the TwipsScale passed in.
        nameControl(*control, name, spokenName);
        control->setFont(designFont(ControlPointSize));
        control->setGeometry(m_twips.rect(left, top, width, height));
        return control;
    }

    QPushButton* button(const QString& name, const QString& caption, int left, int top, int width,
                        int height) {
        // Auto-default is turned off, so a button does not become a default button just because it
        // has the focus.
        auto* control = place(new CaptionButton(caption, &m_form), name, left, top, width, height);
        control->setAutoDefault(false);
        return control;
    }

    QLabel* label(const QString& name, const QString& caption, int left, int top, int width,
                  int height) {
        // Labels keep their text in the top-left corner, wrap it inside their fixed box, and show
        // it as plain text. Pivot paths and other text from the state are therefore never read as
        // rich text.
        auto* control = place(new QLabel(caption, &m_form), name, left, top, width, height);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        control->setWordWrap(true);
        control->setTextFormat(Qt::PlainText);
        return control;
    }

    QGroupBox* frame(const QString& name, const QString& caption, int left, int top, int width,
                     int height) {
        return place(new QGroupBox(caption, &m_form), name, left, top, width, height);
    }

    QCheckBox* checkBox(const QString& name, const QString& caption, int left, int top, int width,
                        int height) {
        return place(new QCheckBox(caption, &m_form), name, left, top, width, height);
    }

    OptionButton* option(QGroupBox& frame, const QString& name, const QString& caption, int left,
                         int top, int width, int height) {
        // The frame is the parent, so the coordinates are relative to the frame. Option1 at
        // 960,240 sits 960 twips right of Frame1's own left edge at 4440.
        return place(new OptionButton(caption, &frame), name, left, top, width, height);
    }

    // Returns the same view it was given. Extended selection allows Shift and Ctrl ranges, which
    // the workflow turns into entry marks. With no edit triggers the rows stay read-only, and
    // uniform item sizes spare the view from measuring each row.
    QListView* listBox(QListView* view, TextListModel* rows, const QString& name,
                       const QString& spokenName, int left, int top, int width, int height) {
        place(view, name, left, top, width, height, spokenName);
        view->setModel(rows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setUniformItemSizes(true);
        return view;
    }

    QWidget& form() { return m_form; }

private:
    QWidget& m_form;
    const TwipsScale& m_twips;
};

// Copies the current palette, changes one role and writes the palette back, so every other role
// keeps its inherited colour.
void setTextColour(QWidget& control, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = control.palette();
    palette.setColor(role, colour);
    control.setPalette(palette);
}

// Links each control to the one after it: n controls take n-1 calls, and a list of fewer than two
// does nothing.
void setTabOrder(const QList<QWidget*>& controls) {
    for (qsizetype i = 1; i < controls.size(); ++i)
        QWidget::setTabOrder(controls.at(i - 1), controls.at(i));
}

} // namespace

MainFormControls buildMainFormLayout(QWidget& form, const TwipsScale& twips, FileQueries& files,
                                     const DriveTable& drives) {
    // Set on the window before any control is built; each control then overrides it with its own
    // font in place().
    form.setFont(designFont(WindowPointSize));
    Builder b(form, twips);
    MainFormControls c;

    c.FSelectedCmd = b.button(QStringLiteral("FSelectedCmd"), QStringLiteral("Files Selected"),
                              2520, 2280, 855, 495);
    c.Addfile = b.button(QStringLiteral("Addfile"), QStringLiteral("Add to File List"), 2520, 720,
                         1815, 375);
    // The drive, folder and file boxes have no caption or label, so each gets a spoken name.
    c.Drive1 = b.place(new DriveListBox(drives, &form), QStringLiteral("Drive1"), 0, 720, 2415, 315,
                       QStringLiteral("Drive"));
    c.Dir1 = b.place(new FolderListBox(files, &form), QStringLiteral("Dir1"), 0, 1080, 2415, 2790,
                     QStringLiteral("Folders"));
    c.File1 = b.place(new FileListBox(files, &form), QStringLiteral("File1"), 0, 3840, 2445, 2430,
                      QStringLiteral("Files"));

    // The path box is editable, but with NoInsert a typed path is never added as an item. Its
    // items stay the ones the workflow adds.
    c.Combo2 = b.place(new QComboBox(&form), QStringLiteral("Combo2"), 0, 360, 3840, 315);
    c.Combo2->setEditable(true);
    c.Combo2->setInsertPolicy(QComboBox::NoInsert);
    c.GoCmd = b.button(QStringLiteral("GoCmd"), QStringLiteral("Go"), 3840, 360, 420, 330);
    c.InputFilepath = b.label(QStringLiteral("InputFilepath"),
                              QStringLiteral("Customized File Path "), 0, 120, 1575, 255);

    // The model is parented to the form rather than to the view. It has drag enabled, so rows can
    // be dragged out of the "Selected File Box".
    c.List2Rows = new TextListModel(&form);
    c.List2Rows->setDragEnabled(true);
    // The cast back is sound because listBox returns the pointer it was given, and that pointer is
    // a new FileDropListView.
    c.List2 = static_cast<FileDropListView*>(
        b.listBox(new FileDropListView(&form), c.List2Rows, QStringLiteral("List2"),
                  QStringLiteral("Selected File Box"), 2520, 3840, 2895, 2400));
    // The background of the "Selected File Box" is the text colour of highlighted items.
    setTextColour(*c.List2, QPalette::Base, c.List2->palette().color(QPalette::HighlightedText));

    c.Clearfile = b.button(QStringLiteral("Clearfile"), QStringLiteral("Clear Entire File List"),
                           2520, 1485, 1815, 375);
    // Starts empty and is filled later; the workflow reads its text when it speaks the count after
    // a list change.
    c.NumlistLabel = b.label(QStringLiteral("NumlistLabel"), QString(), 2520, 3360, 2535, 255);

    // The frame starts at x 4440, right of the buttons' column, which spans 2520 to 4335.
    c.Frame1 = b.frame(QStringLiteral("Frame1"), QStringLiteral("Add File Extension ?"), 4440, 0,
                       1695, 615);
    c.Option1 =
        b.option(*c.Frame1, QStringLiteral("Option1"), QStringLiteral("Yes"), 960, 240, 615, 255);
    c.Option2 =
        b.option(*c.Frame1, QStringLiteral("Option2"), QStringLiteral("No"), 120, 240, 615, 255);
    c.ClearSelectedFiles =
        b.button(QStringLiteral("ClearSelectedFiles"), QStringLiteral("Clear Selected File List"),
                 2520, 1882, 1815, 375);

    // The extension box sits at 7320 with its label at 6240 to its left; the label is 855 wide, so
    // it ends at 7095, before the box.
    c.ComboExtFile =
        b.place(new PickComboBox(&form), QStringLiteral("ComboExtFile"), 7320, 0, 975, 315);
    c.LabelExtFile = b.label(QStringLiteral("LabelExtFile"), QString(), 6240, 0, 855, 735);
    c.BackCmd =
        b.button(QStringLiteral("BackCmd"), QStringLiteral("Reselect Files"), 3480, 2280, 855, 495);
    c.StartCmd =
        b.button(QStringLiteral("StartCmd"), QStringLiteral("Start"), 2520, 2880, 1815, 375);
    // This must follow place(), because place() has just set the controls' point size on Start.
    c.StartCmd->setFont(designFont(StartPointSize, true));
    c.PPSCmd = b.button(QStringLiteral("PPSCmd"), QStringLiteral("Source Path Pivot"), 4440, 1440,
                        735, 735);
    c.PPBCmd = b.button(QStringLiteral("PPBCmd"), QStringLiteral("Backup Path Pivot"), 4440, 2520,
                        735, 720);
    c.PPSLabel = b.label(QStringLiteral("PPSLabel"), QString(), 5280, 1440, 3135, 1095);
    c.PPBLabel = b.label(QStringLiteral("PPBLabel"), QString(), 5280, 2520, 3135, 1095);
    // Both pivot labels get a plain box frame, so the two paths stand out from the text around
    // them.
    for (QLabel* pivot : {c.PPSLabel, c.PPBLabel})
        pivot->setFrameStyle(QFrame::Box | QFrame::Plain);

    c.BCKListRows = new TextListModel(&form);
    // The log's model takes spokenLogLine to turn each log row into the words a screen reader
    // hears.
    c.BCKListRows->setSpokenText(spokenLogLine);
    c.BCKList = b.listBox(new ListBoxView(&form), c.BCKListRows, QStringLiteral("BCKList"),
                          QStringLiteral("Completed Backup Files"), 5520, 4440, 2895, 1815);
    // BCKLabel and NumBCKLbl start empty and are filled later; both sit above the log, at 3720 and
    // 4080.
    c.BCKLabel = b.label(QStringLiteral("BCKLabel"), QString(), 5520, 3720, 1815, 255);
    c.NumBCKLbl = b.label(QStringLiteral("NumBCKLbl"), QString(), 5520, 4080, 495, 255);

    // The frame reaches to the right, into the free space beside it, for "If Changed" as the
    // third of its options in one row: the arrow keys go along the row.
    c.Frame2 =
        b.frame(QStringLiteral("Frame2"), QStringLiteral("Overwrite Files?"), 4440, 720, 3195, 615);
    // Inside Frame2 the options run No at 120, Yes at 960 and If Changed at 1800. 1800 + 1275 =
    // 3075 stays within the frame's width of 3195.
    c.OvwrY =
        b.option(*c.Frame2, QStringLiteral("OvwrY"), QStringLiteral("Yes"), 960, 240, 615, 255);
    c.OvwrN =
        b.option(*c.Frame2, QStringLiteral("OvwrN"), QStringLiteral("No"), 120, 240, 615, 255);
    c.OvwrC = b.option(*c.Frame2, QStringLiteral("OvwrC"), QStringLiteral("If Changed"), 1800, 240,
                       1275, 255);
    // The free corner above the overwrite choice, right of the extension label: the frame
    // takes the whole row below it.
    c.VerifyChk = b.checkBox(QStringLiteral("VerifyChk"), QStringLiteral("Verify Copies"), 7110,
                             405, 1350, 255);
    // Help text for the check box, which has no nearby label to explain it.
    giveHelp(*c.VerifyChk, QStringLiteral("Reads each copy back from the backup drive and compares "
                                          "it with its file before the copy takes its name"));
    c.CopiedDCmd = b.button(QStringLiteral("CopiedDCmd"), QStringLiteral("Copied Details"), 7560,
                            3720, 855, 615);
    c.Label1 = b.label(QStringLiteral("Label1"), QStringLiteral("Selected File Box"), 2520, 3600,
                       1455, 255);
    // Red text for the caption above the "Selected File Box".
    setTextColour(*c.Label1, QPalette::WindowText, QColor(255, 0, 0));
    c.ListViewCmd = b.button(QStringLiteral("ListViewCmd"), QStringLiteral("View Path Details"),
                             2520, 1100, 1815, 375);

    // A screen reader names a box by the label tied to it, and goes from the label to the box.
    c.InputFilepath->setBuddy(c.Combo2);
    // Label1 names List2, the "Selected File Box".
    c.Label1->setBuddy(c.List2);
    c.LabelExtFile->setBuddy(c.ComboExtFile);
    c.BCKLabel->setBuddy(c.BCKList);
    // Two labels point at the log, the caption and the count, so both lead to it.
    c.NumBCKLbl->setBuddy(c.BCKList);

    // Labels and frames take no focus, so the chain holds the controls that do.
    setTabOrder(
        {c.FSelectedCmd, c.Addfile, c.Drive1,    c.Dir1,      c.File1,      c.Combo2,
         c.GoCmd,        c.List2,   c.Clearfile, c.Option1,   c.Option2,    c.ClearSelectedFiles,
         c.ComboExtFile, c.BackCmd, c.StartCmd,  c.PPSCmd,    c.PPBCmd,     c.BCKList,
         c.OvwrY,        c.OvwrN,   c.OvwrC,     c.VerifyChk, c.CopiedDCmd, c.ListViewCmd});
    // The struct is returned by value; its pointers stay valid for as long as the form and its
    // children live. The tab chain above holds all 24 focusable controls in design order, not in
    // screen order.
    return c;
}

} // namespace tarnwick
