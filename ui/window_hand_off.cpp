/*
 * Relays the backup core's window steps and messages to the windows: directly when no run is on,
 * or through a mutex-guarded queue that the window thread drains while the run's thread works.
 * beginRun copies the form flags and turns on queueing. From then on the run's thread pushes
 * steps, and for a message it blocks on a promise until the step has been carried out. drain
 * carries out steps up to the first one marked afterRun, and endRun turns queueing off and carries
 * out all the rest. close drops what is queued and releases a waiting message, and the destructor
 * calls it.
 */
#include "window_hand_off.h"
#include "core/file_queries.h"
#include "core/path_text.h"
#include "form_window_steps.h"

#include <algorithm>
#include <iterator>

namespace tarnwick {

WindowHandOff::WindowHandOff(FormWindowSteps& steps, MessageService& messages, FileQueries& files,
                             std::function<void()> wake)
    : m_steps(steps)
    , m_messages(messages)
    , m_files(files)
    , m_wake(std::move(wake)) {}

WindowHandOff::~WindowHandOff() {
    // Releases a run's thread still waiting on a message, so it does not wait on a promise nobody
    // will set.
    close();
}

void WindowHandOff::beginRun() {
    // Read here, on the window thread, because during the run isForm4Shown and isForm7Shown answer
    // from these copies and never touch a widget.
    m_form4Shown = m_steps.isForm4Shown();
    m_form7Shown = m_steps.isForm7Shown();
    // Set after the copies are taken; the run's thread starts only after this returns, so it sees
    // both.
    m_queueing = true;
}

void WindowHandOff::drain() {
    carryOut(false);
}

void WindowHandOff::endRun() {
    // Cleared first so that a step taken from here on reaches the windows at once; runOver then
    // carries out the afterRun steps too.
    m_queueing = false;
    carryOut(true);
}

void WindowHandOff::close() {
    const std::lock_guard lock(m_mutex);
    // Setting each waiting promise lets the run's thread return from ShowMessage as though the
    // user had closed the box; from now on take and ShowMessage queue nothing.
    m_closed = true;
    for (Step& step : m_queue)
        if (step.done)
            step.done->set_value();
    m_queue.clear();
}

void WindowHandOff::carryOut(bool runOver) {
    // A message box carried out below runs an event loop of its own, whose ticks would
    // drain again: the loop below goes on once the box is closed.
    if (m_draining)
        return;
    m_draining = true;
    // What is queued is taken in one go, up to a step that waits for the run's end, so that
    // the run's thread meets the lock free while the steps are carried out.
    std::deque<Step> taken;
    {
        const std::lock_guard lock(m_mutex);
        // While the run is on, the cut stops at the first afterRun step: a queue of label, list
        // row, enterSelectionPhase, label gives the first two now, and the last two wait for
        // endRun.
        const auto end = runOver ? m_queue.end()
                                 : std::find_if(m_queue.begin(), m_queue.end(),
                                                [](const Step& step) { return step.afterRun; });
        taken.assign(std::make_move_iterator(m_queue.begin()), std::make_move_iterator(end));
        m_queue.erase(m_queue.begin(), end);
    }
    for (Step& step : taken) {
        // Runs without the lock; a message step blocks here inside its box's own event loop, where
        // a nested drain returns at once because m_draining is set.
        step.act(m_steps);
        // The promise is set only after act returns, which is what keeps the run's thread waiting
        // until the box is closed.
        if (step.done)
            step.done->set_value();
    }
    // Cleared before flush so that a later tick can drain again; a nested drain that returned
    // early did no flush of its own.
    m_draining = false;
    m_steps.flush();
}

void WindowHandOff::take(std::function<void(FormWindowSteps&)> act, bool afterRun) {
    // Outside a run this is the window thread, so the step is carried out at once and afterRun has
    // no effect.
    if (!m_queueing) {
        act(m_steps);
        return;
    }
    const std::lock_guard lock(m_mutex);
    // Once closed, the step is dropped. No wake is sent, so the step waits for a drain, unlike a
    // message.
    if (!m_closed)
        m_queue.push_back({std::move(act), afterRun, nullptr});
}

void WindowHandOff::ShowMessage(const QString& text, MessageIcon icon, const QString& title) {
    // The user sees what the operation has done so far under the box.
    const auto show = [=, this](FormWindowSteps& steps) {
        steps.flush();
        m_messages.ShowMessage(text, icon, title);
    };
    if (!m_queueing) {
        show(m_steps);
        return;
    }
    // The promise lives on the run's thread's stack; the queue holds its address, and the wait
    // below keeps it alive until carryOut or close sets it.
    std::promise<void> shown;
    std::future<void> closed = shown.get_future();
    {
        const std::lock_guard lock(m_mutex);
        // When the windows are already gone, the message is dropped and the run goes on without
        // waiting.
        if (m_closed)
            return;
        m_queue.push_back({show, false, &shown});
    }
    m_wake();
    // Returns once carryOut has shown the box and the user has closed it, or once close has
    // released it.
    closed.wait();
}

void WindowHandOff::setNumlistLabel(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setNumlistLabel(caption); });
}

