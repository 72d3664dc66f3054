#pragma once

#include "core/run_progress.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tarnwick {

// A follower of runs that records what the run told it, as lines, into steps (those of a
// recording window, where given, so that a test sees the order of both), and that a test
// uses to act while the run goes on: after an entry, or when it is asked whether to stop.
class RecordingProgress : public RunProgress {
public:
    explicit RecordingProgress(QStringList* shared = nullptr)
        : steps(shared ? *shared : m_own) {}

    QStringList& steps;
    // Whether the files are counted (bytes), and whether "entry" and "bytes" lines are
    // recorded (they are many); the others always are.
    bool countBytes = false;
    bool recordEntries = false;
    // Called after each entry with the number done.
    std::function<void(qsizetype done)> afterEntry;
    // Asked when the run asks whether to stop; true stops it.
    std::function<bool()> stopWhen;
    qint64 bytesWrittenSoFar = 0;
    // What the run last said of the copies it reads back ("verifying" is recorded once for
    // each stretch of such calls).
    qint64 verifiedBytes = -1;
    qint64 verifiedTotal = -1;

    bool wantsBytes() const override { return countBytes; }
    void runStarted(qsizetype entries, qint64 bytes) override {
        steps.append(QStringLiteral("run of %1 entries, %2 bytes").arg(entries).arg(bytes));
    }
    void fileStarted(const QString& source, qint64 bytes) override {
        if (recordEntries)
            steps.append(QStringLiteral("file %1, %2 bytes").arg(source).arg(bytes));
    }
    void bytesWritten(qint64 bytes) override {
        bytesWrittenSoFar += bytes;
        if (recordEntries)
            steps.append(QStringLiteral("bytes %1").arg(bytes));
    }
    void entryDone(qsizetype done) override {
        if (recordEntries)
            steps.append(QStringLiteral("entry %1 done").arg(done));
        if (afterEntry)
            afterEntry(done);
    }
    void writingToDrive() override { steps.append(QStringLiteral("writing to drive")); }
    void stillWaiting() override {}
    void verifying(qint64 bytes, qint64 total) override {
        if (steps.isEmpty() || !steps.constLast().startsWith(QStringLiteral("verifying")))
            steps.append(QStringLiteral("verifying"));
        verifiedBytes = bytes;
        verifiedTotal = total;
    }
    bool stopRequested() override { return stopWhen && stopWhen(); }

private:
    QStringList m_own;
};

} // namespace tarnwick
