#pragma once

#include "core/run_report.h"
#include "run_figures.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {

class SpokenNotice;

// The part of the frame's status bar that follows a backup run: what the run has done,
// a bar and the "Stop" button StopCmd, shown only while a run goes on. A screen reader
// hears the same through the notice: how far the run is, every few seconds, and at its end
// what it did.
class RunStatus : public QWidget {
    Q_OBJECT
public:
    RunStatus(SpokenNotice& notice, QWidget* parent = nullptr);

    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* bar() const { return m_bar; }
    QString text() const;

    // A run begins: the bar and Stop are shown, and Stop takes the focus, so that Space
    // or Enter stops the run as a click does.
    void begin();
    void show(const RunFigures& figures);
    // The run ends: the status bar shows no more of it, and the focus goes back.
    void end();
    // Says what the run did, once the windows show its end.
    void tellEnd(RunKind kind, const RunReport& report);

signals:
    void stopWanted();

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    SpokenNotice& m_notice;
    QPointer<QWidget> m_focusBefore;
    QElapsedTimer m_sinceTold; // since the run began, or its progress was last said
};

} // namespace tarnwick
