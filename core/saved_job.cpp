/*
 * Reads and writes the text form of a saved backup job. parseJob drops a leading byte order mark,
 * cuts the bytes into lines at LF (dropping a CR before it), decodes each line as UTF-8 on its own
 * and hands the lines in order to a JobReader. The reader takes the first meaningful line as the
 * version line, then checks each "key: value" line and builds the job; finish then checks what
 * must have been given. The first error met ends the read. jobText writes the job with the same
 * key names and words the reader takes, choosing format 1 unless a volume needs format 2. Keys,
 * overwrite words and volume field names live in tables indexed by their enums, so each table's
 * order must match its enum's.
 */
#include "saved_job.h"

#include "backup_extensions.h"
#include "path_text.h"
#include "path_text_rules.h"

#include <QStringDecoder>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>

namespace tarnwick {

namespace {

// The first word of the version line; jobText writes it and the errors quote it.
constexpr QStringView VersionWord = u"tarnwick-job";

struct OverwriteWord {
    OverwriteChoice choice;
    QStringView word;
};
// Each overwrite choice with its word; reading compares exactly, so "Yes" or "IF-CHANGED" is
// refused.
constexpr std::array<OverwriteWord, 3> OverwriteWords{
    {{OverwriteChoice::No, u"no"},
     {OverwriteChoice::Yes, u"yes"},
     {OverwriteChoice::IfChanged, u"if-changed"}}};

constexpr QStringView YesWord = u"yes";
constexpr QStringView NoWord = u"no";

// The order must match KeyNames: keyName and keyNamed convert by index, and m_firstLine is indexed
// by it.
enum class Key {
    SourcePivot,
    BackupPivot,
    Extension,
    Overwrite,
    Verify,
    File,
    SourceVolume,
    BackupVolume
};
constexpr std::array<QStringView, 8> KeyNames{u"source-pivot",  u"backup-pivot", u"extension",
                                              u"overwrite",     u"verify",       u"file",
                                              u"source-volume", u"backup-volume"};

// The fields of a volume's value.
enum class VolumeField { Uuid, Label, Folder };
// Same order as VolumeField; readVolume turns a match's position in this table into the field.
constexpr std::array<QStringView, 3> VolumeFieldNames{u"uuid", u"label", u"folder"};

QStringView keyName(Key key) {
    return KeyNames[std::size_t(key)];
}

// Exact, case-sensitive match; an unknown name gives nullopt, which readLine reports with the name
// quoted.
std::optional<Key> keyNamed(QStringView name) {
    for (std::size_t i = 0; i < KeyNames.size(); ++i)
        if (KeyNames[i] == name)
            return Key(i);
    return std::nullopt;
}

QStringView overwriteWord(OverwriteChoice choice) {
    for (const OverwriteWord& word : OverwriteWords)
        if (word.choice == choice)
            return word.word;
    // Reached only for a choice missing from the table; "no" is then written.
    return OverwriteWords.front().word;
}

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// C0, DEL and C1: none of them belongs in a path or an option, and a line break among them
// would end the line.
bool isControl(QChar c) {
    const char16_t unit = c.unicode();
    // Tab 0x09, DEL 0x7f and 0x85 count as control; a no-break space 0xa0 does not.
    return unit < 0x20 || (unit >= 0x7f && unit <= 0x9f);
}

// "U+0009": how a character that cannot be shown is named.
QString codePoint(QChar c) {
    // Tab: 0x9 becomes "9", then "0009", so "U+0009"; a QChar is 16 bits, so never more than four
    // digits.
    return QStringLiteral("U+") +
           QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0');
}

QStringView withoutLeadingBlanks(QStringView text) {
    qsizetype start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    return text.sliced(start);
}

QStringView withoutBlanks(QStringView text) {
    text = withoutLeadingBlanks(text);
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    // Blanks are only space and tab; any other white space stays part of the text.
    return text.first(end);
}

// A drive letter and a colon, then names, each after one backslash: "c:\Work\a.txt". No
// name is empty or holds a slash (which the drives would take as a separator), as in every
// path text the program makes itself. Where needsName is false the drive alone will do.
bool isFullPathText(QStringView text, bool needsName) {
    // A bare drive such as "c:" passes only where no name is needed.
    if (IsBareDrive(text))
        return !needsName;
    if (!IsRooted(text))
        return false;
    // Past the drive, colon and backslash the rest splits at backslashes: "c:\Work\" gives "Work"
    // and an empty name and is refused, as is "c:\Work\\a.txt".
    for (QStringView name : text.sliced(3).split(u'\\'))
        if (name.isEmpty() || name.contains(u'/'))
            return false;
    return true;
}

// A folder the backup starts from or goes to: a drive's root, written "c:" as the pivot
// labels show it or "c:\" as the folder lists do, or a folder below it.
bool isPivotText(const QString& text) {
    // TrimDriveRoot turns "c:\" into "c:", which the bare-drive test takes; "c:\Work" goes through
    // unchanged to the name check.
    return isFullPathText(TrimDriveRoot(text), false);
}

QString quoted(QStringView text) {
    return u'"' + text.toString() + u'"';
}

// A field's value as a volume's line writes it: a word as it is, or in double quotes where
// it is empty or holds a blank or a quote, each quote inside doubled.
QString fieldValueText(const QString& value) {
    // "STICK" is written bare; "MY STICK" becomes "MY STICK" in quotes, an empty value becomes two
    // quotes, and a"b becomes "a""b" in quotes, which readVolume reads back.
    const bool bare = !value.isEmpty() && !value.contains(u'"') &&
                      std::none_of(value.begin(), value.end(), isBlank);
    if (bare)
        return value;
    QString text = value;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString volumeText(const JobVolume& volume) {
    QStringList fields;
    // An empty uuid or label is left out; the folder is always written, since readVolume refuses a
    // volume without one.
    if (!volume.uuid.isEmpty())
        fields << QStringLiteral("uuid=") + fieldValueText(volume.uuid);
    if (!volume.label.isEmpty())
        fields << QStringLiteral("label=") + fieldValueText(volume.label);
    fields << QStringLiteral("folder=") + fieldValueText(volume.folder);
    return fields.join(u' ');
}

// A folder below a volume's top as the job writes it: "\" for the top, else names each
// after one backslash, as in a path text. No name climbs: the folder stays on its volume.
bool isVolumeFolder(QStringView folder) {
    // "\Bak\2" splits into "Bak" and "2"; "\Bak\" gives an empty last name and fails, and "\.."
    // fails, so the folder cannot climb off its volume.
    if (folder == u"\\")
        return true;
    if (!folder.startsWith(u'\\'))
        return false;
    for (QStringView name : folder.sliced(1).split(u'\\'))
        if (name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
            return false;
    return true;
}

// The volume a "source-volume" or "backup-volume" value names, or what is wrong with it.
std::variant<JobVolume, QString> readVolume(QStringView value) {
    JobVolume volume;
    // Which fields were seen, indexed by VolumeField: a second one is refused, and a missing
    // folder is caught at the end.
    std::array<bool, VolumeFieldNames.size()> given{};
    qsizetype at = 0;
    while (true) {
        while (at < value.size() && isBlank(value[at]))
            ++at;
        if (at == value.size())
            break;
        const qsizetype equals = value.indexOf(u'=', at);
        qsizetype nameEnd = at;
        while (nameEnd < value.size() && !isBlank(value[nameEnd]) && value[nameEnd] != u'=')
            ++nameEnd;
        // The name runs to a blank or "=", and the first "=" must sit right there: "uuid =x" and a
        // lone "uuid" (equals is -1) are both refused.
        if (equals != nameEnd)
            return QStringLiteral("%1 is not \"name=value\"")
                .arg(quoted(value.sliced(at, nameEnd - at)));
        // May be empty, as for "=x", which is then refused as an unknown field "".
        const QStringView name = value.sliced(at, equals - at);
        const auto known = std::find(VolumeFieldNames.begin(), VolumeFieldNames.end(), name);
        if (known == VolumeFieldNames.end())
            return QStringLiteral("unknown field %1: the fields are uuid, label and folder")
                .arg(quoted(name));
        const auto field = VolumeField(known - VolumeFieldNames.begin());
        if (given[std::size_t(field)])
            return QStringLiteral("%1 is given twice").arg(name);
        given[std::size_t(field)] = true;
        // The value starts right after "=", so "label= X" gives an empty label and then leaves X
        // to be read as the next field.
        at = equals + 1;
        QString text;
        if (at < value.size() && value[at] == u'"') {
            // A quoted text, a quote inside it doubled.
            for (++at;; ++at) {
                if (at == value.size())
                    return QStringLiteral("the %1 has no closing quote").arg(name);
                if (value[at] == u'"') {
                    // Two quotes in a row add one quote and go on; a single quote closes the text.
                    if (at + 1 < value.size() && value[at + 1] == u'"') {
                        text.append(u'"');
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                text.append(value[at]);
            }
            // After the closing quote only a blank or the end may follow: label="A"B is refused.
            if (at < value.size() && !isBlank(value[at]))
                return QStringLiteral("a blank must follow the quoted %1").arg(name);
        } else {
            const qsizetype start = at;
            // A bare value runs to a blank or the end and may be empty: "uuid=" gives an empty
            // uuid.
            while (at < value.size() && !isBlank(value[at]) && value[at] != u'"')
                ++at;
            if (at < value.size() && value[at] == u'"')
                return QStringLiteral("the %1 holds a quote: write it in quotes, the quote "
                                      "doubled")
                    .arg(name);
            text = value.sliced(start, at - start).toString();
        }
        switch (field) {
        case VolumeField::Uuid:
            volume.uuid = std::move(text);
            break;
        case VolumeField::Label:
            volume.label = std::move(text);
            break;
        case VolumeField::Folder:
            volume.folder = std::move(text);
            break;
        }
    }
    if (volume.uuid.isEmpty() && volume.label.isEmpty())
        return QStringLiteral("no uuid or label given");
    // Checked through given rather than emptiness; an empty folder given is then refused by
    // isVolumeFolder.
    if (!given[std::size_t(VolumeField::Folder)])
        return QStringLiteral("no folder given");
    if (!isVolumeFolder(volume.folder))
        return QStringLiteral("the folder %1 is not a folder below the volume's top, as \\Bak")
            .arg(quoted(volume.folder));
    return volume;
}

// The text of one line, without its line end, or why it is not text.
std::variant<QString, JobError> lineText(QByteArrayView bytes, int number) {
    // Checked on the bytes, before decoding, so the cause is named rather than passed on as a
    // character.
    if (bytes.contains('\0'))
        return JobError{number, QStringLiteral("the line holds a NUL byte")};
    // Each line on its own, so that a byte order mark inside the text is taken as a
    // character rather than skipped.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8(bytes);
    // The decoder keeps no state between calls, so a UTF-8 sequence cut short at the line's end is
    // an error.
    if (utf8.hasError())
        return JobError{number, QStringLiteral("the line is not valid UTF-8")};
    return text;
}

// A job's text, read one line after the other.
class JobReader {
public:
    std::optional<JobError> readLine(int number, QStringView line) {
        const QStringView text = withoutLeadingBlanks(line);
        // Blank and comment lines are skipped even before the version line.
        if (text.isEmpty() || text.front() == u'#')
            return std::nullopt;
        // Only the first meaningful line is read as the version; a later "tarnwick-job 2" has no
        // colon and is refused.
        if (!m_versionRead) {
            m_versionRead = true;
            return readVersion(number, text);
        }
        const qsizetype colon = text.indexOf(u':');
        if (colon < 0)
            return JobError{number, QStringLiteral("the line has no colon: write \"key: "
                                                   "value\", or begin a comment with #")};
        const QStringView name = withoutBlanks(text.first(colon));
        const std::optional<Key> key = keyNamed(name);
        // A file path written without its key, as "c:\Work\a.txt", splits at the drive's colon
        // into the name "c", so it gets a hint showing the file key.
        if (!key && name.size() == 1 && IsDriveLetter(name.front()))
            return JobError{number, QStringLiteral("unknown key %1: a file is written "
                                                   "\"file: %2\"")
                                        .arg(quoted(name), text)};
        if (!key)
            return JobError{number, QStringLiteral("unknown key %1").arg(quoted(name))};
        // Files may repeat; every other key keeps the line it first came on, to refuse a second
        // one and point to the first.
        if (*key != Key::File) {
            int& first = m_firstLine[std::size_t(*key)];
            if (first != 0)
                return JobError{number, QStringLiteral("%1 is given twice (first on line %2)")
                                            .arg(keyName(*key), NumberText(first))};
            // Line numbers start at 1, so 0 stays free for "not given".
            first = number;
        }
        // Trailing blanks stay in the value: "verify: yes " is refused, since "yes " is not "yes".
        const QStringView value = withoutLeadingBlanks(text.sliced(colon + 1));
        // Checked for every key before readValue, so no value can hold a tab or a CR left inside a
        // line.
        for (QChar c : value)
            if (isControl(c))
                return JobError{number, QStringLiteral("the %1 holds a control character (U+%2)")
                                            .arg(keyName(*key), codePoint(c))};
        if (std::optional<QString> problem = readValue(*key, value))
            return JobError{number, *problem};
        return std::nullopt;
    }

    std::variant<SavedJob, JobError> finish() const {
        if (!m_versionRead)
            return notAJob(0);
        // Only the pivots are required; the other options keep the defaults m_job starts with.
        for (Key key : {Key::SourcePivot, Key::BackupPivot})
            if (m_firstLine[std::size_t(key)] == 0)
                return JobError{0, QStringLiteral("no %1 given").arg(keyName(key))};
        if (m_job.files.isEmpty())
            return JobError{0, QStringLiteral("no file given")};
        return m_job;
    }

private:
    static JobError notAJob(int number) {
        return JobError{number, QStringLiteral("not a Tarnwick job: it begins with no "
                                               "\"%1 %2\" line")
                                    .arg(VersionWord, NumberText(PlainJobFormatVersion))};
    }

    std::optional<JobError> readVersion(int number, QStringView text) {
        // "tarnwick-job" must be followed by a blank: "tarnwick-job2" and a bare "tarnwick-job"
        // are not a job.
        if (!text.startsWith(VersionWord) || text.size() == VersionWord.size() ||
            !isBlank(text[VersionWord.size()]))
            return notAJob(number);
        const QStringView digits = withoutBlanks(text.sliced(VersionWord.size()));
        const bool allDigits =
            !digits.isEmpty() && std::all_of(digits.begin(), digits.end(),
                                             [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (!allDigits)
            return JobError{
                number,
                QStringLiteral("the format version %1 is not a number").arg(quoted(digits))};
        bool fits = false;
        // The digits are all ASCII, so toInt fails only on overflow: "99999999999" is reported as
        // newer with its digits as written.
        const int version = digits.toInt(&fits);
        if (!fits || version > JobFormatVersion)
            return JobError{number, QStringLiteral("made by a newer version of Tarnwick (format "
                                                   "%1); this one reads format %2")
                                        .arg(fits ? NumberText(version) : digits.toString(),
                                             NumberText(JobFormatVersion))};
        // Only 0 (or leading zeros of it) gets here, since 1 is the oldest format.
        if (version < PlainJobFormatVersion)
            return JobError{number, QStringLiteral("there is no format %1").arg(version)};
        // Saved for the volume keys, which the version line always comes before.
        m_version = version;
        return std::nullopt;
    }

    std::optional<QString> readValue(Key key, QStringView value) {
        switch (key) {
        case Key::SourcePivot:
        case Key::BackupPivot: {
            QString& pivot = key == Key::SourcePivot ? m_job.sourcePivot : m_job.backupPivot;
            pivot = value.toString();
            if (!isPivotText(pivot))
                return QStringLiteral("the %1 %2 is not a full path of a folder, as c:\\Work")
                    .arg(keyName(key), quoted(value));
            return std::nullopt;
        }
        case Key::Extension:
            if (std::optional<QString> extension = extensionNamed(value)) {
                m_job.extension = std::move(*extension);
                return std::nullopt;
            }
            return QStringLiteral("the extension is %1, not %2")
                .arg(extensionWordsText(), quoted(value));
        case Key::Overwrite:
            for (const OverwriteWord& word : OverwriteWords) {
                if (value == word.word) {
                    m_job.overwrite = word.choice;
                    return std::nullopt;
                }
            }
            return QStringLiteral("overwrite is no, yes or if-changed, not %1").arg(quoted(value));
        case Key::Verify:
            if (value != YesWord && value != NoWord)
                return QStringLiteral("verify is yes or no, not %1").arg(quoted(value));
            m_job.verify = value == YesWord;
            return std::nullopt;
        case Key::SourceVolume:
        case Key::BackupVolume: {
            // A format 1 job is refused any volume line, so format 1 readers never meet one.
            if (m_version < JobFormatVersion)
                return QStringLiteral("%1 needs format %2: begin the job with \"%3 %2\"")
                    .arg(keyName(key), NumberText(JobFormatVersion), VersionWord);
            std::variant<JobVolume, QString> volume = readVolume(value);
            if (const QString* problem = std::get_if<QString>(&volume))
                return QStringLiteral("the %1: %2").arg(keyName(key), *problem);
            (key == Key::SourceVolume ? m_job.sourceVolume : m_job.backupVolume) =
                std::get<JobVolume>(std::move(volume));
            return std::nullopt;
        }
        case Key::File:
            if (!isFullPathText(value, true))
                return QStringLiteral("the file %1 is not a full path of a file, as "
                                      "c:\\Work\\a.txt")
                    .arg(quoted(value));
            m_job.files.append(value.toString());
            return std::nullopt;
        }
        // Reached only for a value outside the Key enumerators.
        return std::nullopt;
    }

    bool m_versionRead = false;
    // Stays 1 until readVersion sets it.
    int m_version = PlainJobFormatVersion;
    // The line each key was first given on; 0 while it is not given.
    std::array<int, KeyNames.size()> m_firstLine{};
    // In SavedJob's field order: no files, empty pivots, the first of BackupExtensions, overwrite
    // no, verify off and no volumes, which is what a job omitting those keys gets.
    SavedJob m_job{{},    {}, {}, BackupExtensions.front().toString(), OverwriteChoice::No,
                   false, {}, {}};
};

} // namespace

std::variant<SavedJob, JobError> parseJob(const QByteArray& text) {
    JobReader reader;
    QByteArrayView rest(text);
    // A byte order mark, as some editors write at the start of a UTF-8 text.
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    for (int number = 1; !rest.isEmpty(); ++number) {
        // "a\r\nb" gives "a\r", chopped to "a", then "b". A final LF ends the loop with no empty
        // line after it.
        const qsizetype end = rest.indexOf('\n');
        QByteArrayView bytes = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        std::variant<QString, JobError> line = lineText(bytes, number);
        if (const JobError* error = std::get_if<JobError>(&line))
            return *error;
        if (std::optional<JobError> error = reader.readLine(number, std::get<QString>(line)))
            return *error;
    }
    return reader.finish();
}

QByteArray jobText(const SavedJob& job) {
    QString text;
    const auto appendLine = [&text](QStringView key, QStringView value) {
        text.append(key).append(u": ").append(value).append(u'\n');
    };
    text.append(u"# Tarnwick job: a backup to run again (see tarnwick-job(5))\n");
    // Format 2 only where a volume must be written; otherwise format 1, which older readers take.
    const bool volumes = job.sourceVolume || job.backupVolume;
    text.append(VersionWord)
        .append(u' ')
        .append(NumberText(volumes ? JobFormatVersion : PlainJobFormatVersion))
        .append(u'\n');
    appendLine(keyName(Key::SourcePivot), job.sourcePivot);
    appendLine(keyName(Key::BackupPivot), job.backupPivot);
    // An empty extension is written as NoExtensionWord rather than as an empty value.
    appendLine(keyName(Key::Extension), job.extension.isEmpty() ? NoExtensionWord : job.extension);
    appendLine(keyName(Key::Overwrite), overwriteWord(job.overwrite));
    // "verify: no" is never written; reading defaults to false where the key is absent.
    if (job.verify)
        appendLine(keyName(Key::Verify), YesWord);
    if (job.sourceVolume)
        appendLine(keyName(Key::SourceVolume), volumeText(*job.sourceVolume));
    if (job.backupVolume)
        appendLine(keyName(Key::BackupVolume), volumeText(*job.backupVolume));
    // Files come last, one line each, in the list's order, which parseJob keeps.
    for (const QString& file : job.files)
        appendLine(keyName(Key::File), file);
    return text.toUtf8();
}

} // namespace tarnwick
