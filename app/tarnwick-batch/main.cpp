#include "batch/batch_command.h"
#include "core/shown_name.h"
#include "files/copy/file_size_signal.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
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
    // Taken from the bytes given: one that is not UTF-8 is kept, to be shown as it was given.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(tarnwick::TextOfBytes(argv[i]));
    return tarnwick::runBatchCommand(arguments, out, err, standardInput);
}
