#include "files/job_file.h"

#include <QFile>

namespace tarnwick {

JobFileContent readJobFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return UnreadableJobFile{file.errorString()};
    const QByteArray text = file.readAll();
    // Part of a text would read as another job, or as none for a reason it does not have.
    if (file.error() != QFileDevice::NoError)
        return UnreadableJobFile{file.errorString()};
    std::variant<SavedJob, JobError> job = parseJob(text);
    if (JobError* error = std::get_if<JobError>(&job))
        return std::move(*error);
    return std::get<SavedJob>(std::move(job));
}

} // namespace tarnwick
