#include "batch/batch_command.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile standardInput;
    if (!standardInput.open(stdin, QIODevice::ReadOnly))
        return tarnwick::UsageError;
    return tarnwick::runBatchCommand(app.arguments().mid(1), out, err, standardInput);
}
