/*
 * Reads and writes the kept result of a job's last run as line-based "key: value" text.
 * parseJobResult decodes UTF-8, skips blank and "#" lines, and demands the version line first. It
 * then hands each line to takeLine, which fills a ResultReading and refuses repeated keys and bad
 * values, and it checks the needed keys once the text ends. jobResultText writes the same format
 * back, with times in UTC and text values kept to one line. followingResult carries the last
 * success forward from the result before.
 */
#include "job_result.h"

#include <QList>
#include <QStringDecoder>
#include <QStringView>

#include <array>
#include <optional>

namespace tarnwick {

namespace {

constexpr QStringView ResultVersionWord = u"tarnwick-result";

// The order must match RunEnd's: runEndNamed returns RunEnd(i) and runEndWord indexes by the
// enum's value, so index 5, "volume-missing", is RunEnd::VolumeMissing.
constexpr std::array<QStringView, 7> RunEndWords{
    u"done",           u"some-not-copied", u"stopped",     u"job-missing",
    u"job-unreadable", u"volume-missing",  u"start-failed"};

std::optional<RunEnd> runEndNamed(QStringView word) {
    for (std::size_t i = 0; i < RunEndWords.size(); ++i)
        if (RunEndWords[i] == word)
            return RunEnd(i);
    return std::nullopt;
}

QString timeText(const QDateTime& time) {
    return time.toUTC().toString(Qt::ISODate);
}

// A time as timeText writes it: UTC, to the second.
std::optional<QDateTime> timeOf(QStringView text) {
    // A time with no "Z" is refused, since Qt reads an ISO time without an offset as local time.
    if (!text.endsWith(u'Z'))
        return std::nullopt;
    QDateTime time = QDateTime::fromString(text.toString(), Qt::ISODate);
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

std::optional<qsizetype> countOf(QStringView text) {
    bool ok = false;
    const qlonglong count = text.toLongLong(&ok);
    // Any sign is refused: "-3" fails the count test and "+3" the prefix test, so only plain
    // digits are read.
    if (!ok || count < 0 || text.startsWith(u'+'))
        return std::nullopt;
    return qsizetype(count);
}

// A text value on one line: what would break it is a space.
QString oneLine(QString text) {
    // C0 controls, DEL and the C1 range become spaces; a tab or line feed in a cause would
    // otherwise break the line or the key it belongs to.
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            c = u' ';
    return text;
}

// What the lines read so far set, each key once.
struct ResultReading {
    JobResult result;
    bool hasEnded = false;
    bool hasEnd = false;
    // Views into the decoded text, which outlives the reading inside parseJobResult.
    QList<QStringView> seen;
};

// Takes one "key: value" line; the error where the line is wrong.
std::optional<QString> takeLine(ResultReading& reading, QStringView key, QStringView value) {
    // Checked before the value, so a repeated known key is an error even where both values are
    // good. Unknown keys return before they are added to seen, so they may repeat.
    if (reading.seen.contains(key))
        return QStringLiteral("%1 is given twice").arg(key);
    JobResult& result = reading.result;
    if (key == u"ended" || key == u"last-success") {
        const std::optional<QDateTime> time = timeOf(value);
        if (!time)
            return QStringLiteral("%1 is no UTC time such as 2024-05-01T03:00:00Z").arg(key);
        if (key == u"ended") {
            result.ended = *time;
            reading.hasEnded = true;
        } else {
            result.lastSuccess = *time;
        }
    } else if (key == u"end") {
        const std::optional<RunEnd> end = runEndNamed(value);
        if (!end)
            return QStringLiteral("end is no known way a run ends");
        result.end = *end;
        reading.hasEnd = true;
    } else if (key == u"copied" || key == u"current" || key == u"not-copied") {
        const std::optional<qsizetype> count = countOf(value);
        if (!count)
            return QStringLiteral("%1 is no count of files").arg(key);
        (key == u"copied"    ? result.copied
         : key == u"current" ? result.current
                             : result.notCopied) = *count;
    } else if (key == u"first-cause") {
        result.firstCause = value.toString();
    } else if (key == u"volume") {
        result.volumeLabel = value.toString();
    } else {
        return std::nullopt; // a newer program's key
    }
    reading.seen.append(key);
    return std::nullopt;
}

} // namespace

// A Done run ended at 03:00 gets lastSuccess 03:00. A failed run gets the lastSuccess of the
// result before, or none where there is no result before. Whatever lastSuccess the given result
// held is replaced either way.
JobResult followingResult(JobResult result, const std::optional<JobResult>& before) {
    if (result.succeeded())
        result.lastSuccess = result.ended;
    else
        result.lastSuccess = before ? before->lastSuccess : std::nullopt;
    return result;
}

QString runEndWord(RunEnd end) {
    return RunEndWords[std::size_t(end)].toString();
}

std::variant<JobResult, JobResultError> parseJobResult(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return JobResultError{0, QStringLiteral("the text is not UTF-8")};
    ResultReading reading;
    bool versionRead = false;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = int(i + 1);
        QStringView line = lines[i];
        // Drops the CR of a CR LF ending before trimming, so both line endings read alike.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QStringView said = line.trimmed();
        if (said.isEmpty() || said.startsWith(u'#'))
            continue;
        if (!versionRead) {
            const QList<QStringView> words = said.split(u' ', Qt::SkipEmptyParts);
            bool number = false;
            // toInt runs only when there are exactly two words; otherwise the version is 0 and the
            // check below fails.
            const int version = words.size() == 2 ? words[1].toInt(&number) : 0;
            if (words.size() != 2 || words[0] != ResultVersionWord || !number)
                return JobResultError{lineNumber,
                                      QStringLiteral("the first line is not \"tarnwick-result %1\"")
                                          .arg(JobResultFormatVersion)};
            // Only versions from 1 up to JobResultFormatVersion are read.
            if (version < 1 || version > JobResultFormatVersion)
                return JobResultError{
                    lineNumber, QStringLiteral("result format %1 is newer than this program reads")
                                    .arg(version)};
            versionRead = true;
            continue;
        }
        const qsizetype colon = said.indexOf(u':');
        // colon is -1 where there is none and 0 where the key is empty; both are refused.
        if (colon <= 0)
            return JobResultError{lineNumber, QStringLiteral("the line is not \"key: value\"")};
        // Key and value are both trimmed, so "end :  done" reads as end = done.
        const QStringView key = said.first(colon).trimmed();
        const QStringView value = said.sliced(colon + 1).trimmed();
        if (std::optional<QString> error = takeLine(reading, key, value))
            return JobResultError{lineNumber, std::move(*error)};
    }
    // Checked only after every line: a text with nothing but comments fails on the version, before
    // the needed keys are checked.
    if (!versionRead)
        return JobResultError{0, QStringLiteral("the text holds no result")};
    if (!reading.hasEnded)
        return JobResultError{0, QStringLiteral("ended is not given")};
    if (!reading.hasEnd)
        return JobResultError{0, QStringLiteral("end is not given")};
    // A volume-missing result needs a label, or the reminder and the last-run line would have no
    // drive to name.
    if (reading.result.end == RunEnd::VolumeMissing && reading.result.volumeLabel.isEmpty())
        return JobResultError{0, QStringLiteral("volume is not given for volume-missing")};
    return std::move(reading.result);
}

QByteArray jobResultText(const JobResult& result) {
    QString text = QStringLiteral("# The last run of a Tarnwick job, written by tarnwick-batch.\n");
    text += QStringLiteral("%1 %2\n").arg(ResultVersionWord).arg(JobResultFormatVersion);
    text += QStringLiteral("ended: %1\n").arg(timeText(result.ended));
    text += QStringLiteral("end: %1\n").arg(runEndWord(result.end));
    text += QStringLiteral("copied: %1\n").arg(result.copied);
    text += QStringLiteral("current: %1\n").arg(result.current);
    text += QStringLiteral("not-copied: %1\n").arg(result.notCopied);
    // Values are read without their outer blanks; a cause is words, a label a name.
    if (const QString cause = oneLine(result.firstCause).trimmed(); !cause.isEmpty())
        text += QStringLiteral("first-cause: %1\n").arg(cause);
    if (const QString label = oneLine(result.volumeLabel).trimmed(); !label.isEmpty())
        text += QStringLiteral("volume: %1\n").arg(label);
    if (result.lastSuccess)
        text += QStringLiteral("last-success: %1\n").arg(timeText(*result.lastSuccess));
    // The counts and ended are always written, zeros included; last-success only where it is
    // known.
    return text.toUtf8();
}

} // namespace tarnwick
