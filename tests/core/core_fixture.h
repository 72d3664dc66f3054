#pragma once

#include "core/backup_core.h"
#include "core/recording_message_service.h"
#include "files/host_file_services.h"
#include "recording_progress.h"
#include "recording_window.h"
#include "tests/drive_tree.h"

#include <QDir>
#include <QFileInfo>

namespace tarnwick {

// A backup core over a temporary drive table: c:, d: and e: are empty folders of a
// temporary directory and n: names a folder that does not exist (a drive that is not
// ready). The core starts reset, with no steps recorded.
class CoreFixture {
public:
    CoreFixture()
        : files(drives.table())
        , core(files, messages, window) {
        core.ResetState();
        window.steps.clear();
    }

    // The host path of a path below a drive, written with slashes: host('c', "Work/a.txt").
    QString host(char drive, const QString& below = QString()) const {
        return drives.path(relative(drive, below));
    }

    // Writes a file below a drive, making its folders.
    void writeFile(char drive, const QString& below, const QByteArray& content = "data") {
        drives.writeFile(relative(drive, below), content);
    }

    QByteArray readFile(char drive, const QString& below) const {
        return drives.readFile(relative(drive, below));
    }

    bool exists(char drive, const QString& below) const {
        return QFileInfo::exists(host(drive, below));
    }

    // Every file and folder below the temporary directory, relative to it, sorted.
    QStringList tree() const {
        QStringList entries;
        collect(drives.path(), QString(), entries);
        entries.sort();
        return entries;
    }

    DriveTree drives{{{'c', "c"}, {'d', "d"}, {'e', "e"}, {'n', "not-ready", false}}};
    HostFileServices files;
    RecordingMessageService messages;
    RecordingWindow window;
    RecordingProgress progress{&window.steps};
    BackupCore core;

private:
    // "c/Work/a.txt" for host('c', "Work/a.txt").
    static QString relative(char drive, const QString& below) {
        const QString folder(QChar::fromLatin1(drive));
        return below.isEmpty() ? folder : folder + u'/' + below;
    }

    static void collect(const QString& folder, const QString& prefix, QStringList& entries) {
        const QFileInfoList infos =
            QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo& info : infos) {
            const QString name = prefix + info.fileName();
            entries.append(info.isDir() ? name + u'/' : name);
            if (info.isDir() && !info.isSymLink())
                collect(info.filePath(), name + u'/', entries);
        }
    }
};

} // namespace tarnwick
