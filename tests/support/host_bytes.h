#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tarnwick {

// A path as the system calls take it: the host bytes that Qt encodes it to.
inline QByteArray host(const QString& path) {
    return QFile::encodeName(path);
}

} // namespace tarnwick
