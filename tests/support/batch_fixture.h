#pragma once

// tarnwick-batch run as a child process over drives c: and d: of a temporary directory.
// The test target defines TARNWICK_BATCH_PROGRAM, the program's path.

#include "tests/support/drive_tree.h"
#include "tests/support/host_bytes.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTest>

#include <functional>

#include <sys/stat.h>

namespace tarnwick {

struct BatchResult {
    bool finished = false;
    bool crashed = false;
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// Drives c: and d: over folders c and d of a temporary directory, and the program run
// with the pivots c:\Work and d:\Bak for files of c:\Work (names given with slashes or
// backslashes), overwriting as set.
class BatchFixture : public DriveTree {
public:
    BatchFixture()
        : DriveTree({{'c', "c"}, {'d', "d"}}) {
        QDir(path()).mkpath(QStringLiteral("c/Work"));
    }

    // Starts the program; modify runs in the child before the program starts.
    void start(QProcess& process, const QStringList& names,
               const std::function<void()>& modify = {}) const {
        QStringList arguments{"--source-pivot", "c:\\Work", "--backup-pivot", "d:\\Bak"};
        if (overwrite)
            arguments.append(QStringLiteral("--overwrite"));
        for (const QString& name : names)
            arguments.append("c:\\Work\\" + QString(name).replace(u'/', u'\\'));
        startWith(process, arguments, modify);
    }

    // Starts the program with the arguments given.
    void startWith(QProcess& process, const QStringList& arguments,
                   const std::function<void()>& modify = {}) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARNWICK_DRIVES"), drivesVariable());
        for (const auto& [name, value] : settings.asKeyValueRange())
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(path());
        if (modify)
            process.setChildProcessModifier(modify);
        process.start(program, arguments);
    }

    BatchResult run(const QStringList& names, const std::function<void()>& modify = {}) const {
        QProcess process;
        start(process, names, modify);
        return finished(process);
    }

    BatchResult runWith(const QStringList& arguments) const {
        QProcess process;
        startWith(process, arguments);
        return finished(process);
    }

    static BatchResult finished(QProcess& process) {
        BatchResult result;
        result.finished = process.waitForStarted() && process.waitForFinished(300000);
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        result.exitCode = process.exitCode();
        result.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n');
        result.err = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
        return result;
    }

    // Runs a copy of the program that lies in the temporary folder, so that a child that
    // gives up its rights can still start it when the build folder lies in a folder that
    // only its owner may enter.
    void useProgramCopy() {
        const QString copy = path("bin/tarnwick-batch");
        QVERIFY(QDir().mkpath(path("bin")));
        QVERIFY(QFile::copy(program, copy));
        QCOMPARE(::chmod(host(copy).constData(), 0755), 0);
        QCOMPARE(::chmod(host(path("bin")).constData(), 0755), 0);
        program = copy;
    }

    bool overwrite = true;
    // More of the program's environment (TARNWICK_COPIES_IN_FLIGHT).
    QMap<QString, QString> settings;
    QString program = QStringLiteral(TARNWICK_BATCH_PROGRAM);
};

} // namespace tarnwick