void WindowHandOff::setBCKLabel(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setBCKLabel(caption); });
}

void WindowHandOff::setNumBCKLbl(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setNumBCKLbl(caption); });
}

void WindowHandOff::setPPSLabel(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setPPSLabel(caption); });
}

void WindowHandOff::setPPBLabel(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setPPBLabel(caption); });
}

void WindowHandOff::setLabelExtFile(const QString& caption) {
    take([caption](FormWindowSteps& s) { s.setLabelExtFile(caption); });
}

void WindowHandOff::ShowProceedGroup(bool visible) {
    take([visible](FormWindowSteps& s) { s.ShowProceedGroup(visible); });
}

void WindowHandOff::ShowExtensionGroup(bool visible) {
    take([visible](FormWindowSteps& s) { s.ShowExtensionGroup(visible); });
}

void WindowHandOff::ShowStartGroup(bool visible) {
    take([visible](FormWindowSteps& s) { s.ShowStartGroup(visible); });
}

void WindowHandOff::focusComboExtFile() {
    take([](FormWindowSteps& s) { s.focusComboExtFile(); });
}

void WindowHandOff::clearList2() {
    take([](FormWindowSteps& s) { s.clearList2(); });
}

void WindowHandOff::appendList2(const QString& fileName) {
    take([fileName](FormWindowSteps& s) { s.appendList2(fileName); });
}

void WindowHandOff::clearBCKList() {
    take([](FormWindowSteps& s) { s.clearBCKList(); });
}

void WindowHandOff::appendBCKList(const QString& line) {
    take([line](FormWindowSteps& s) { s.appendBCKList(line); });
}

void WindowHandOff::pointFile1At(const QString& folder) {
    // A bare drive stands for that drive's current folder as the run leaves it at this
    // step; the file services are the run's until it ends, so the folder is read here.
    QString named = folder;
    if (m_queueing && IsBareDrive(folder)) {
        const std::optional<QString> current = m_files.ExistingFolderText(folder);
        // When no folder is found for the drive, the step is dropped altogether.
        if (!current)
            return;
        named = *current;
    }
    take([named](FormWindowSteps& s) { s.pointFile1At(named); });
}

bool WindowHandOff::isForm7Shown() const {
    // During a run this is the copy from beginRun, still false even after an openForm7 has been
    // queued.
    return m_queueing ? m_form7Shown : m_steps.isForm7Shown();
}

void WindowHandOff::openForm7() {
    take([](FormWindowSteps& s) { s.openForm7(); });
}

void WindowHandOff::clearPathDetailsRows() {
    take([](FormWindowSteps& s) { s.clearPathDetailsRows(); });
}

void WindowHandOff::clearPathDetailsColumns() {
    take([](FormWindowSteps& s) { s.clearPathDetailsColumns(); });
}

void WindowHandOff::addPathDetailsColumn(const QString& title, int widthTwips,
                                         ColumnAlignment alignment) {
    take([=](FormWindowSteps& s) { s.addPathDetailsColumn(title, widthTwips, alignment); });
}

void WindowHandOff::addPathDetailsRow(const QString& firstColumn) {
    take([firstColumn](FormWindowSteps& s) { s.addPathDetailsRow(firstColumn); });
}

void WindowHandOff::setPathDetailsCell(int column, const QString& text) {
    take([column, text](FormWindowSteps& s) { s.setPathDetailsCell(column, text); });
}

void WindowHandOff::setPathDetailsReportView() {
    take([](FormWindowSteps& s) { s.setPathDetailsReportView(); });
}

bool WindowHandOff::isForm4Shown() const {
    return m_queueing ? m_form4Shown : m_steps.isForm4Shown();
}

void WindowHandOff::openForm4() {
    take([](FormWindowSteps& s) { s.openForm4(); });
}

void WindowHandOff::setCopiedDetailsText(const QString& text) {
    take([text](FormWindowSteps& s) { s.setCopiedDetailsText(text); });
}

void WindowHandOff::bringForm1ToFront() {
    take([](FormWindowSteps& s) { s.bringForm1ToFront(); });
}

void WindowHandOff::enterSelectionPhase() {
    // Only this step is taken with afterRun: during a run it, and each step queued after it, waits
    // for endRun.
    take([](FormWindowSteps& s) { s.enterSelectionPhase(); }, true);
}

} // namespace tarnwick
