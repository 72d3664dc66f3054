#pragma once

#include "files/copy/copy_group.h"
#include "files/copy/host_copy_result.h"
#include "files/copy/write_copy.h"

#include <QByteArray>
#include <QHash>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarnwick {

class RunProgress;

// How many copies a run puts in flight at once, and when. By default, lanes copies once the
// run finds its copies wait on their drives' answers (AnswerPace); always puts them in
// flight from the first copy; one lane keeps every copy on the run's own thread.
// TARNWICK_COPIES_IN_FLIGHT sets it: 1 never, 2 to 64 that many from the first copy.
struct FlightRule {
    static constexpr int DefaultLanes = 8;
    int lanes = DefaultLanes;
    bool always = false;

    static FlightRule fromEnvironment();
    bool flies() const { return lanes > 1; }
};

// A run's copies written several at once, for drives on which each call waits for a round
// trip (a network volume, a FUSE drive): one copy after another, a copy costs some ten
// round trips, while such a drive serves many requests at once.
//
// Each copy goes to one of a few lanes, a thread with a copy group of its own (CopyGroup):
// it writes the copy under no name or a temporary one, syncs it and only then names it,
// exactly as the run's own thread does on a local disk, so every promise of a copy holds
// for each copy in flight: its old backup stays whole until the new one is durable, a
// Verify Copies run reads it back before it is named, and whatever is cut short leaves no
// broken backup. Copies of one target go to one lane while one of them is in flight, so
// that they are named in the order they were given; the copies into one folder go to one
// lane while it has room, since a folder takes one new name at a time, and a lane with
// nothing to do takes up the last copy waiting in a busy one (behind a big file, say).
//
// What became of the copies is told in the order they were added, whatever order they
// finish in. The lanes never call the run's follower: the run's thread does, while it waits
// for room (add) or for the lanes' end (finish), and a stop it hears there drops the copies
// not begun (Stopped) and cuts short a big copy between its pieces.
//
// Every call is made on the run's thread. A folder is swept of leftovers by the caller
// before its first copy here: the lanes take it as swept.
class CopiesInFlight {
public:
    struct Copy {
        QByteArray source;
        QByteArray target;
        TargetName name = TargetName::Unknown;
    };

    // lanes copies at once, each lane's group holding at most laneLimits before it syncs;
    // readBack as for CopyGroup. progress is the run's follower, called on the run's thread.
    CopiesInFlight(int lanes, CopyGroup::Limits laneLimits, bool readBack, RunProgress& progress);
    // Without finish(): the copies not named yet are discarded, their old backups whole.
    ~CopiesInFlight();
    CopiesInFlight(const CopiesInFlight&) = delete;
    CopiesInFlight& operator=(const CopiesInFlight&) = delete;

    // Hands a copy to a lane; waits while every lane has work waiting.
    void add(Copy copy);
    // What became of the copies settled since last asked, in the order they were added,
    // up to the first one still in flight.
    QList<HostCopyResult> takeSettled();
    // Waits until every copy added is on its drive or failed: what became of all not told.
    QList<HostCopyResult> finish();

private:
    struct Waiting {
        qsizetype order;
        Copy copy;
    };
    struct Lane {
        std::deque<Waiting> waiting;
        bool busy = false; // with a copy taken up
        bool ended = false;
        std::thread thread;
    };

    void runLane(Lane& lane);
    // The copy a lane takes up next: its own first, else the last one waiting in the
    // busiest other lane whose target has no other copy in flight; under the lock.
    std::optional<Waiting> nextFor(Lane& lane);
    // A lane's copies have come to results, in the orders given; under the lock.
    void settled(const std::vector<std::pair<qsizetype, QByteArray>>& orders,
                 const QList<HostCopyResult>& results);
    // The lane to take a copy of this target: the one it is in flight in; else the one that
    // took the last copy into its folder, while that has room; else the one with the least
    // work.
    Lane& laneFor(const QByteArray& target);
    // Waits on m_changed until done() under the lock, calling the follower meanwhile.
    template <class Done> void waitFor(std::unique_lock<std::mutex>& lock, Done done);

    const CopyGroup::Limits m_laneLimits;
    const bool m_readBack;
    RunProgress& m_progress;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_discard{false};

    std::mutex m_mutex;                // guards everything below
    std::condition_variable m_changed; // a copy was taken up or settled, a lane ended
    std::condition_variable m_work;    // a copy was added, or the lanes are to close
    bool m_closing = false;
    QHash<qsizetype, HostCopyResult> m_results; // settled, not yet told
    // The targets in flight: their lane, and how many copies of each.
    QHash<QByteArray, std::pair<Lane*, int>> m_targets;
    QHash<QByteArray, Lane*> m_folderLanes; // the lane that took the last copy into a folder
    qsizetype m_added = 0;
    qsizetype m_told = 0;
    std::vector<std::unique_ptr<Lane>> m_lanes; // last: their threads start once all is made
};

} // namespace tarnwick
