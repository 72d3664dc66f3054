#pragma once

// What Orca spoke, read from its debug log while it is written (one line a write, see
// orca_speech_log.py): the log's "SPEECH OUTPUT: '...'" lines, one utterance each.

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

namespace tarnwick {

// How long to listen after keys were sent: until speech has been quiet for `quietMs` and
// what was wanted is heard, or `patienceMs` have passed since the keys; never beyond
// `patienceMs + quietMs + 20 s`, so that a screen reader that talks without end cannot hold
// a step.
struct ListenLimits {
    int quietMs = 1500;
    int patienceMs = 0;
};

class SpokenTranscript {
public:
    explicit SpokenTranscript(const QString& logPath)
        : m_log(logPath) {}

    QString logPath() const { return m_log.fileName(); }

    // Reads what was spoken since the last read, without waiting.
    QStringList readNew() {
        if (!m_log.isOpen() && !m_log.open(QIODevice::ReadOnly))
            return {};
        m_partial += QString::fromUtf8(m_log.readAll());
        QStringList utterances;
        qsizetype end;
        while ((end = m_partial.indexOf(u'\n')) >= 0) {
            takeLine(m_partial.left(end), utterances);
            m_partial.remove(0, end + 1);
        }
        return utterances;
    }

    // Waits until something has been spoken, up to timeoutMs; what was spoken, or nothing.
    QStringList waitForSpeech(int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        QStringList heard;
        while (heard.isEmpty() && clock.elapsed() < timeoutMs) {
            QThread::msleep(100);
            heard = readNew();
        }
        return heard;
    }

    // Listens from now on, as described at ListenLimits; `wanted` tells whether what was
    // heard so far is all that is waited for.
    QStringList listen(const ListenLimits& limits,
                       const std::function<bool(const QStringList&)>& wanted) {
        QElapsedTimer clock;
        clock.start();
        const qint64 cap = limits.patienceMs + limits.quietMs + 20000;
        qint64 lastSpeech = 0;
        QStringList heard;
        while (clock.elapsed() < cap) {
            QThread::msleep(100);
            const QStringList fresh = readNew();
            if (!fresh.isEmpty()) {
                heard += fresh;
                lastSpeech = clock.elapsed();
            }
            const bool quiet = clock.elapsed() - lastSpeech >= limits.quietMs;
            if (quiet && (clock.elapsed() >= limits.patienceMs || wanted(heard)))
                break;
        }
        return heard;
    }

private:
    // A line "12:00:00.000 - SPEECH OUTPUT: 'text'{...}" (or "'text' {...}"), whose text
    // may go on over further lines when it holds line breaks.
    void takeLine(const QString& line, QStringList& utterances) {
        constexpr QStringView Marker = u"SPEECH OUTPUT: '";
        if (m_inUtterance) {
            m_utterance += u'\n';
            takeText(line, utterances);
            return;
        }
        const qsizetype start = line.indexOf(Marker);
        if (start < 0)
            return;
        m_inUtterance = true;
        m_utterance.clear();
        takeText(line.mid(start + Marker.size()), utterances);
    }

    void takeText(const QString& text, QStringList& utterances) {
        qsizetype end = text.lastIndexOf(QStringLiteral("'{"));
        if (end < 0)
            end = text.lastIndexOf(QStringLiteral("' {"));
        if (end < 0) {
            m_utterance += text;
            return;
        }
        m_utterance += text.left(end);
        utterances.append(m_utterance);
        m_inUtterance = false;
    }

    QFile m_log;
    QString m_partial;
    QString m_utterance;
    bool m_inUtterance = false;
};

} // namespace tarnwick
