#include "shown_name.h"

namespace tarnwick {

namespace {

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Whether the character at i is shown escaped; *units is how many units it takes (a pair: 2).
bool escaped(QStringView text, qsizetype i, qsizetype* units) {
    const char16_t u = text[i].unicode();
    *units = 1;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    if (u == u'%')
        return i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]);
    if (u < 0x061C)
        return false;
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *units = 2;
        return false;
    }
    return QChar::isSurrogate(u) || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

void appendByte(QString& shown, unsigned byte) {
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    shown += u'%';
    shown += QChar(Hex[byte >> 4]);
    shown += QChar(Hex[byte & 0xF]);
}

// The bytes of the unit's UTF-8, as "%XX" each; a lone surrogate as the byte it keeps, or as
// its three-byte form.
void appendEscaped(QString& shown, char16_t u) {
    if (u >= 0xDC80 && u <= 0xDCFF) {
        appendByte(shown, u - 0xDC00);
    } else if (u < 0x80) {
        appendByte(shown, u);
    } else if (u < 0x800) {
        appendByte(shown, 0xC0 | (u >> 6));
        appendByte(shown, 0x80 | (u & 0x3F));
    } else {
        appendByte(shown, 0xE0 | (u >> 12));
        appendByte(shown, 0x80 | ((u >> 6) & 0x3F));
        appendByte(shown, 0x80 | (u & 0x3F));
    }
}

} // namespace

QString ShownName(const QString& text) {
    // Most names are printable ASCII without a "%": those are passed over a unit at a time
    // before the full test, since a run shows two paths for every file of its list.
    const QChar* units16 = text.constData();
    qsizetype i = 0;
    qsizetype units = 1;
    while (i < text.size()) {
        const char16_t u = units16[i].unicode();
        if (u >= 0x20 && u < 0x7F && u != u'%')
            ++i;
        else if (!escaped(text, i, &units))
            i += units;
        else
            break;
    }
    if (i == text.size())
        return text;
    QString shown;
    shown.reserve(text.size() + 16);
    shown.append(QStringView(text).first(i));
    for (; i < text.size(); i += units) {
        if (escaped(text, i, &units))
            appendEscaped(shown, text[i].unicode());
        else
            shown.append(QStringView(text).sliced(i, units));
    }
    return shown;
}

QString TextOfBytes(QByteArrayView bytes) {
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto at = [&](qsizetype i) { return i < bytes.size() ? uchar(bytes[i]) : 0u; };
    const auto follows = [&](qsizetype i) { return (at(i) & 0xC0) == 0x80 && i < bytes.size(); };
    for (qsizetype i = 0; i < bytes.size();) {
        const uint lead = at(i);
        // The length of a valid character starting here, by the ranges UTF-8 allows for the
        // second byte (no overlong forms, no surrogates, nothing past U+10FFFF); 0 for none.
        qsizetype length = 0;
        if (lead < 0x80) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = follows(i + 1) ? 2 : 0;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            const uint second = at(i + 1);
            const bool ok = lead == 0xE0   ? second >= 0xA0 && second <= 0xBF
                            : lead == 0xED ? second >= 0x80 && second <= 0x9F
                                           : follows(i + 1);
            length = ok && i + 1 < bytes.size() && follows(i + 2) ? 3 : 0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            const uint second = at(i + 1);
            const bool ok = lead == 0xF0   ? second >= 0x90 && second <= 0xBF
                            : lead == 0xF4 ? second >= 0x80 && second <= 0x8F
                                           : follows(i + 1);
            length = ok && i + 1 < bytes.size() && follows(i + 2) && follows(i + 3) ? 4 : 0;
        }
        if (length == 0) {
            text += QChar(char16_t(0xDC00 + lead));
            ++i;
        } else {
            text += QString::fromUtf8(bytes.sliced(i, length));
            i += length;
        }
    }
    return text;
}

bool IsWholeText(QStringView text) {
    return text.isValidUtf16();
}

} // namespace tarnwick
