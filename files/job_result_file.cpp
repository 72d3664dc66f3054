/*
 * Maps job names to result files under the user's state folder, and turns those files into
 * JobResult values and back. readJobResultFile gives each way a read can end its own variant case.
 * keptJobResult folds every case but a parsed result into none. writeJobResultFile makes the
 * folder first, then hands the text to writeFileWhole.
 */
#include "files/job_result_file.h"

#include "files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tarnwick {

QString jobResultFolder() {
    // As the XDG base directories have it: only an absolute $XDG_STATE_HOME counts.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // An empty or relative value falls back, so "state" with no leading slash gives
    // ~/.local/state.
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/tarnwick");
}

QString jobNameOf(const QString& nameOrJobFile) {
    QString name =
        nameOrJobFile.contains(u'/') ? QFileInfo(nameOrJobFile).fileName() : nameOrJobFile;
    // The size test keeps a bare ".job" as its own name rather than an empty one, while "Work.job"
    // gives "Work".
    if (name.endsWith(QStringLiteral(".job")) && name.size() > 4)
        name.chop(4);
    return name;
}

QString jobResultPath(const QString& jobName) {
    return jobResultFolder() + u'/' + jobName + QStringLiteral(".result");
}

JobResultFileContent readJobResultFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A dangling symlink fails to open and does not exist either, so it counts as unreadable
        // rather than as no result.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return NoJobResult{};
        return UnreadableJobResult{file.errorString()};
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return UnreadableJobResult{file.errorString()};
    std::variant<JobResult, JobResultError> result = parseJobResult(text);
    if (auto* error = std::get_if<JobResultError>(&result))
        return std::move(*error);
    return std::get<JobResult>(std::move(result));
}

std::optional<JobResult> keptJobResult(const QString& path) {
    JobResultFileContent content = readJobResultFile(path);
    if (auto* result = std::get_if<JobResult>(&content))
        return std::move(*result);
    return std::nullopt;
}

QString writeJobResultFile(const QString& path, const JobResult& result) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
    return writeFileWhole(path, jobResultText(result));
}

} // namespace tarnwick
