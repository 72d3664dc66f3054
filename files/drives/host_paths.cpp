/*
 * Turns path texts split by backslashes or slashes into slash-joined UTF-8 host paths, dropping
 * empty and "." names, and splits, checks and rebuilds those texts. appendNames writes in place
 * into the host array grown once, then truncates it to what was written.
 */
#include "files/drives/host_paths.h"

#include <QFile>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>

namespace tarnwick {

bool isSeparator(QChar c) {
    return c == u'\\' || c == u'/';
}

QByteArray childPath(const QByteArray& folder, const QString& name) {
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + QFile::encodeName(name);
}

void appendNames(QByteArray& host, QStringView text) {
    // Most path texts are plain ASCII, which UTF-8 keeps as it is: those are copied without
    // an encoder.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        // One byte a character plus one slash is enough: k names take k slashes, but their text
        // holds at least k-1 separators. For "a\\.\\b" after "/x": grown to 8, written "/x/a/b",
        // truncated to 6.
        const qsizetype size = host.size();
        host.resize(size + 1 + text.size());
        char* const data = host.data();
        char* out = data + size;
        for (qsizetype name = 0; name < text.size();) {
            qsizetype stop = name;
            while (stop < text.size() && !isSeparator(text[stop]))
                ++stop;
            const qsizetype length = stop - name;
            if (length > 0 && !(length == 1 && text[name] == u'.')) {
                // A slash is not doubled after a host that ends in one, such as "/", and is
                // written into an empty host too.
                if (out == data || out[-1] != '/')
                    *out++ = '/';
                for (qsizetype i = name; i < stop; ++i)
                    *out++ = char(text[i].unicode());
            }
            name = stop + 1;
        }
        host.truncate(out - data);
        return;
    }
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const qsizetype size = host.size();
    // Encoded one place further on, so that a slash fits before the first name; the names
    // then move down over the separators that they lose.
    host.resize(size + 1 + utf8.requiredSpace(text.size()));
    char* const data = host.data();
    const char* const end = utf8.appendToBuffer(data + size + 1, text);
    char* out = data + size;
    for (const char* name = data + size + 1; name < end;) {
        const char* stop = name;
        // Bytes of non-ASCII characters are all 0x80 or above, so these bytes are always
        // separators.
        while (stop < end && *stop != '\\' && *stop != '/')
            ++stop;
        const std::size_t length = std::size_t(stop - name);
        if (length > 0 && !(length == 1 && *name == '.')) {
            if (out == data || out[-1] != '/')
                *out++ = '/';
            // out never passes name but may trail it by one byte, so the ranges can overlap.
            std::memmove(out, name, length);
            out += length;
        }
        name = stop + 1;
    }
    host.truncate(out - data);
}

bool climbsUp(QStringView text) {
    qsizetype start = 0;
    // i reaches text.size() so the last name is checked too: "a\\..", ".." and "../b" climb, "..."
    // and "a..b" do not.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isSeparator(text[i]))
            continue;
        if (i - start == 2 && text[start] == u'.' && text[start + 1] == u'.')
            return true;
        start = i + 1;
    }
    return false;
}

QStringList pathComponents(QStringView text) {
    QStringList components;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isSeparator(text[i])) {
            if (i > start)
                components.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    return components;
}

QString folderText(QChar drive, const QStringList& names) {
    return drive + QStringLiteral(":\\") + names.join(u'\\');
}

} // namespace tarnwick
