#pragma once

#include <QByteArrayView>
#include <QString>

namespace tarnwick {

// How a name or a path text is shown to a person, by every text that shows one: the log
// (the window's and tarnwick-batch's), messages, the reports, and all that tarnwick-batch
// prints. A file keeps its real name on its drive; this form is only ever read by a person,
// never used to find a file.
//
// Each character is shown as itself, except those a terminal or a text window acts on or
// that make a text read otherwise than it is:
//   - the control characters U+0000 to U+001F, U+007F and U+0080 to U+009F,
//   - the line and paragraph separators U+2028 and U+2029,
//   - the bidirectional controls U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069,
//   - a UTF-16 unit that is half of no pair,
// each shown as a percent sign and two upper-case hex digits for each byte of its UTF-8
// (a line feed "%0A", U+0085 "%C2%85"); a lone U+DC80 to U+DCFF, which TextOfBytes makes of
// a byte that is not UTF-8, as that byte ("%FF"), any other lone unit in its three-byte form
// ("%ED%A0%80"); and a percent sign that two hex digits (either case) follow in the text,
// shown as "%25", so that "50%.txt" and "100%-done" show as they are.
//
// Read back, "%" and two hex digits stand for a byte and every other character for the bytes
// of its UTF-8, so each shown text stands for exactly one string of bytes: two different
// names, as bytes, never show the same, and none that is shown holds a control character,
// so that a log entry is one line. (Only a lone unit outside U+DC80 to U+DCFF, which no
// bytes give, shows as three bytes that would be read back otherwise.)
//
// Returns the text itself, shared, where no character needs escaping: most names. Costs one
// look at each character; called for every line of the log.
QString ShownName(const QString& text);

// The text of bytes that should be UTF-8 (a line of a list, an argument): each byte that is
// not part of a valid UTF-8 character kept as the lone unit U+DC00 plus the byte, so that
// ShownName shows it as that byte and no host name, which is always UTF-8, ever matches it
// (IsWholeText). The text of valid UTF-8 is QString::fromUtf8's.
QString TextOfBytes(QByteArrayView bytes);

// Whether the text holds no lone UTF-16 unit: it can name a file.
bool IsWholeText(QStringView text);

} // namespace tarnwick
