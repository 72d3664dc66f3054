#pragma once

#include <QString>
#include <QtGlobal>

#include <algorithm>

namespace tarnwick {

// What a run has told its follower so far (see RunProgress), kept the one way for every
// follower: the entries and bytes done, the file being copied, and whether the run waits
// for the drive.
class RunTally {
public:
    void runStarted(qsizetype entries, qint64 bytes) {
        m_entries = entries;
        m_totalBytes = bytes;
    }
    void fileStarted(const QString& source, qint64 bytes) {
        m_verifying = false;
        m_currentFile = source;
        m_fileBytes = std::max<qint64>(bytes, 0);
        m_fileWritten = 0;
    }
    void bytesWritten(qint64 bytes) { m_fileWritten += bytes; }
    void entryDone(qsizetype done) {
        m_done = done;
        m_bytesBefore += m_fileBytes;
        m_fileBytes = 0;
        m_fileWritten = 0;
    }
    void writingToDrive() {
        m_writingToDrive = true;
        m_currentFile.clear();
    }
    // Copies are read back from the drive and compared: bytes of total so far.
    void verifying(qint64 bytes, qint64 total) {
        m_verifying = true;
        m_verifiedBytes = bytes;
        m_verifyTotal = total;
    }
    // The run is over: what it was writing of a file that it did not finish was dropped.
    void runEnded() {
        m_writingToDrive = false;
        m_verifying = false;
        m_currentFile.clear();
        m_fileBytes = 0;
        m_fileWritten = 0;
    }

    qsizetype entries() const { return m_entries; }
    qsizetype done() const { return m_done; }
    // What the entries' files held when counted; -1 where they were not.
    qint64 totalBytes() const { return m_totalBytes; }
    // The bytes of the entries done and of the current file so far. A file that grew since
    // it was counted counts no further than its count.
    qint64 bytesDone() const { return m_bytesBefore + std::min(m_fileWritten, m_fileBytes); }
    const QString& currentFile() const { return m_currentFile; }
    bool isWritingToDrive() const { return m_writingToDrive; }
    // Whether the run reads copies back, as it said last; what it has compared of what.
    bool isVerifying() const { return m_verifying; }
    qint64 verifiedBytes() const { return m_verifiedBytes; }
    qint64 verifyTotal() const { return m_verifyTotal; }

private:
    qsizetype m_entries = 0;
    qsizetype m_done = 0;
    qint64 m_totalBytes = -1;
    qint64 m_bytesBefore = 0; // of the entries done
    qint64 m_fileBytes = 0;   // the current file's size as counted, or 0
    qint64 m_fileWritten = 0; // of the current file
    QString m_currentFile;
    bool m_writingToDrive = false;
    bool m_verifying = false;
    qint64 m_verifiedBytes = 0;
    qint64 m_verifyTotal = 0;
};

} // namespace tarnwick
