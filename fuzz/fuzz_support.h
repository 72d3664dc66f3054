#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Stops the program when a property of the code under test does not hold: libFuzzer then
// keeps the input as a crash, and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__,        \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace tarnwick {

// The text that a fuzz input stands for. Inputs that begin with a NUL byte give the rest as
// UTF-16 code units (so lone surrogates occur); all others are UTF-8, where bytes that are
// not UTF-8 become replacement characters.
inline QString fuzzText(const unsigned char* data, std::size_t size) {
    if (size > 0 && data[0] == 0) {
        QString text;
        for (std::size_t i = 1; i + 1 < size; i += 2)
            text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
        return text;
    }
    return QString::fromUtf8(QByteArrayView(data, qsizetype(size)));
}

} // namespace tarnwick
