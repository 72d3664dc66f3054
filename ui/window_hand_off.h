#pragma once

#include "core/message_service.h"
#include "core/window_steps.h"

#include <deque>
#include <functional>
#include <future>
#include <mutex>

namespace tarnwick {

class FormWindowSteps;
class FileQueries;

// The backup core's way to the windows: its window steps and its messages.
//
// Between runs the core works on the window thread, and each step reaches the windows at
// once. From beginRun to endRun the core works on the run's thread, which never touches a
// widget: each step is queued, in the order the core takes it, and carried out on the
// window thread by drain(). What the core asks of the windows (isForm4Shown, isForm7Shown)
// is answered from what was true when the run began. A message waits in the queue like any
// step; the run's thread waits until the user has closed it, as the core expects.
//
// A step that acts on the core's state through the windows (enterSelectionPhase reads the
// pivots and the list) is carried out only once the run is over, and the steps after it
// wait behind it, so the order holds.
class WindowHandOff : public WindowSteps, public MessageService {
public:
    // wake asks the window thread, from any thread, to drain soon (a posted event).
    WindowHandOff(FormWindowSteps& steps, MessageService& messages, FileQueries& files,
                  std::function<void()> wake);
    ~WindowHandOff() override;

    // Window thread, before the run's thread starts: steps are queued from now on.
    void beginRun();
    // Window thread: carries out what is queued, as far as it can while the run is on, and
    // brings the gathered rows and captions into the widgets.
    void drain();
    // Window thread, once the run's thread has ended: carries out the rest; steps reach the
    // windows at once again.
    void endRun();
    // Window thread, when the windows go while a run is on: nothing queued is carried out
    // any more, and a message the run waits for counts as closed.
    void close();

    void ShowMessage(const QString& text, MessageIcon icon, const QString& title) override;

    void setNumlistLabel(const QString& caption) override;
    void setBCKLabel(const QString& caption) override;
    void setNumBCKLbl(const QString& caption) override;
    void setPPSLabel(const QString& caption) override;
    void setPPBLabel(const QString& caption) override;
    void setLabelExtFile(const QString& caption) override;
    void ShowProceedGroup(bool visible) override;
    void ShowExtensionGroup(bool visible) override;
    void ShowStartGroup(bool visible) override;
    void focusComboExtFile() override;
    void clearList2() override;
    void appendList2(const QString& fileName) override;
    void clearBCKList() override;
    void appendBCKList(const QString& line) override;
    void pointFile1At(const QString& folder) override;
    bool isForm7Shown() const override;
    void openForm7() override;
    void clearPathDetailsRows() override;
    void clearPathDetailsColumns() override;
    void addPathDetailsColumn(const QString& title, int widthTwips,
                              ColumnAlignment alignment) override;
    void addPathDetailsRow(const QString& firstColumn) override;
    void setPathDetailsCell(int column, const QString& text) override;
    void setPathDetailsReportView() override;
    bool isForm4Shown() const override;
    void openForm4() override;
    void setCopiedDetailsText(const QString& text) override;
    void bringForm1ToFront() override;
    void enterSelectionPhase() override;

private:
    struct Step {
        std::function<void(FormWindowSteps&)> act;
        bool afterRun = false;              // waits until the run is over
        std::promise<void>* done = nullptr; // the run's thread waits for it
    };
    // Carries a step out now, or queues it during a run.
    void take(std::function<void(FormWindowSteps&)> act, bool afterRun = false);
    void carryOut(bool runOver);

    FormWindowSteps& m_steps;
    MessageService& m_messages;
    FileQueries& m_files;
    std::function<void()> m_wake;

    // Set and cleared on the window thread while no run's thread lives, read by that thread.
    bool m_queueing = false;
    bool m_form4Shown = false;
    bool m_form7Shown = false;

    std::mutex m_mutex; // guards what follows
    std::deque<Step> m_queue;
    bool m_closed = false;

    bool m_draining = false; // window thread: a message box's own event loop drains no more
};

} // namespace tarnwick
