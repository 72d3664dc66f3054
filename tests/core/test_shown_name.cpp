/*
 * Checks the one form in which names and paths are shown. ShownName turns control characters, C1
 * controls, line and paragraph separators and directional marks into percent escapes of their
 * UTF-8 bytes, escapes a percent only where it could be read as an escape, and keeps every other
 * character. TextOfBytes keeps each byte that is not valid UTF-8 as a unit that ShownName shows as
 * that byte, and IsWholeText tells such text apart. The last test checks that text needing no
 * escape comes back sharing its data.
 */
#include "core/shown_name.h"

#include <QTest>

using namespace tarnwick;

// The one form in which names and paths are shown: a row per kind of character.
class TestShownName : public QObject {
    Q_OBJECT

private slots:
    void shownName_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* kind, const QString& text, const char* shown) {
            QTest::newRow(kind) << text << QString::fromUtf8(shown);
        };
        row("plain path", u"c:\\Work\\a.txt"_qs, "c:\\Work\\a.txt");
        row("empty", QString(), "");
        // An escape is a percent and two upper-case hex digits per UTF-8 byte: line feed, 0x0A,
        // gives %0A.
        row("line feed", u"c:\\a\nb.txt"_qs, "c:\\a%0Ab.txt");
        row("carriage return and line feed", u"a\r\n"_qs, "a%0D%0A");
        row("tab", u"a\tb"_qs, "a%09b");
        row("escape sequence", u"\x1b[31mred"_qs, "%1B[31mred");
        row("bell and backspace", u"\a\b"_qs, "%07%08");
        row("null character", QString(QChar(0)) + u"x"_qs, "%00x");
        row("unit separator", u"\x1f"_qs, "%1F");
        // Space, 0x20, is the first character after the C0 controls and stays, while 0x1F and 0x7F
        // on either side are escaped.
        row("blank is shown", u"a b"_qs, "a b");
        row("delete", u"a\x7f"_qs, "a%7F");
        // A C1 control takes two UTF-8 bytes: U+0085 is C2 85, hence %C2%85.
        row("C1 next line", QString(QChar(0x85)), "%C2%85");
        row("C1 control sequence introducer", QString(QChar(0x9B)) + u"2J"_qs, "%C2%9B2J");
        // The range edges: U+0080 is escaped, but U+00A0, just past the last C1 control, is kept.
        row("first C1 and the one after the last", QString(QChar(0x80)) + QChar(0xA0),
            "%C2%80\u00A0");
        row("line separator", QString(QChar(0x2028)), "%E2%80%A8");
        row("paragraph separator", QString(QChar(0x2029)), "%E2%80%A9");
        // Directional overrides are escaped, so a name cannot show its end reversed.
        row("right-to-left override", u"a\u202Etxt.exe"_qs, "a%E2%80%AEtxt.exe");
        row("right-to-left isolate", QString(QChar(0x2067)), "%E2%81%A7");
        row("left-to-right mark", QString(QChar(0x200E)), "%E2%80%8E");
        row("Arabic letter mark", QString(QChar(0x061C)), "%D8%9C");
        row("zero-width joiner is shown", QString(QChar(0x200D)), "\u200D");
        // A percent becomes %25 only where two hex digits of either case follow it; alone, before
        // one digit or before a non-hex character it stays.
        row("percent alone", u"50%.txt"_qs, "50%.txt");
        row("percent before one hex digit", u"a%4"_qs, "a%4");
        row("percent before a hex digit and more", u"%4g"_qs, "%4g");
        row("percent before two hex digits", u"%41.txt"_qs, "%2541.txt");
        row("percent before lower-case hex digits", u"%ff"_qs, "%25ff");
        // What follows the percent in the input is a line feed, not hex, so the percent stays and
        // the line feed alone is escaped.
        row("percent before an escaped character", u"%\n"_qs, "%%0A");
        // The first percent precedes a percent and stays; the second precedes 41 and becomes %25.
        row("percent before a shown percent", u"%%41"_qs, "%%2541");
        // A name that looks like an escape gets %25, so it shows differently from a name with a
        // real line feed.
        row("what an escape looks like, as a name", u"a%0Ab"_qs, "a%250Ab");
        row("non-ASCII letters", u"\u00E9t\u00E9 \u20AC"_qs, "\u00E9t\u00E9 \u20AC");
        row("pair of surrogates", u"\U0001F600.png"_qs, "\U0001F600.png");
        // A lone surrogate shows as the three bytes it would take in UTF-8: 0xD800 gives ED A0 80.
        row("lone high surrogate", QString(QChar(0xD800)) + u"a"_qs, "%ED%A0%80a");
        row("lone low surrogate", QString(QChar(0xDC00)), "%ED%B0%80");
        // 0xDCFF stands for the single byte FF that was not UTF-8; the next rows test both ends of
        // those units.
        row("byte that is not UTF-8", u"a"_qs + QChar(0xDCFF) + u".txt"_qs, "a%FF.txt");
        row("lowest byte that is not UTF-8", QString(QChar(0xDC80)), "%80");
        // 0xDC7F lies below those byte units, so it is a plain lone surrogate and shows as ED B1
        // BF.
        row("lone unit just below those bytes", QString(QChar(0xDC7F)), "%ED%B1%BF");
        row("high surrogate at the end", u"a"_qs + QChar(0xDBFF), "a%ED%AF%BF");
        row("replacement character is shown", QString(QChar(0xFFFD)), "\uFFFD");
        row("backslashes stay", u"c:\\\\a\\"_qs, "c:\\\\a\\");
    }
    void shownName() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ShownName(text), shown);
    }

    // Bytes that should be UTF-8 as text: what is valid is read as UTF-8, each other byte
    // kept, to be shown as itself; such a text names no file.
    void textOfBytes_data() {
        // Rows: the bytes, how their text is shown, and whether every byte was valid UTF-8.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("whole");
        QTest::newRow("ASCII") << QByteArray("c:\\a.txt") << u"c:\\a.txt"_qs << true;
        QTest::newRow("two, three and four bytes")
            << QByteArray("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80") << u"\u00E9\u20AC\U0001F600"_qs
            << true;
        QTest::newRow("control characters are valid UTF-8")
            << QByteArray("a\nb") << u"a%0Ab"_qs << true;
        QTest::newRow("a byte that is no character")
            << QByteArray("a\xFF.txt") << u"a%FF.txt"_qs << false;
        // A sequence cut short keeps each byte: E2 82 lacks its third byte, so both show escaped.
        QTest::newRow("cut short") << QByteArray("\xE2\x82") << u"%E2%82"_qs << false;
        QTest::newRow("cut short before a letter")
            << QByteArray("\xE2\x82x") << u"%E2%82x"_qs << false;
        // Overlong forms are not decoded, so C0 AF never becomes a slash.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << u"%C0%AF"_qs << false;
        QTest::newRow("overlong three bytes")
            << QByteArray("\xE0\x80\xAF") << u"%E0%80%AF"_qs << false;
        QTest::newRow("a surrogate written in UTF-8")
            << QByteArray("\xED\xA0\x80") << u"%ED%A0%80"_qs << false;
        // F4 90 80 80 would be U+110000, one past the last code point, so all four bytes are kept.
        QTest::newRow("past U+10FFFF")
            << QByteArray("\xF4\x90\x80\x80") << u"%F4%90%80%80"_qs << false;
        QTest::newRow("a continuation byte alone") << QByteArray("\x80z") << u"%80z"_qs << false;
        // Decoding resumes after a bad byte: FF is kept and C3 A9 still reads as é.
        QTest::newRow("valid after invalid")
            << QByteArray("\xFF\xC3\xA9") << u"%FF\u00E9"_qs << false;
    }
    void textOfBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        QFETCH(bool, whole);
        const QString text = TextOfBytes(bytes);
        QCOMPARE(ShownName(text), shown);
        QCOMPARE(IsWholeText(text), whole);
        // Only whole text must equal Qt's own decoding; for the rest fromUtf8 would give
        // replacement characters instead of kept bytes.
        if (whole)
            QCOMPARE(text, QString::fromUtf8(bytes));
    }

    // A name that needs nothing escaped is the same text, not a copy: the log takes two of
    // them for every file.
    void plainNameIsShared() {
        const QString name = QStringLiteral("c:\\Work\\50%.txt");
        // Comparing data pointers, not text, proves the same implicitly shared string came back
        // rather than an equal copy.
        QCOMPARE(ShownName(name).constData(), name.constData());
    }
};

QTEST_GUILESS_MAIN(TestShownName)
#include "test_shown_name.moc"
