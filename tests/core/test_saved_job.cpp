/*
 * Checks the job file format and the core's opening of a job. parseJob reads UTF-8 bytes into
 * either a SavedJob or a JobError carrying a line number and words; jobText writes a SavedJob
 * back, and the tests hold that writing then reading gives the same job. Format 1 holds pivots,
 * options and files, and format 2 adds the volumes of the pivots; a job is written as format 2
 * only when it knows a volume. The last two slots drive a CoreStack, which holds a core, a
 * recording window and files written through it: they check that OpenJob sets the list and options
 * and tells the window as the hand steps would, and that a saved job runs like the one it was
 * saved from.
 */
#include "core/saved_job.h"
#include "tests/support/core_stack.h"

#include <QTest>

using namespace tarnwick;

// Registered so that SavedJob can be a test data column.
Q_DECLARE_METATYPE(tarnwick::SavedJob)

namespace {

// A job's text from lines written with "\n" between them, the way a person writes one.
QByteArray lines(std::initializer_list<const char*> list) {
    QByteArray text;
    // Every line, the last included, gets its "\n".
    for (const char* line : list)
        text.append(line).append('\n');
    return text;
}

// The lines every good text below begins with.
const QByteArray Head = "tarnwick-job 1\nsource-pivot: c:\\Work\nbackup-pivot: d:\\Bak\n";

// Builds a job from its files, with the values the reader gives to options left out: extension
// ".bck", no overwrite, no verify, and the pivots c:\Work and d:\Bak.
SavedJob job(const QStringList& files, const QString& extension = QStringLiteral(".bck"),
             OverwriteChoice overwrite = OverwriteChoice::No,
             const QString& sourcePivot = QStringLiteral("c:\\Work"),
             const QString& backupPivot = QStringLiteral("d:\\Bak"), bool verify = false) {
    // The two trailing braces value-initialise the last fields.
    return {files, sourcePivot, backupPivot, extension, overwrite, verify, {}, {}};
}

// The job with the volumes of its pivots.
SavedJob onVolumes(SavedJob job, std::optional<JobVolume> source, std::optional<JobVolume> backup) {
    job.sourceVolume = std::move(source);
    job.backupVolume = std::move(backup);
    return job;
}

// The lines every good text of format 2 below begins with.
const QByteArray Head2 = "tarnwick-job 2\nsource-pivot: c:\\Work\nbackup-pivot: d:\\Bak\n";

// A job that verifies its copies, otherwise as job() makes it.
SavedJob verifying(SavedJob job) {
    job.verify = true;
    return job;
}

// The last step the window was told that begins with prefix; empty where there was none.
QString lastStep(const RecordingWindow& window, const QString& prefix) {
    const QStringList steps = window.stepsStartingWith(prefix);
    return steps.isEmpty() ? QString() : steps.last();
}

// Angle brackets around each field make an empty field visible in a failing compare.
QString describe(const std::optional<JobVolume>& volume) {
    if (!volume)
        return QStringLiteral("none");
    return QStringLiteral("[uuid <%1> label <%2> folder <%3>]")
        .arg(volume->uuid, volume->label, volume->folder);
}

// Tests compare these texts rather than the structs, so a failing QCOMPARE prints both sides in
// full; a parse error shows its line and words, so a row that expected a job but got an error
// shows why.
QString describe(const std::variant<SavedJob, JobError>& parsed) {
    if (const JobError* error = std::get_if<JobError>(&parsed))
        return QStringLiteral("error on line %1: %2").arg(error->line).arg(error->text);
    const SavedJob& job = std::get<SavedJob>(parsed);
    // overwrite is shown as its number.
    return QStringLiteral("job %1 -> %2, extension \"%3\", overwrite %4, verify %5, files %6, "
                          "volumes %7 -> %8")
        .arg(job.sourcePivot, job.backupPivot, job.extension)
        .arg(int(job.overwrite))
        .arg(job.verify ? u"yes" : u"no")
        .arg(job.files.join(u" | "), describe(job.sourceVolume), describe(job.backupVolume));
}

} // namespace

class TestSavedJob : public QObject {
    Q_OBJECT

private slots:
    void readsAJob_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<SavedJob>("expected");

