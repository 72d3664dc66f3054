// The drive table in both directions. A host path becomes the path text of the drive whose
// folder holds it most closely, and that text names it again. A path text, with any
// current drive and folder, resolves to a host path inside its drive's folder: no "..",
// however many, leads out of it. Each line of the input is a path text, "cd PATH"
// (ChangeFolder) or "drive TEXT" (ChangeDrive); the same line is also taken as a host path.

#include "files/host_file_services.h"
#include "fuzz_drives.h"

#include <QFile>

#include <cstdint>

#include <sys/stat.h>

using namespace tarnwick;

namespace {

void checkHostPath(const DriveTable& table, const QString& hostPath) {
    const std::optional<QString> text = table.pathTextForHostPath(hostPath);
    if (!text)
        return;
    const QString clean = lexicalHostPath(hostPath);
    checkPathText(table, *text, clean);
    const QString chosen = *table.hostFolder(text->at(0));
    for (const Drive& drive : table.drives())
        FUZZ_CHECK(!liesIn(clean, drive.hostFolder) || drive.hostFolder.size() <= chosen.size());
}

QChar driveOf(const HostFileServices& files, const QString& text) {
    const bool named = text.size() >= 2 && text.at(1) == u':' && text.at(0).isLetter() &&
                       text.at(0).unicode() < 128;
    return named ? text.at(0).toLower() : files.currentDrive();
}

void checkResolution(const DriveTable& table, HostFileServices& files, const QString& line) {
    if (line.startsWith(QStringLiteral("cd "))) {
        if (files.ChangeFolder(line.mid(3))) {
            const QChar drive = driveOf(files, line.mid(3));
            FUZZ_CHECK(files.currentFolder(drive).startsWith(drive + QStringLiteral(":\\")));
        }
        return;
    }
    if (line.startsWith(QStringLiteral("drive "))) {
        files.ChangeDrive(line.mid(6));
        return;
    }
    const std::optional<QByteArray> host = files.HostPath(line);
    if (!host)
        return;
    FUZZ_CHECK(!host->contains('\0'));
    const QList<QByteArray> parts = host->split('/');
    FUZZ_CHECK(!parts.contains("..") && !parts.contains("."));
    const std::optional<QString> folder = table.hostFolder(driveOf(files, line));
    FUZZ_CHECK(folder.has_value());
    const QString hostText = QFile::decodeName(*host);
    FUZZ_CHECK(liesIn(hostText, *folder));
    // The path text of an entry that the line named names it again. (A missing one may
    // lie in the folder of a drive that is not ready.)
    struct stat entry;
    if (::lstat(host->constData(), &entry) != 0)
        return;
    if (const std::optional<QString> again = table.pathTextForHostPath(hostText)) {
        const std::optional<QByteArray> twice = files.HostPath(*again);
        FUZZ_CHECK(twice.has_value());
        FUZZ_CHECK(*twice == *host);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const DriveTable table = fuzzDriveTable();
    HostFileServices files(table);
    const QStringList lines = fuzzText(data, size).split(u'\n');
    for (const QString& line : lines.mid(0, 32)) {
        checkHostPath(table, line);
        checkResolution(table, files, line);
    }
    return 0;
}
