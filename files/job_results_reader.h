#pragma once

#include "core/job_result.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarnwick {

// A job's name and its kept result: none where none is kept or it does not read.
struct KeptResult {
    QString jobName;
    std::optional<JobResult> result;

    friend bool operator==(const KeptResult&, const KeptResult&) = default;
};

// Reads the jobs' kept results (files/job_result_file.h) for a window, which never waits for
// a disk: each read goes on a thread of its own and returns at once; its answer comes to
// `done` later, on this object's thread (the window thread), never from within the call.
// Answers that come after this object is gone are dropped. Reads may overlap.
class JobResultsReader : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<KeptResult>&)>;

    explicit JobResultsReader(QObject* parent = nullptr);
    // Waits for the reads under way: a few small local files.
    ~JobResultsReader() override;

    // The kept results of the jobs named, in that order.
    void read(const QStringList& jobNames, Done done);
    // The jobs saved in a folder (its NAME.job files, by name, sorted) and their kept
    // results; none where the folder is not there.
    void readFolder(const QString& jobFolder, Done done);

private:
    void start(std::function<QList<KeptResult>()> work, Done done);
};

} // namespace tarnwick