        // A comment may stand before the version line; the options follow in any order, and the
        // files keep theirs.
        QTest::newRow("every option")
            << lines({"# Tarnwick job", "tarnwick-job 1", "source-pivot: c:\\Work",
                      "backup-pivot: d:\\Bak", "extension: .bkp", "overwrite: if-changed",
                      "file: c:\\Work\\a.txt", "file: c:\\Work\\Sub\\b.doc"})
            << job({"c:\\Work\\a.txt", "c:\\Work\\Sub\\b.doc"}, ".bkp", OverwriteChoice::IfChanged);
        QTest::newRow("options left out take their defaults") << Head + "file: c:\\Work\\a.txt\n"
                                                              << job({"c:\\Work\\a.txt"});
        // "extension: none" reads as an empty extension.
        QTest::newRow("no extension, overwriting")
            << Head + "extension: none\noverwrite: yes\nfile: c:\\Work\\a.txt\n"
            << job({"c:\\Work\\a.txt"}, "", OverwriteChoice::Yes);
        QTest::newRow("overwrite no, extension .bcp")
            << Head + "overwrite: no\nextension: .bcp\nfile: c:\\Work\\a.txt\n"
            << job({"c:\\Work\\a.txt"}, ".bcp");
        // Files keep the order they were written in, duplicates included.
        QTest::newRow("files in their order, twice as often as given")
            << Head + "file: c:\\Work\\z.txt\nfile: c:\\Work\\a.txt\nfile: c:\\Work\\z.txt\n"
            << job({"c:\\Work\\z.txt", "c:\\Work\\a.txt", "c:\\Work\\z.txt"});
        // Options may follow the files, and a pivot may be a bare drive.
        QTest::newRow("options after the files")
            << QByteArray("tarnwick-job 1\nfile: c:\\a.txt\nbackup-pivot: d:\nsource-pivot: "
                          "c:\nextension: none\n")
            << job({"c:\\a.txt"}, "", OverwriteChoice::No, "c:", "d:");
        // A root written "C:\" is kept as written, capital and backslash included; the reader does
        // not trim it.
        QTest::newRow("drive roots written either way, upper-case letters")
            << QByteArray("tarnwick-job 1\nsource-pivot: C:\\\nbackup-pivot: d:\nfile: "
                          "C:\\x.txt\n")
            << job({"C:\\x.txt"}, ".bck", OverwriteChoice::No, "C:\\", "d:");
        // CR LF ends lines as LF does, and a last line without a line end still counts.
        QTest::newRow("CR LF line ends, no line end at the close")
            << QByteArray("tarnwick-job 1\r\nsource-pivot: c:\\Work\r\nbackup-pivot: "
                          "d:\\Bak\r\nfile: c:\\Work\\a.txt")
            << job({"c:\\Work\\a.txt"});
        // Blanks and tabs around the key and the version number, and after the colon, are dropped.
        QTest::newRow("blanks around the key and after the colon")
            << QByteArray("  tarnwick-job\t1 \n\tsource-pivot :\t c:\\Work\nbackup-pivot:d:\\Bak\n"
                          "  file:   c:\\Work\\a.txt\n")
            << job({"c:\\Work\\a.txt"});
        // A value runs to the line end: inner colons and trailing blanks belong to it.
        QTest::newRow("blanks and colons inside and at the end of a value kept")
            << Head + "file: c:\\Work\\ a b:c.txt  \n"
            << job({"c:\\Work\\ a b:c.txt  "});
        // "#" after leading blanks still starts a comment, so the commented-out file is not
        // listed.
        QTest::newRow("comments and blank lines anywhere")
            << QByteArray("\n# made by hand\n   \ntarnwick-job 1\n  # indented\nsource-pivot: "
                          "c:\\Work\n\n#file: c:\\Work\\no.txt\nbackup-pivot: d:\\Bak\nfile: "
                          "c:\\Work\\a.txt\n\n")
            << job({"c:\\Work\\a.txt"});
        // A byte order mark before the first line is skipped.
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + Head + "file: c:\\Work\\a.txt\n"
                                         << job({"c:\\Work\\a.txt"});
        // Bytes are read as UTF-8, including a four-byte sequence beyond the Basic Multilingual
        // Plane.
        QTest::newRow("names beyond ASCII")
            << Head + "file: c:\\Work\\B\xC3\xBC"
                      "cher\\na\xC3\xAFve \xF0\x9F\x93\x9A.txt\n"
            << job({QStringLiteral("c:\\Work\\B\u00fccher\\na\u00efve \U0001F4DA.txt")});
        QTest::newRow("verify yes") << Head + "verify: yes\nfile: c:\\Work\\a.txt\n"
                                    << verifying(job({"c:\\Work\\a.txt"}));
        QTest::newRow("verify no, after the files, with blanks")
            << Head + "file: c:\\Work\\a.txt\n  verify :\tno\n"
            << job({"c:\\Work\\a.txt"});
        // The version is read as a number, so "001" is format 1.
        QTest::newRow("an older way of writing the version")
            << QByteArray("tarnwick-job 001\nsource-pivot: c:\nbackup-pivot: d:\nfile: c:\\a\n")
            << job({"c:\\a"}, ".bck", OverwriteChoice::No, "c:", "d:");
    }
    void readsAJob() {
        QFETCH(QByteArray, text);
        QFETCH(SavedJob, expected);
        QCOMPARE(describe(parseJob(text)), describe(expected));
    }

    // A pivot's volume, format 2: its fields in any order, words bare or quoted.
    void readsTheVolumesOfPivots_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<SavedJob>("expected");

        const QByteArray file = "file: c:\\Work\\a.txt\n";
        const SavedJob plain = job({"c:\\Work\\a.txt"});
        // A volume line holds name=value fields separated by blanks, with a folder that begins
        // with a backslash.
        QTest::newRow("backup volume by UUID and label")
            << Head2 + "backup-volume: uuid=1234-ABCD label=STICK folder=\\Bak\n" + file
            << onVolumes(plain, std::nullopt, JobVolume{"1234-ABCD", "STICK", "\\Bak"});
        // One of uuid and label is enough, and the other reads as empty; a lone "\" is a valid
        // folder.
        QTest::newRow("both volumes, fields in any order, blanks between")
            << Head2 +
                   "source-volume:\tfolder=\\Work   uuid=0f1e2d3c-aaaa-bbbb-cccc-0123456789ab \n"
                   "backup-volume: label=STICK folder=\\\n" +
                   file
            << onVolumes(plain, JobVolume{"0f1e2d3c-aaaa-bbbb-cccc-0123456789ab", "", "\\Work"},
                         JobVolume{"", "STICK", "\\"});
        // Inside quotes, a doubled quote stands for one quote, and blanks and "=" belong to the
        // value.
        QTest::newRow("quoted label and folder with blanks, an equals sign and quotes")
            << Head2 +
                   "backup-volume: label=\"MY \"\"OLD\"\" STICK\" uuid=\"12 34\" "
                   "folder=\"\\Bak up\\a=b\"\n" +
                   file
            << onVolumes(plain, std::nullopt,
                         JobVolume{"12 34", "MY \"OLD\" STICK", "\\Bak up\\a=b"});
        // An empty quoted uuid is accepted because the label is given.
        QTest::newRow("an empty quoted uuid beside a label")
            << Head2 + "backup-volume: uuid=\"\" label=\u00c5RS folder=\\Bak\n" + file
            << onVolumes(plain, std::nullopt, JobVolume{"", QStringLiteral("\u00c5RS"), "\\Bak"});
        // A format 2 text without volume lines reads like format 1.
        QTest::newRow("format 2 without a volume") << Head2 + file << plain;
    }
    void readsTheVolumesOfPivots() {
        QFETCH(QByteArray, text);
        QFETCH(SavedJob, expected);
        QCOMPARE(describe(parseJob(text)), describe(expected));
    }

    // Each fault is told with its line (0 for the text as a whole) and the words that name
    // it, without a closing full stop.
    void refusesABadText_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("words");

        const QByteArray file = "file: c:\\Work\\a.txt\n";
        QTest::newRow("unknown key")
            << Head + "colour: blue\n" + file << 4 << QStringList{"unknown key", "\"colour\""};
        // Keys are case-sensitive.
        QTest::newRow("key in capitals") << Head + "File: c:\\Work\\a.txt\n"
                                         << 4 << QStringList{"unknown key", "\"File\""};
        QTest::newRow("pivot given twice") << Head + "\nsource-pivot: c:\\Other\n" + file << 5
                                           << QStringList{"source-pivot", "twice", "line 2"};
        QTest::newRow("extension given twice") << Head + "extension: .bck\nextension: .bck\n" + file
                                               << 5 << QStringList{"extension", "twice", "line 4"};
        QTest::newRow("overwrite given twice") << Head + "overwrite: no\noverwrite: yes\n" + file
                                               << 5 << QStringList{"overwrite", "twice", "line 4"};
        QTest::newRow("verify given twice") << Head + "verify: yes\nverify: yes\n" + file << 5
                                            << QStringList{"verify", "twice", "line 4"};
        // verify takes only "yes" or "no" in lower case; anything else is quoted back in the
        // words.
        QTest::newRow("bad verify") << Head + "verify: true\n" + file << 4
                                    << QStringList{"verify", "yes or no", "\"true\""};
        QTest::newRow("verify in capitals")
            << Head + "verify: Yes\n" + file << 4 << QStringList{"verify", "\"Yes\""};
        QTest::newRow("empty verify")
            << Head + "verify:\n" + file << 4 << QStringList{"verify", "\"\""};
        // An extension outside the accepted ones is refused, and case counts.
        QTest::newRow("bad extension")
            << Head + "extension: .zip\n" + file << 4 << QStringList{"extension", "\".zip\""};
        QTest::newRow("extension in capitals")
            << Head + "extension: .BCK\n" + file << 4 << QStringList{"extension", "\".BCK\""};
        QTest::newRow("bad overwrite")
            << Head + "overwrite: maybe\n" + file << 4 << QStringList{"overwrite", "\"maybe\""};
        // A pivot must be a full path: a drive letter and colon, optionally followed by a
        // backslash and folders, with no closing backslash after a folder and no forward slashes.
        QTest::newRow("relative pivot")
            << QByteArray("tarnwick-job 1\nsource-pivot: Work\nbackup-pivot: d:\n") + file << 2
            << QStringList{"source-pivot", "\"Work\"", "full path"};
        QTest::newRow("pivot ending in a backslash")
            << QByteArray("tarnwick-job 1\nsource-pivot: c:\nbackup-pivot: d:\\Bak\\\n") + file << 3
            << QStringList{"backup-pivot", "\"d:\\Bak\\\"", "full path"};
        QTest::newRow("pivot with slashes")
            << QByteArray("tarnwick-job 1\nsource-pivot: c:/Work\nbackup-pivot: d:\n") + file << 2
            << QStringList{"source-pivot", "\"c:/Work\"", "full path"};
        QTest::newRow("pivot not on a drive letter")
            << QByteArray("tarnwick-job 1\nsource-pivot: 1:\\Work\nbackup-pivot: d:\n") + file << 2
            << QStringList{"source-pivot", "full path"};
        QTest::newRow("empty pivot")
            << QByteArray("tarnwick-job 1\nsource-pivot:\nbackup-pivot: d:\n") + file << 2
            << QStringList{"source-pivot", "\"\"", "full path"};
        // A file entry must name a file: not a drive root, not a folder with its closing
        // backslash, not drive-relative, without doubled backslashes, and not relative.
        QTest::newRow("file that is a drive") << Head + "file: c:\\\n"
                                              << 4 << QStringList{"file", "\"c:\\\"", "full path"};
        QTest::newRow("file that is a folder") << Head + "file: c:\\Work\\\n"
                                               << 4 << QStringList{"file", "full path"};
        QTest::newRow("file without a backslash")
            << Head + "file: c:a.txt\n"
            << 4 << QStringList{"file", "\"c:a.txt\"", "full path"};
        QTest::newRow("file with doubled backslashes") << Head + "file: c:\\\\Work\\\\a.txt\n"
                                                       << 4 << QStringList{"file", "full path"};
        QTest::newRow("relative file") << Head + "file: Work\\a.txt\n"
                                       << 4 << QStringList{"file", "full path"};
        // A tab inside a value is refused and named by its code point, whereas tabs around the key
        // are taken as blanks (see readsAJob).
        QTest::newRow("tab inside a value")
            << Head + "file: c:\\Work\\a\t.txt\n"
            << 4 << QStringList{"file", "control character", "U+0009"};
        // A lone CR not followed by LF is a control character, not a line end.
        QTest::newRow("CR inside a line") << Head + "file: c:\\Work\\a.txt\r\rfile: c:\\x\n"
                                          << 4 << QStringList{"control character", "U+000D"};
        QTest::newRow("C1 control character") << Head + "file: c:\\Work\\a\xC2\x85.txt\n"
                                              << 4 << QStringList{"control character", "U+0085"};
        QTest::newRow("DEL in a pivot")
            << QByteArray("tarnwick-job 1\nsource-pivot: c:\\W\x7F\n") << 2
            << QStringList{"source-pivot", "control character", "U+007F"};
        // Every line that is not a comment or blank needs a colon.
        QTest::newRow("line without a colon")
            << Head + "overwrite yes\n" + file << 4 << QStringList{"no colon"};
        // A path written without "file:" reads "c" as its key, and the words suggest the line with
        // its key.
        QTest::newRow("path without its key")
            << Head + "c:\\Work\\a.txt\n"
            << 4 << QStringList{"unknown key \"c\"", "file: c:\\Work\\a.txt"};
        QTest::newRow("no source pivot") << QByteArray("tarnwick-job 1\nbackup-pivot: d:\n") + file
                                         << 0 << QStringList{"no source-pivot"};
        QTest::newRow("no backup pivot") << QByteArray("tarnwick-job 1\nsource-pivot: c:\n") + file
                                         << 0 << QStringList{"no backup-pivot"};
        QTest::newRow("no file") << Head + "extension: none\n" << 0 << QStringList{"no file"};
        QTest::newRow("newer format") << "# from the future\ntarnwick-job 3\n" + Head.mid(15) + file
                                      << 2 << QStringList{"newer version", "format 3", "format 2"};
        const QByteArray volume = "backup-volume: ";
        // Volume lines are refused in format 1, and the words say to write "tarnwick-job 2".
        QTest::newRow("volume in format 1")
            << Head + volume + "uuid=1234-ABCD folder=\\Bak\n" + file << 4
            << QStringList{"backup-volume", "format 2", "tarnwick-job 2"};
        QTest::newRow("volume given twice")
            << Head2 + volume + "label=A folder=\\\n" + volume + "label=A folder=\\\n" + file << 5
            << QStringList{"backup-volume", "twice", "line 4"};
        // A volume needs a non-empty uuid or label.
        QTest::newRow("volume without uuid or label")
            << Head2 + volume + "folder=\\Bak\n" + file << 4
            << QStringList{"backup-volume", "no uuid or label"};
        QTest::newRow("volume whose uuid and label are empty")
            << Head2 + volume + "uuid=\"\" label=\"\" folder=\\Bak\n" + file << 4
            << QStringList{"backup-volume", "no uuid or label"};
        QTest::newRow("volume without a folder") << Head2 + "source-volume: uuid=1234-ABCD\n" + file
                                                 << 4 << QStringList{"source-volume", "no folder"};
        QTest::newRow("volume with an unknown field")
            << Head2 + volume + "uuid=1 colour=blue folder=\\\n" + file << 4
            << QStringList{"unknown field", "\"colour\""};
        QTest::newRow("volume field given twice")
            << Head2 + volume + "label=A label=B folder=\\\n" + file << 4
            << QStringList{"label", "twice"};
        // An unquoted blank ends a field, so "label=MY STICK" leaves "STICK" as a word without its
        // name.
        QTest::newRow("volume field without its name")
            << Head2 + volume + "STICK folder=\\\n" + file << 4
            << QStringList{"\"STICK\"", "name=value"};
        QTest::newRow("label with a blank, not quoted")
            << Head2 + volume + "label=MY STICK folder=\\\n" + file << 4
            << QStringList{"\"STICK\"", "name=value"};
        // An opened quote must close on the same line; a quote may not start inside a word; a
        // quoted value must be followed by a blank.
        QTest::newRow("quote never closed")
            << Head2 + volume + "label=\"MY STICK folder=\\\n" + file << 4
            << QStringList{"label", "closing quote"};
        QTest::newRow("quote inside a word")
            << Head2 + volume + "label=MY\"STICK folder=\\\n" + file << 4
            << QStringList{"label", "quote"};
        QTest::newRow("word right after a quoted value")
            << Head2 + volume + "label=\"MY\"STICK folder=\\\n" + file << 4
            << QStringList{"label", "blank"};
        // A volume folder must begin with a backslash, must not end with one beyond the lone root,
        // and may hold no "." or ".." part and no drive letter.
        QTest::newRow("volume folder without its backslash")
            << Head2 + volume + "label=A folder=Bak\n" + file << 4
            << QStringList{"folder", "\"Bak\"", "\\Bak"};
        QTest::newRow("volume folder ending in a backslash")
            << Head2 + volume + "label=A folder=\\Bak\\\n" + file << 4
            << QStringList{"folder", "\"\\Bak\\\""};
        QTest::newRow("volume folder that climbs off its volume")
            << Head2 + volume + "label=A folder=\\Bak\\..\\..\\etc\n" + file << 4
            << QStringList{"folder", "\\Bak\\..\\..\\etc"};
        QTest::newRow("volume folder with a dot")
            << Head2 + volume + "label=A folder=\\.\\Bak\n" + file << 4 << QStringList{"folder"};
        QTest::newRow("volume folder with a drive letter")
            << Head2 + volume + "label=A folder=d:\\Bak\n" + file << 4 << QStringList{"folder"};
        // A number too large for any integer is still reported as a newer version, with its digits
        // as written.
        QTest::newRow("format beyond any number")
            << QByteArray("tarnwick-job 99999999999999999999\n") << 1
            << QStringList{"newer version", "format 99999999999999999999"};
        // Format 0 is refused on its own line.
        QTest::newRow("format 0") << "tarnwick-job 0\n" + Head.mid(15) + file << 1
                                  << QStringList{"format 0"};
        QTest::newRow("version that is not a number")
            << QByteArray("tarnwick-job one\n") << 1 << QStringList{"version", "\"one\""};
        // A version line without its number means the text is not a job, and the words show the
        // first line expected.
        QTest::newRow("version word alone") << QByteArray("tarnwick-job\n") << 1
                                            << QStringList{"not a Tarnwick job", "tarnwick-job 1"};
        QTest::newRow("no version line")
            << Head.mid(15) + file << 1 << QStringList{"not a Tarnwick job", "tarnwick-job 1"};
        // A text holding nothing but comments and blank lines is a fault of the whole text.
        QTest::newRow("empty text") << QByteArray() << 0 << QStringList{"not a Tarnwick job"};
        QTest::newRow("comments alone")
            << QByteArray("# tarnwick-job 1\n\n") << 0 << QStringList{"not a Tarnwick job"};
        // A NUL byte or bytes that are not valid UTF-8 are a fault on their own line.
        QTest::newRow("NUL byte") << Head + "file: c:\\Work\\a" + QByteArray(1, '\0') + "\n"
                                  << 4 << QStringList{"NUL"};
        QTest::newRow("stray continuation byte") << Head + "file: c:\\Work\\\x80.txt\n"
                                                 << 4 << QStringList{"UTF-8"};
        QTest::newRow("overlong encoding") << Head + "file: c:\\Work\\\xC0\xAF.txt\n"
                                           << 4 << QStringList{"UTF-8"};
        QTest::newRow("encoded surrogate") << Head + "file: c:\\Work\\\xED\xA0\x80.txt\n"
                                           << 4 << QStringList{"UTF-8"};
        QTest::newRow("beyond U+10FFFF") << Head + "file: c:\\Work\\\xF4\x90\x80\x80.txt\n"
                                         << 4 << QStringList{"UTF-8"};
        QTest::newRow("sequence cut at the line end") << Head + "file: c:\\Work\\a\xE2\x82\n"
                                                      << 4 << QStringList{"UTF-8"};
        QTest::newRow("Latin-1 in a comment") << "# B\xFC"
                                                 "cher\n" +
                                                     Head + file
                                              << 1 << QStringList{"UTF-8"};
        // Only a byte order mark at the very start is skipped; further on it becomes part of the
        // key, which is then unknown.
        QTest::newRow("byte order mark after the first line")
            << Head + "\xEF\xBB\xBF" + file << 4 << QStringList{"unknown key"};
    }
    void refusesABadText() {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QStringList, words);
        // The text must fail; if it does not, the message shows the job that was read.
        const std::variant<SavedJob, JobError> parsed = parseJob(text);
        const JobError* error = std::get_if<JobError>(&parsed);
        QVERIFY2(error, qPrintable(describe(parsed)));
        QCOMPARE(error->line, line);
        // Each word must occur in the error text, so the rows test what the words say, not their
        // exact wording.
        for (const QString& word : words)
            QVERIFY2(error->text.contains(word), qPrintable(error->text));
        // An empty text or a closing full stop fails every row.
        QVERIFY(!error->text.isEmpty() && !error->text.endsWith(u'.'));
    }

    // The format is read by other versions and by people: its lines are fixed.
    void writesEveryOptionOnItsOwnLine() {
        // The empty extension must be written as "none", and the pivot "d:" as given.
        const QByteArray text = jobText(job({"c:\\Work\\a.txt", "c:\\Work\\Sub\\b.doc"}, "",
                                            OverwriteChoice::IfChanged, "c:\\Work", "d:"));
        // The text ends with a line end, so splitting at "\n" leaves an empty last item.
        QList<QByteArray> written = text.split('\n');
        // The first line is a comment whose words are not fixed.
        QVERIFY(written.first().startsWith("# "));
        QCOMPARE(written.mid(1),
                 (QList<QByteArray>{"tarnwick-job 1", "source-pivot: c:\\Work",
                                    "backup-pivot: d:", "extension: none", "overwrite: if-changed",
                                    "file: c:\\Work\\a.txt", "file: c:\\Work\\Sub\\b.doc", ""}));
    }

    // "verify" is written only where it is on: a job without it stays readable by versions
    // that know no such key. Where it is on, it stands among the options, before the files.
    void writesVerifyOnlyWhereItIsOn_data() {
        QTest::addColumn<bool>("verify");
        QTest::addColumn<QList<QByteArray>>("options"); // the lines between version and files
        QTest::newRow("off") << false
                             << QList<QByteArray>{"source-pivot: c:\\Work", "backup-pivot: d:\\Bak",
                                                  "extension: .bck", "overwrite: no"};
        QTest::newRow("on") << true
                            << QList<QByteArray>{"source-pivot: c:\\Work", "backup-pivot: d:\\Bak",
                                                 "extension: .bck", "overwrite: no", "verify: yes"};
    }
    void writesVerifyOnlyWhereItIsOn() {
        QFETCH(bool, verify);
        QFETCH(QList<QByteArray>, options);
        SavedJob written = job({"c:\\Work\\a.txt"});
        written.verify = verify;
        const QList<QByteArray> lines = jobText(written).split('\n');
        QCOMPARE(lines.value(1), QByteArray("tarnwick-job 1"));
        // The options stand right after the version line, in this order, and the files follow
        // them.
        QCOMPARE(lines.mid(2, options.size()), options);
        QCOMPARE(lines.mid(2 + options.size()), (QList<QByteArray>{"file: c:\\Work\\a.txt", ""}));
    }

    // A job that knows its volumes says format 2, which older versions refuse; a job that
    // knows none says format 1, so that they still read it.
    void writesFormatTwoOnlyForVolumes_data() {
        QTest::addColumn<SavedJob>("written");
        QTest::addColumn<QList<QByteArray>>("lines"); // from the version line to the files

        const SavedJob plain = job({"c:\\Work\\a.txt"});
        const QList<QByteArray> options{"source-pivot: c:\\Work", "backup-pivot: d:\\Bak",
                                        "extension: .bck", "overwrite: no"};
        QTest::newRow("no volume") << plain << QList<QByteArray>{"tarnwick-job 1"} + options;
        QTest::newRow("backup volume")
            << onVolumes(plain, std::nullopt, JobVolume{"1234-ABCD", "STICK", "\\Bak"})
            << QList<QByteArray>{"tarnwick-job 2"} + options +
                   QList<QByteArray>{"backup-volume: uuid=1234-ABCD label=STICK folder=\\Bak"};
        // verify comes first, then the source volume, then the backup volume; an empty field is
        // left out, and a value with a blank or a quote is quoted, with its quotes doubled.
        QTest::newRow("both, blanks and quotes quoted, empty fields left out")
            << onVolumes(verifying(plain), JobVolume{"", "Home \"Disk\"", "\\"},
                         JobVolume{"ab-12", "", "\\My Bak"})
            << QList<QByteArray>{"tarnwick-job 2"} + options +
                   QList<QByteArray>{"verify: yes",
                                     "source-volume: label=\"Home \"\"Disk\"\"\" folder=\\",
                                     "backup-volume: uuid=ab-12 folder=\"\\My Bak\""};
    }
    void writesFormatTwoOnlyForVolumes() {
        QFETCH(SavedJob, written);
        QFETCH(QList<QByteArray>, lines);
        const QList<QByteArray> text = jobText(written).split('\n');
        // mid(1) skips the comment line.
        QCOMPARE(text.mid(1), lines + QList<QByteArray>({"file: c:\\Work\\a.txt", ""}));
    }

    void readsBackWhatItWrites_data() {
        QTest::addColumn<SavedJob>("written");
        QTest::newRow("defaults") << job({"c:\\Work\\a.txt"});
        QTest::newRow("no extension, overwriting")
            << job({"c:\\a.txt"}, "", OverwriteChoice::Yes, "c:", "e:\\");
        QTest::newRow("if changed, .bkp")
            << job({"c:\\Work\\a.txt"}, ".bkp", OverwriteChoice::IfChanged);
        QTest::newRow("verifying, no extension")
            << verifying(job({"c:\\Work\\a.txt"}, "", OverwriteChoice::No));
        // Leading "# ", colons, trailing blanks, a byte order mark character inside a name and
        // four-byte characters must all survive the round trip, in files and in pivots.
        QTest::newRow("names with blanks, colons, hashes and beyond ASCII")
            << job({QStringLiteral("c:\\Work\\ # lead:ing"), QStringLiteral("c:\\Work\\trail  "),
                    QStringLiteral("c:\\\u00e9t\u00e9\\\U0001F4DA\uFEFF.txt")},
                   ".bcp", OverwriteChoice::No, QStringLiteral("c:\\Work "),
                   QStringLiteral("d:\\\u00c5rsbackup"));
        // Volume fields holding quotes, "=", blanks at both ends and "#" must survive too.
        QTest::newRow("volumes with blanks, quotes, equals signs and beyond ASCII")
            << onVolumes(job({"c:\\Work\\a.txt"}),
                         JobVolume{QStringLiteral("\"x\""), QStringLiteral(" lead=ing \"\" "),
                                   QStringLiteral("\\W\u00f6rk \"1\"")},
                         JobVolume{"1234-ABCD", QStringLiteral("\U0001F4DA # \u00c5"), "\\"});
    }
    void readsBackWhatItWrites() {
        QFETCH(SavedJob, written);
        const QByteArray text = jobText(written);
        // The written text ends in "\n" and holds no CR.
        QVERIFY(text.endsWith('\n'));
        QVERIFY(!text.contains('\r'));
        QCOMPARE(describe(parseJob(text)), describe(written));
    }

    // A job opened in the core: its options chosen and its files dropped, the window told as
    // for those steps by hand, and what came before gone as after "Restart".
    void openingAJobChoosesItsListAndOptions_data() {
        // opened is the job handed to OpenJob; current is what CurrentJob must report after it.
        QTest::addColumn<SavedJob>("opened");
        QTest::addColumn<SavedJob>("current");

        const QStringList files{"c:\\Work\\a.txt", "c:\\Work\\Sub\\b.doc"};
        QTest::newRow("every option") << job(files, ".bkp", OverwriteChoice::IfChanged)
                                      << job(files, ".bkp", OverwriteChoice::IfChanged);
        // Root pivots given as "c:\" and "d:\" come back as "c:" and "d:".
        QTest::newRow("no extension, drive roots as the folder lists write them")
            << job(files, "", OverwriteChoice::Yes, "c:\\", "d:\\")
            << job(files, "", OverwriteChoice::Yes, "c:", "d:");
        // A file missing from disk at opening is dropped from the list, and no message is shown
        // (see the end of the slot).
        QTest::newRow("a file gone since the job was saved is left out")
            << job({"c:\\Work\\gone.txt", files.at(1)}) << job({files.at(1)});
        QTest::newRow("verifying") << verifying(job(files, ".bcp", OverwriteChoice::Yes))
                                   << verifying(job(files, ".bcp", OverwriteChoice::Yes));
        // "c:\\Work\a.txt" comes back as "c:\Work\a.txt", as SplitDroppedPath reads two
        // backslashes after the colon.
        QTest::newRow("a doubled backslash behind the colon repaired as in a drop")
            << job({"c:\\\\Work\\a.txt"}) << job({files.at(0)});
    }
    void openingAJobChoosesItsListAndOptions() {
        QFETCH(SavedJob, opened);
        QFETCH(SavedJob, current);
        CoreStack f;
        // The stack must have been set up before any step is taken.
        QVERIFY(f.isValid());
        // The file paths start with the drive letter as a folder; the checks pair "c/Work/a.txt"
        // with c:\Work\a.txt.
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/Sub/b.doc", "B");
        f.writeFile("c/Work/old.txt", "O");
        // What was chosen before the job is opened.
        f.core.AddDroppedFiles({true, {"c:\\Work\\old.txt"}});
        // Extension off and no overwrite, so a job that turns either on must change them.
        f.core.DisableExtension();
        f.core.SetOverwriteFiles(OverwriteChoice::No);
        // On before: a job without "verify" turns it off, as it is not among its options.
        f.core.SetVerifyCopies(!opened.verify);
        f.setPivots("c:\\Other", "e:");
        // Cleared, so the checks below see only what OpenJob told the window.
        f.window.steps.clear();

        f.core.OpenJob(opened);

        QCOMPARE(describe(f.core.CurrentJob()), describe(current));
        // The selected count is held as a qint16.
        QCOMPARE(f.core.state().SelectedCount, qint16(current.files.size()));
        QStringList listed;
        // One "List2 +" step for each listed file, by its name after the last backslash and in the
        // job's order; the old file gets none, so the list was emptied first.
        for (const QString& file : current.files)
            listed.append("List2 + " + file.section(u'\\', -1));
        QCOMPARE(f.window.stepsStartingWith("List2 +"), listed);
        // The count label must show the final count.
        QCOMPARE(lastStep(f.window, "NumlistLabel"),
                 "NumlistLabel " + QuantityText(current.files.size()));
        QCOMPARE(lastStep(f.window, "ShowProceedGroup"), "ShowProceedGroup true");
        // The extension group is shown only for a non-empty extension, and its label only then.
        QCOMPARE(lastStep(f.window, "ShowExtensionGroup"), current.extension.isEmpty()
                                                               ? "ShowExtensionGroup false"
                                                               : "ShowExtensionGroup true");
        if (!current.extension.isEmpty())
            QCOMPARE(lastStep(f.window, "LabelExtFile"),
                     "LabelExtFile " + ExtensionLabelText(current.extension));
        // Each pivot label is told exactly once, with the pivot as CurrentJob reports it.
        QCOMPARE(f.window.stepsStartingWith("PPSLabel"),
                 QStringList{"PPSLabel " + current.sourcePivot});
        QCOMPARE(f.window.stepsStartingWith("PPBLabel"),
                 QStringList{"PPBLabel " + current.backupPivot});
        QCOMPARE(f.window.stepsStartingWith("ShowStartGroup"), QStringList{"ShowStartGroup true"});
        // No row shows a message, not even the one with a missing file.
        QVERIFY(f.messages.messages().isEmpty());
    }

    // The list and options made by hand, saved and opened again after they changed: the
    // same list and options, which a run then follows.
    void savedStateOpensAsItWasAndRuns() {
        CoreStack f;
        QVERIFY(f.isValid());
        f.writeFile("c/Work/a.txt", "A");
        f.writeFile("c/Work/Sub/b.doc", "B");
        f.writeFile("c/c.txt", "C");
        f.writeFile("d/Bak/a.txt.bkp", "old A");
        // Only the entry marked true is added, as the saved job below shows: "other" is absent.
        f.core.AddBrowsedFiles("c:\\Work", {{"a.txt", true}, {"other", false}});
        // The dropped files follow the browsed one; c:\c.txt lies outside the source pivot set
        // below.
        f.core.AddDroppedFiles({true, {"c:\\Work\\Sub\\b.doc", "c:\\c.txt"}});
        f.core.EnableExtension();
        f.core.ChooseExtension(".bkp");
        f.core.SetOverwriteFiles(OverwriteChoice::Yes);
        f.setPivots("c:\\Work", "d:\\Bak");

        // CurrentJob gathers the list, options and pivots made by hand.
        const SavedJob saved = f.core.CurrentJob();
        QCOMPARE(describe(saved),
                 describe(job({"c:\\Work\\a.txt", "c:\\Work\\Sub\\b.doc", "c:\\c.txt"}, ".bkp",
                              OverwriteChoice::Yes)));
        // Round trip through text before reopening.
        const std::variant<SavedJob, JobError> read = parseJob(jobText(saved));
        QCOMPARE(describe(read), describe(saved));

        // The reset and the changed options make any failure to reopen visible.
        f.core.ResetState();
        f.core.DisableExtension();
        f.core.SetOverwriteFiles(OverwriteChoice::No);
        f.core.OpenJob(std::get<SavedJob>(read));
        QCOMPARE(describe(f.core.CurrentJob()), describe(saved));

        // The run follows the reopened job: ".bkp" is appended, the existing a.txt.bkp is
        // overwritten because overwrite is on, and Sub keeps its place under d:\Bak.
        f.core.RunBackup(f.progress);
        QCOMPARE(f.readFile("d/Bak/a.txt.bkp"), QByteArray("A"));
        QCOMPARE(f.readFile("d/Bak/Sub/b.doc.bkp"), QByteArray("B"));
        // c:\c.txt is not under c:\Work, so it has no place under the backup pivot; it is left
        // uncopied and is the only path remaining() returns.
        QVERIFY(!f.exists("d/c.txt.bkp")); // outside the source pivot
        QCOMPARE(f.remaining(), QStringList{"c:\\c.txt"});
    }
};

QTEST_GUILESS_MAIN(TestSavedJob)
#include "test_saved_job.moc"
