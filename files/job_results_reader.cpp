/*
 * Runs result reads off the calling thread. start puts each work function on a new QThread
 * parented to the reader and stores its list in a shared pointer. When the thread finishes, it
 * hands the list to done on the reader's thread. The destructor waits for any threads still
 * running.
 */
#include "files/job_results_reader.h"

#include "files/job_result_file.h"

#include <QDir>
#include <QThread>

#include <memory>

namespace tarnwick {

namespace {

// On the reader's thread.
QList<KeptResult> resultsOf(const QStringList& names) {
    QList<KeptResult> results;
    for (const QString& name : names)
        results.append({name, keptJobResult(jobResultPath(name))});
    return results;
}

} // namespace

JobResultsReader::JobResultsReader(QObject* parent)
    : QObject(parent) {}

JobResultsReader::~JobResultsReader() {
    for (QThread* thread : findChildren<QThread*>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

void JobResultsReader::start(std::function<QList<KeptResult>()> work, Done done) {
    // Shared by the thread's lambda and the finished handler, so the list lives until whichever of
    // them ends last.
    auto results = std::make_shared<QList<KeptResult>>();
    QThread* thread = QThread::create([work = std::move(work), results] { *results = work(); });
    // A child, so that the destructor finds it to wait for.
    thread->setParent(this);
    connect(thread, &QThread::finished, this, [thread, results, done = std::move(done)] {
        // deleteLater rather than delete, since the thread object is still emitting finished here.
        thread->deleteLater();
        done(*results);
    });
    thread->start();
}

void JobResultsReader::read(const QStringList& jobNames, Done done) {
    start([jobNames] { return resultsOf(jobNames); }, std::move(done));
}

void JobResultsReader::readFolder(const QString& jobFolder, Done done) {
    start(
        [jobFolder] {
            QStringList names;
            const QStringList files =
                QDir(jobFolder).entryList({QStringLiteral("*.job")}, QDir::Files, QDir::Name);
            for (const QString& file : files)
                names.append(jobNameOf(file));
            return resultsOf(names);
        },
        std::move(done));
}

} // namespace tarnwick
