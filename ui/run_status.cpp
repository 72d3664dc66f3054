#include "run_status.h"
#include "child_window.h"
#include "core/shown_name.h"
#include "run_summary.h"
#include "widgets/control_names.h"
#include "widgets/spoken_notice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace tarnwick {

namespace {

// A bar by bytes moves in thousandths, since a run may hold more bytes than a bar counts.
constexpr int BarSteps = 1000;
// How often a screen reader hears how far a run is: as often as it says how far a progress
// bar is, and first once it has read out "Stop", which takes the focus as the run begins.
constexpr qint64 TellEveryMs = 10000;

} // namespace

RunStatus::RunStatus(SpokenNotice& notice, QWidget* parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_bar(new QProgressBar(this))
    , m_stop(new QPushButton(tr("Stop"), this))
    , m_notice(notice) {
    setObjectName(QStringLiteral("RunStatus"));
    m_text->setObjectName(QStringLiteral("RunText"));
    m_bar->setObjectName(QStringLiteral("RunProgress"));
    m_bar->setAccessibleName(tr("Run progress"));
    nameControl(*m_stop, QStringLiteral("StopCmd"));
    giveHelp(*m_stop, tr("Stops the backup run; what is copied stays copied"));
    // Enter presses it as Space does, also outside a dialog.
    m_stop->setAutoDefault(true);
    m_text->setTextFormat(Qt::PlainText);
    // A long path must not widen the frame: the label takes what room there is.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_bar);
    layout->addWidget(m_stop);
    // Taken as it goes down, by the mouse, a key or the accessibility bus, whose press
    // completes the click only a tenth of a second later: a stop is heard at once.
    connect(m_stop, &QPushButton::pressed, this, &RunStatus::stopWanted);
    m_bar->hide();
    m_stop->hide();
}

QString RunStatus::text() const {
    return m_text->text();
}

void RunStatus::begin() {
    m_focusBefore = QApplication::focusWidget();
    m_bar->setRange(0, 0);
    m_bar->show();
    m_stop->setEnabled(true);
    m_stop->show();
    m_stop->setFocus(Qt::OtherFocusReason);
    m_sinceTold.start();
}

void RunStatus::show(const RunFigures& figures) {
    const RunTally& tally = figures.tally;
    const QString text = figures.text();
    m_text->setText(text);
    // The focused button says so itself: a screen reader speaks the new name of the control
    // it stands on, not a change in the status bar.
    m_stop->setText(figures.stopping ? tr("Stopping\u2026") : tr("Stop"));
    // The whole path of the file, where the label shows its name only.
    const QString whole = tally.currentFile().isEmpty()
                              ? text
                              : text + QStringLiteral(" (%1)").arg(ShownName(tally.currentFile()));
    m_text->setToolTip(whole);
    m_text->setAccessibleName(whole);
    // Not over a message the run waits on, which the user is reading, nor the same words again.
    if (m_sinceTold.isValid() && m_sinceTold.elapsed() >= TellEveryMs &&
        !QApplication::activeModalWidget() && text != m_notice.lastSaid()) {
        m_notice.say(text);
        m_sinceTold.start();
    }
    if (tally.isVerifying()) {
        // The copies read back so far; this may still be stopped, as the copy being read
        // back is then not taken.
        m_stop->setEnabled(true);
        if (tally.verifyTotal() > 0) {
            m_bar->setRange(0, BarSteps);
            m_bar->setValue(
                int(double(std::clamp(tally.verifiedBytes(), qint64(0), tally.verifyTotal())) /
                    double(tally.verifyTotal()) * BarSteps));
        } else {
            m_bar->setRange(0, 0);
        }
    } else if (tally.isWritingToDrive()) {
        // A bar without a range moves by itself: how long the drive takes is not known.
        m_bar->setRange(0, 0);
        // What is copied is being made durable; there is nothing left to stop.
        m_stop->setEnabled(false);
    } else if (tally.totalBytes() > 0) {
        m_bar->setRange(0, BarSteps);
        m_bar->setValue(int(double(std::min(tally.bytesDone(), tally.totalBytes())) /
                            double(tally.totalBytes()) * BarSteps));
    } else {
        m_bar->setRange(0, int(std::max<qsizetype>(tally.entries(), 1)));
        m_bar->setValue(int(tally.done()));
    }
}

void RunStatus::end() {
    // The focus goes back before Stop hides: Qt would otherwise pass it on by itself, as far
    // as the frame of a window, where a screen reader hears no control. Where the control
    // that had it is gone with the run (Start, once the list is empty), the next control of
    // its window that can take it does.
    QWidget* back = m_focusBefore;
    if (ChildWindow* window = back ? ChildWindow::holding(*back) : nullptr;
        window && !window->takesTab(*back))
        back = window->nextControl(*back, true);
    if (back && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
    m_focusBefore.clear();
    m_bar->hide();
    m_stop->hide();
    m_sinceTold.invalidate();
}

void RunStatus::tellEnd(RunKind kind, const RunReport& report) {
    m_notice.say(runSummary(kind, report));
}

} // namespace tarnwick
