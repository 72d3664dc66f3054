#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwick {

// The text of host bytes that are valid UTF-8; none for anything else, since such a name
// could not be named again from its text.
std::optional<QString> strictUtf8Text(QByteArrayView bytes);

// The text of a host name, when a path text can name it: its bytes are UTF-8 and it holds
// no backslash. Other names are never offered nor matched, so no text can reach them.
std::optional<QString> pathTextName(const char* hostName);

// The folder that holds an absolute host path: "/" for an entry of the root.
QByteArray parentFolder(const QByteArray& hostPath);

} // namespace tarnwick
