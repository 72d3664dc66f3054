#include "detail_texts.h"

#include "path_text_rules.h"

namespace tarnwick {

QString SizeText(qint64 length) {
    const qint64 kilobytes = (length + 512) / 1024;
    return kilobytes == 0 ? QString() : NumberText(kilobytes);
}

QString DateText(const QDateTime& stamp) {
    return stamp.toString(QStringLiteral("M/dd/yy H:mm"));
}

qint64 LoggedFilesShown(qint64 failedLineIndex) {
    const qint64 twice = failedLineIndex + 1; // the count is twice / 2
    const qint64 half = twice / 2;
    // An odd count lies halfway: round to the even neighbour.
    if (twice % 2 != 0 && half % 2 != 0)
        return half + 1;
    return half;
}

} // namespace tarnwick
