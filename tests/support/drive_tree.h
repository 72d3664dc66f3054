#pragma once

#include "files/drives/drive_table.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include <ftw.h>

namespace tarnwick {

// One drive of a DriveTree: its letter and its folder, relative to the tree. A folder that
// is not made stands for a drive that is not ready.
struct TreeDrive {
    char letter;
    QString folder;
    bool made = true;
};

// Drives over the folders of a temporary directory: the drive table for the program's
// classes, and the same table as the text of TARNWICK_DRIVES for a child process.
//
// A test names a host file one way only: relative to the temporary directory, with
// slashes, from the drive's folder on ("c/Work/a.txt"), the text that tree snapshots key
// their entries by too. path(), writeFile(), readFile(), exists() and makeFolder() take
// it, and so do the fixtures built on this class; the program's path texts
// ("c:\Work\a.txt") are only what a test hands to the program.
class DriveTree {
public:
    using Drives = QList<TreeDrive>;

    explicit DriveTree(const Drives& drives) {
        QList<Drive> table;
        QStringList variable;
        for (const TreeDrive& drive : drives) {
            if (drive.made && !QDir().mkpath(path(drive.folder)))
                m_allMade = false;
            table.append({QChar::fromLatin1(drive.letter), path(drive.folder)});
            variable.append(
                QStringLiteral("%1=%2").arg(QChar::fromLatin1(drive.letter), path(drive.folder)));
        }
        m_table = DriveTable(table);
        m_variable = variable.join(u';');
    }

    // A name that is not UTF-8 (the tests of odd names make them) is beyond QDir's removal:
    // the tree goes by its bytes, before the temporary directory looks for it. As much as
    // can go: a drive still mounted in the tree is neither entered nor stops the rest.
    ~DriveTree() {
        if (!m_temp.isValid())
            return;
        const auto removeEntry = [](const char* entry, const struct stat*, int, FTW*) {
            std::remove(entry);
            return 0;
        };
        ::nftw(QFile::encodeName(m_temp.path()).constData(), removeEntry, 16,
               FTW_DEPTH | FTW_PHYS | FTW_MOUNT);
    }
    DriveTree(const DriveTree&) = delete;
    DriveTree& operator=(const DriveTree&) = delete;

    // Whether the temporary directory and every drive folder to be made are there.
    bool isValid() const { return m_temp.isValid() && m_allMade; }

    QString path(const QString& relative = QString()) const {
        return relative.isEmpty() ? m_temp.path() : m_temp.path() + u'/' + relative;
    }

    const DriveTable& table() const { return m_table; }
    // "c=/tmp/x/c;d=/tmp/x/d"
    const QString& drivesVariable() const { return m_variable; }

    // Writes a file, making its folders.
    void writeFile(const QString& relative, const QByteArray& content = "data") const {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), content.size());
    }

    // The bytes of a file, or "<missing>".
    QByteArray readFile(const QString& relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Makes a folder and the folders above it.
    void makeFolder(const QString& relative) const { QVERIFY(QDir().mkpath(path(relative))); }

    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }

private:
    QTemporaryDir m_temp;
    bool m_allMade = true;
    DriveTable m_table;
    QString m_variable;
};

} // namespace tarnwick
