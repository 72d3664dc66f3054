#include "batch_run_progress.h"
#include "core/shown_name.h"

#include <QLocale>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <sys/ioctl.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// Often enough to see the run move, seldom enough not to flicker.
constexpr std::chrono::milliseconds ProgressInterval{250};

QString sizeText(qint64 bytes) {
    return QLocale::c().formattedDataSize(bytes, 1);
}

} // namespace

BatchRunProgress::BatchRunProgress(QTextStream& err, bool showProgress)
    : m_err(err)
    , m_showProgress(showProgress) {
    ::sigemptyset(&m_stopSignals);
    ::pthread_sigmask(SIG_BLOCK, nullptr, &m_callerMask);
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction action {};
        if (::sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
            action.sa_handler == SIG_DFL && !::sigismember(&m_callerMask, signal))
            ::sigaddset(&m_stopSignals, signal);
    }
    ::pthread_sigmask(SIG_BLOCK, &m_stopSignals, nullptr);

    struct winsize size {};
    if (m_showProgress && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        m_columns = size.ws_col;
}

BatchRunProgress::~BatchRunProgress() {
    // A signal that came after the run's last look would end the program once unblocked,
    // before it printed the log of a run that is over: it is taken here instead.
    if (!m_stopped && !::sigisemptyset(&m_stopSignals))
        takePendingStops();
    clearProgress();
    ::pthread_sigmask(SIG_SETMASK, &m_callerMask, nullptr);
}

void BatchRunProgress::runStarted(qsizetype entries, qint64 bytes) {
    m_tally.runStarted(entries, bytes);
    showProgress(true);
}

void BatchRunProgress::fileStarted(const QString& source, qint64 bytes) {
    m_tally.fileStarted(source, bytes);
    showProgress();
}

void BatchRunProgress::bytesWritten(qint64 bytes) {
    m_tally.bytesWritten(bytes);
    showProgress();
}

void BatchRunProgress::entryDone(qsizetype done) {
    m_tally.entryDone(done);
    showProgress();
}

void BatchRunProgress::writingToDrive() {
    m_tally.writingToDrive();
    showProgress(true);
}

void BatchRunProgress::stillWaiting() {
    // A signal during a wait for the drive is taken too: the run stops at its next ask, or,
    // in its last wait, ends as it would anyway; and the next signal ends the program.
    lookForStop(Clock::now());
    showProgress();
}

void BatchRunProgress::verifying(qint64 bytes, qint64 total) {
    m_tally.verifying(bytes, total);
    lookForStop(Clock::now());
    showProgress();
}

bool BatchRunProgress::stopRequested() {
    lookForStop(Clock::now());
    return m_stopped;
}

void BatchRunProgress::lookForStop(Clock::time_point now) {
    if (m_stopped || now < m_nextLook || ::sigisemptyset(&m_stopSignals))
        return;
    m_nextLook = now + StopLookInterval;
    const int signal = takePendingStops();
    if (signal == 0)
        return;
    m_stopped = true;
    // Unblocked before the line is written: a second signal ends the program even where
    // standard error does not take the line.
    ::pthread_sigmask(SIG_UNBLOCK, &m_stopSignals, nullptr);
    clearProgress();
    m_err << "tarnwick-batch: stopping on " << (signal == SIGINT ? "SIGINT" : "SIGTERM")
          << ": the copies made so far are being written to the backup drive;"
             " a second signal ends the program at once\n";
    m_err.flush();
}

int BatchRunProgress::takePendingStops() {
    // SIGINT and SIGTERM that came together are one stop; left pending, the second would end
    // the program once they are unblocked.
    const struct timespec noWait {};
    int first = 0;
    for (;;) {
        const int signal = ::sigtimedwait(&m_stopSignals, nullptr, &noWait);
        if (signal > 0) {
            if (first == 0)
                first = signal;
        } else if (errno != EINTR) {
            return first;
        }
    }
}

void BatchRunProgress::showProgress(bool atOnce) {
    if (!m_showProgress)
        return;
    const Clock::time_point now = Clock::now();
    if (!atOnce && now < m_nextShow)
        return;
    m_nextShow = now + ProgressInterval;

    QString line = QStringLiteral("%1 of %2 files").arg(m_tally.done()).arg(m_tally.entries());
    if (m_tally.totalBytes() >= 0)
        line += QStringLiteral(", %1 of %2")
                    .arg(sizeText(m_tally.bytesDone()), sizeText(m_tally.totalBytes()));
    // One line of the terminal, or '\r' no longer goes back to its start: a long path
    // keeps its end, which names the file.
    const QString what =
        m_tally.isVerifying()
            ? QStringLiteral("Verifying %1 of %2")
                  .arg(sizeText(m_tally.verifiedBytes()), sizeText(m_tally.verifyTotal()))
        : m_tally.isWritingToDrive() ? QStringLiteral("writing to the backup drive")
                                     : ShownName(m_tally.currentFile());
    const qsizetype room = m_columns - 3 - line.size();
    if (!what.isEmpty() && room > 1)
        line += QStringLiteral(": ") + (what.size() <= room ? what : u'…' + what.right(room - 1));
    m_err << '\r' << line.left(m_columns - 1) << "\x1b[K";
    m_err.flush();
    m_progressShown = true;
}

void BatchRunProgress::clearProgress() {
    if (!m_progressShown)
        return;
    m_err << "\r\x1b[K";
    m_err.flush();
    m_progressShown = false;
}

} // namespace tarnwick
