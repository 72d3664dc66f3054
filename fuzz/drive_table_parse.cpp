// TARNWICK_DRIVES as the drive table reads it: a value either gives a table of distinct
// letters a to z, each with an absolute, clean folder, that reads back the same when
// written out again, or it is refused with a reason.

#include "files/drives/drive_table.h"
#include "fuzz_support.h"

#include <QDir>

#include <cstdint>

using namespace tarnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = fuzzText(data, size);
    QString error;
    const std::optional<DriveTable> table = DriveTable::parse(text, &error);
    if (!table) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    FUZZ_CHECK(!table->drives().isEmpty());
    QStringList written;
    QChar previous;
    for (const Drive& drive : table->drives()) {
        FUZZ_CHECK(drive.letter >= u'a' && drive.letter <= u'z');
        FUZZ_CHECK(previous.isNull() || previous < drive.letter);
        previous = drive.letter;
        FUZZ_CHECK(drive.hostFolder.startsWith(u'/'));
        FUZZ_CHECK(!drive.hostFolder.contains(QChar::Null));
        FUZZ_CHECK(QDir::cleanPath(drive.hostFolder) == drive.hostFolder);
        FUZZ_CHECK(!drive.hostFolder.split(u'/').contains(QStringLiteral("..")));
        FUZZ_CHECK(table->hostFolder(drive.letter.toUpper()) == drive.hostFolder);
        written.append(drive.letter + u'=' + drive.hostFolder);
    }
    const std::optional<DriveTable> again = DriveTable::parse(written.join(u';'), &error);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->drives().size() == table->drives().size());
    for (qsizetype i = 0; i < again->drives().size(); ++i) {
        FUZZ_CHECK(again->drives().at(i).letter == table->drives().at(i).letter);
        FUZZ_CHECK(again->drives().at(i).hostFolder == table->drives().at(i).hostFolder);
    }
    return 0;
}
