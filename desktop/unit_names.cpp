/*
 * Builds the names and texts of a saved job's systemd user units, with no file or bus access.
 * escapeUnitText turns a job name into a unit instance, and the timer and plugged names put that
 * instance between a fixed template prefix and a suffix. escapeUnitPath first tidies a mount
 * point's components and then escapes it the same way. pluggedUnitText fills in the unit body.
 */
#include "unit_names.h"

#include <QByteArray>
#include <QStringList>

namespace tarnwick {

namespace {

const QString DailyTemplate = QStringLiteral("tarnwick-batch@");
const QString WeeklyTemplate = QStringLiteral("tarnwick-batch-weekly@");
const QString PluggedTemplate = QStringLiteral("tarnwick-batch-plugged@");

// systemd's longest unit name, in bytes.
constexpr qsizetype UnitNameMax = 255;

// Bytes kept unchanged in an instance. "-" and "\" are not among them and get escaped, so every
// "-" in the result stands for a "/".
bool keptAsIs(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c == '_' || c == '.';
}

void appendEscaped(QString& out, char c) {
    // The byte goes through uchar so that a UTF-8 byte above 0x7f gives two hex digits, not a
    // sign-extended number: "é" is the bytes c3 a9 and becomes "\xc3\xa9".
    out += QStringLiteral("\\x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
}

// A word of ExecStart= as systemd reads it: quoted, so that a space does not split it, with
// the characters that a quote, a specifier or a variable would take written twice or behind
// a backslash.
QString execWord(const QString& word) {
    QString quoted = word;
    // Backslashes are doubled first, so the backslashes then put before quotes are not doubled
    // again. "/opt/a b%" becomes "/opt/a b%%", in quotes.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""))
        .replace(QLatin1Char('%'), QStringLiteral("%%"))
        .replace(QLatin1Char('$'), QStringLiteral("$$"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString escapeUnitText(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // The loop works on UTF-8 bytes. "a/b" gives "a-b", and "." is escaped only as the first
        // byte, so ".x" becomes "\x2ex".
        if (c == '/')
            out += QLatin1Char('-');
        else if (keptAsIs(c) && !(i == 0 && c == '.'))
            out += QLatin1Char(c);
        else
            appendEscaped(out, c);
    }
    return out;
}

std::optional<QString> escapeUnitPath(const QString& path) {
    QStringList parts;
    // Empty parts are skipped, so "//media//ann/" and "/media/ann" both give "media-ann".
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts.append(part);
    }
    // "/", an empty path and a path made only of "." components all leave no part.
    if (parts.isEmpty())
        return QStringLiteral("-");
    return escapeUnitText(parts.join(QLatin1Char('/')));
}

QString dailyTimerName(const QString& jobName) {
    return DailyTemplate + escapeUnitText(jobName) + QStringLiteral(".timer");
}

QString weeklyTimerName(const QString& jobName) {
    return WeeklyTemplate + escapeUnitText(jobName) + QStringLiteral(".timer");
}

QString timerName(const QString& jobName, SchedulePeriod period) {
    switch (period) {
    case SchedulePeriod::Daily:
        return dailyTimerName(jobName);
    case SchedulePeriod::Weekly:
        return weeklyTimerName(jobName);
    }
    return QString();
}

QString pluggedUnitName(const QString& jobName) {
    return PluggedTemplate + escapeUnitText(jobName) + QStringLiteral(".service");
}

bool unitNameFits(const QString& unitName) {
    // Counts bytes, and an escaped byte takes four: a name of 60 "é" is 120 bytes, and 480 once
    // escaped.
    return unitName.toUtf8().size() <= UnitNameMax;
}

QString pluggedUnitText(const QString& mountUnit, const QString& batchProgram,
                        SchedulePeriod period) {
    const QString word = periodWord(period);
    return QStringLiteral(
               "# Written by Tarnwick's Schedule window: runs the saved job\n"
               "# ~/.config/tarnwick/jobs/%I.job when its backup drive is mounted, unless it\n"
               "# last ran well within its period (--if-older). The window rewrites or\n"
               "# removes this file; a change made here lasts until then.\n"
               "[Unit]\n"
               "Description=Tarnwick backup of the saved job %I when its backup drive comes\n"
               "Documentation=man:tarnwick-batch(1)\n"
               "After=%1\n"
               "\n"
               "[Service]\n"
               "Type=oneshot\n"
               "ExecStart=%2 --job \"%E/tarnwick/jobs/%I.job\" --scheduled %3 --if-older\n"
               "Nice=19\n"
               "IOSchedulingClass=idle\n"
               "\n"
               "[Install]\n"
               "WantedBy=%1\n")
        .arg(mountUnit, execWord(batchProgram), word);
}

} // namespace tarnwick
