#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tarnwick {

struct RunFigures;

// The part of the frame's status bar that follows a backup run: what the run has done,
// a bar and the "Stop" button StopCmd, shown only while a run goes on.
class RunStatus : public QWidget {
    Q_OBJECT
public:
    explicit RunStatus(QWidget* parent = nullptr);

    QPushButton* stopButton() const { return m_stop; }
    QProgressBar* bar() const { return m_bar; }
    QString text() const;

    // A run begins: the bar and Stop are shown, and Stop takes the focus, so that Space
    // or Enter stops the run as a click does.
    void begin();
    void show(const RunFigures& figures);
    // The run ends: the status bar shows no more of it, and the focus goes back.
    void end();

signals:
    void stopWanted();

private:
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_stop;
    QPointer<QWidget> m_focusBefore;
};

} // namespace tarnwick
