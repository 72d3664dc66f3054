#include "batch/batch_command.h"
#include "files/copy/file_size_signal.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // A copy past the shell's file size limit fails alone instead of ending the program.
    tarnwick::ignoreFileSizeSignal();
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile standardInput;
    if (!standardInput.open(stdin, QIODevice::ReadOnly))
        return tarnwick::UsageError;
    return tarnwick::runBatchCommand(app.arguments().mid(1), out, err, standardInput);
}
