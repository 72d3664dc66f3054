#pragma once

#include <QStringList>

class QIODevice;
class QTextStream;

namespace tarnwick {

enum BatchExitStatus { AllCopied = 0, SomeNotCopied = 1, UsageError = 2 };

// Runs tarnwick-batch with its arguments (without the program name): the log lines of the
// run go to out; messages, files that were not found and the files not copied go to err.
// Standard input is read only for "--list -".
int runBatchCommand(const QStringList& arguments, QTextStream& out, QTextStream& err,
                    QIODevice& standardInput);

} // namespace tarnwick
