// ShownName shows any name, as bytes (TextOfBytes keeps those that are not UTF-8), so that
// what is shown holds no character a terminal or a text window acts on and reads back as
// exactly those bytes: "%" and two hex digits as a byte, every other character as its
// UTF-8. So two different names never show the same text. A name that needs nothing
// escaped is shown as it is. Any text of UTF-16 units, lone halves of pairs included, is
// shown without such a character too.

#include "core/shown_name.h"
#include "fuzz_support.h"

#include <QByteArray>

#include <cstdint>

using namespace tarnwick;

namespace {

bool isHexDigit(char16_t u) {
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

int hexValue(char16_t u) {
    return u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
}

// Whether the unit is one that must never be shown as it is.
bool actedOn(char16_t u) {
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
           (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

void checkShownIsSafe(const QString& shown) {
    FUZZ_CHECK(shown.isValidUtf16());
    for (const QChar c : shown)
        FUZZ_CHECK(!actedOn(c.unicode()));
}

// The bytes that a shown text stands for, read back as its contract says.
QByteArray readBack(const QString& shown) {
    QByteArray bytes;
    for (qsizetype i = 0; i < shown.size();) {
        if (shown[i] == u'%' && i + 2 < shown.size() && isHexDigit(shown[i + 1].unicode()) &&
            isHexDigit(shown[i + 2].unicode())) {
            bytes += char(hexValue(shown[i + 1].unicode()) * 16 + hexValue(shown[i + 2].unicode()));
            i += 3;
            continue;
        }
        const qsizetype units = shown[i].isHighSurrogate() ? 2 : 1;
        bytes += shown.mid(i, units).toUtf8();
        i += units;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray name(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = TextOfBytes(name);
    FUZZ_CHECK(IsWholeText(text) == QByteArrayView(name).isValidUtf8());
    const QString shown = ShownName(text);
    checkShownIsSafe(shown);
    FUZZ_CHECK(readBack(shown) == name);
    if (shown == text)
        FUZZ_CHECK(shown.constData() == text.constData());

    // Any UTF-16 text, lone halves of pairs included, is shown safely too.
    checkShownIsSafe(ShownName(fuzzText(data, size)));
    return 0;
}
