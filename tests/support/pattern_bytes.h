#pragma once

#include <QByteArray>

namespace tarnwick {

// Bytes that differ from one offset to the next, so that a block copied twice, skipped or
// moved shows up in a comparison.
inline QByteArray patternBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = seed * 2654435761u + 1;
    for (char& c : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

} // namespace tarnwick
