/*
 * Gives text for host names only where that text would encode back to the same bytes, and finds a
 * path's parent.
 */
#include "files/drives/host_names.h"

#include <QStringDecoder>

#include <cstring>

namespace tarnwick {

std::optional<QString> strictUtf8Text(QByteArrayView bytes) {
    // Made once: folder listings decode every name of large folders.
    thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                        QStringDecoder::Flag::Stateless |
                                            QStringDecoder::Flag::ConvertInitialBom);
    // hasError stays set once raised, so the per-thread decoder is cleared before each name.
    decoder.resetState();
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> pathTextName(const char* hostName) {
    if (std::strchr(hostName, '\\'))
        return std::nullopt;
    return strictUtf8Text(QByteArrayView(hostName));
}

QByteArray parentFolder(const QByteArray& hostPath) {
    const qsizetype slash = hostPath.lastIndexOf('/');
    // No slash, or one at 0, gives root: "/a" gives "/", "/a/b" gives "/a".
    return slash <= 0 ? QByteArray("/") : hostPath.left(slash);
}

} // namespace tarnwick
