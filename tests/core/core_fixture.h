#pragma once

#include "core/backup_core.h"
#include "platform/drive_table.h"
#include "platform/host_file_services.h"
#include "platform/recording_message_service.h"
#include "recording_window.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace tarnwick {

// A backup core over a temporary drive table: c:, d: and e: are empty folders of a
// temporary directory and n: names a folder that does not exist (a drive that is not
// ready). The core starts reset, with no steps recorded.
class CoreFixture {
public:
    CoreFixture()
        : files(makeTable(temp.path()))
        , core(files, messages, window) {
        core.ResetState();
        window.steps.clear();
    }

    // The host path of a path below a drive, written with slashes: host('c', "Work/a.txt").
    QString host(char drive, const QString& below = QString()) const {
        const QString folder = temp.path() + u'/' + QChar::fromLatin1(drive);
        return below.isEmpty() ? folder : folder + u'/' + below;
    }

    // Writes a file below a drive, making its folders.
    void writeFile(char drive, const QString& below, const QByteArray& content = "data") {
        const QString path = host(drive, below);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    QByteArray readFile(char drive, const QString& below) const {
        QFile file(host(drive, below));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    bool exists(char drive, const QString& below) const {
        return QFileInfo::exists(host(drive, below));
    }

    // Every file and folder below the temporary directory, relative to it, sorted.
    QStringList tree() const {
        QStringList entries;
        collect(temp.path(), QString(), entries);
        entries.sort();
        return entries;
    }

    QTemporaryDir temp;
    HostFileServices files;
    RecordingMessageService messages;
    RecordingWindow window;
    BackupCore core;

private:
    static DriveTable makeTable(const QString& root) {
        QList<Drive> drives;
        for (char letter : {'c', 'd', 'e'}) {
            const QString folder = root + u'/' + QChar::fromLatin1(letter);
            QDir().mkpath(folder);
            drives.append({QChar::fromLatin1(letter), folder});
        }
        drives.append({u'n', root + QStringLiteral("/not-ready")});
        return DriveTable(drives);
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
