#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace tarnwick {

// A length in bytes as whole kilobytes, halves rounded up; empty when it comes to 0.
QString SizeText(qint64 length);
// "m/dd/yy h:mm": 3/05/02 14:07.
QString DateText(const QDateTime& stamp);
// About how many files a log shows when filling stopped at line index i (two lines a
// file): (i + 1) / 2, halves rounded to even.
qint64 LoggedFilesShown(qint64 failedLineIndex);

} // namespace tarnwick
