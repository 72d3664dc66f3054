#pragma once

#include "core/job_reminder.h"
#include "files/job_results_reader.h"
#include "user_manager.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace tarnwick {

// Gathers what the reminder at start (core/job_reminder.h) is fed: the saved jobs of the job
// folder that have a kept result, each with the period of its timer that the user's manager
// has enabled. Asynchronous throughout: the folder and the results are read on a thread of
// the reader's, the timers' states asked of the manager; the answer comes later on this
// object's thread (the window thread). Answers that come after this object is gone are
// dropped.
class WatchedJobs : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const QList<WatchedJob>&)>;

    explicit WatchedJobs(UserManager& manager, QObject* parent = nullptr);

    // The jobs saved in jobFolder (NAME.job) with a kept result, sorted by name, each with the
    // period of its enabled timer (none where neither timer is enabled; weekly where both
    // are, as the Schedule window shows it). None at all where the manager is not there.
    void read(const QString& jobFolder, Done done);

private:
    void askTimers(const QList<KeptResult>& kept, Done done);

    UserManager& m_manager;
    JobResultsReader m_results;
};

} // namespace tarnwick
