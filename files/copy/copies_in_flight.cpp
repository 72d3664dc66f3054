#include "files/copy/copies_in_flight.h"

#include "core/run_progress.h"
#include "files/drives/host_names.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace tarnwick {

namespace {

// A lane takes up a folder's copies one after another: a folder takes one name at a time
// (a copy's file is made and renamed under the folder's lock), so lanes in other folders
// go on meanwhile. Enough wait that the lanes together reach well into the next folders of
// the list; a waiting copy holds no descriptor.
constexpr std::size_t MostWaitingALane = 32;
constexpr std::chrono::milliseconds WaitSlice{100};

HostCopyResult stoppedCopy() {
    return {CopyOutcome::Stopped, ECANCELED};
}

} // namespace

FlightRule FlightRule::fromEnvironment() {
    bool valid = false;
    const int lanes = qEnvironmentVariableIntValue("TARNWICK_COPIES_IN_FLIGHT", &valid);
    if (!valid || lanes < 1 || lanes > 64)
        return {};
    return {lanes, lanes > 1};
}

CopiesInFlight::CopiesInFlight(int lanes, CopyGroup::Limits laneLimits, bool readBack,
                               RunProgress& progress)
    : m_laneLimits(laneLimits)
    , m_readBack(readBack)
    , m_progress(progress) {
    m_lanes.reserve(std::size_t(std::max(lanes, 1)));
    for (int i = 0; i < std::max(lanes, 1); ++i)
        m_lanes.push_back(std::make_unique<Lane>());
    for (const std::unique_ptr<Lane>& lane : m_lanes)
        lane->thread = std::thread([this, &own = *lane] { runLane(own); });
}

CopiesInFlight::~CopiesInFlight() {
    // Without finish(): nothing more is begun, and the lanes discard what is not named.
    {
        const std::lock_guard lock(m_mutex);
        m_discard.store(true);
        m_stop.store(true);
        m_closing = true;
        m_work.notify_all();
    }
    for (const std::unique_ptr<Lane>& lane : m_lanes) {
        if (lane->thread.joinable())
            lane->thread.join();
    }
}

template <class Done> void CopiesInFlight::waitFor(std::unique_lock<std::mutex>& lock, Done done) {
    while (!m_changed.wait_for(lock, WaitSlice, done)) {
        lock.unlock();
        m_progress.stillWaiting();
        if (m_progress.stopRequested())
            m_stop.store(true);
        lock.lock();
    }
}

CopiesInFlight::Lane& CopiesInFlight::laneFor(const QByteArray& target) {
    if (const auto flying = m_targets.constFind(target); flying != m_targets.cend())
        return *flying->first;
    if (Lane* const folderLane = m_folderLanes.value(parentFolder(target));
        folderLane && folderLane->waiting.size() < MostWaitingALane)
        return *folderLane;
    const auto work = [](const std::unique_ptr<Lane>& lane) {
        return lane->waiting.size() + (lane->busy ? 1 : 0);
    };
    return **std::min_element(m_lanes.cbegin(), m_lanes.cend(),
                              [&](const auto& a, const auto& b) { return work(a) < work(b); });
}

void CopiesInFlight::add(Copy copy) {
    std::unique_lock lock(m_mutex);
    Lane* lane = nullptr;
    waitFor(lock, [&] {
        lane = &laneFor(copy.target);
        return lane->waiting.size() < MostWaitingALane;
    });
    std::pair<Lane*, int>& flying = m_targets[copy.target];
    flying = {lane, flying.second + 1};
    m_folderLanes.insert(parentFolder(copy.target), lane);
    lane->waiting.push_back({m_added++, std::move(copy)});
    m_work.notify_all();
}

void CopiesInFlight::runLane(Lane& lane) {
    CopyGroup group(m_laneLimits, CopyPace(m_stop), m_readBack);
    // The copies the group holds, in the order it was given them: its outcomes come so.
    std::vector<std::pair<qsizetype, QByteArray>> inGroup;
    const auto settleGroup = [&](const QList<HostCopyResult>& results) {
        const auto end = inGroup.begin() + std::min<qsizetype>(results.size(), inGroup.size());
        settled({inGroup.begin(), end}, results);
        inGroup.erase(inGroup.begin(), end);
    };

    std::unique_lock lock(m_mutex);
    for (;;) {
        std::optional<Waiting> taken;
        m_work.wait(lock, [&] { return (taken = nextFor(lane)) || m_closing; });
        if (!taken)
            break;
        Waiting next = std::move(*taken);
        lane.busy = true;
        m_changed.notify_all();
        // What waits behind this copy may be taken up by a lane with nothing to do.
        if (!lane.waiting.empty())
            m_work.notify_all();
        lock.unlock();

        HostCopyResult result = stoppedCopy();
        if (!m_stop.load()) {
            group.swept().noteMade(parentFolder(next.copy.target));
            result = stageHostCopy(group, next.copy.source, next.copy.target, CopyMethod::Best,
                                   next.copy.name);
        }
        QList<HostCopyResult> committed;
        if (result.pending) {
            inGroup.emplace_back(next.order, std::move(next.copy.target));
            if (group.isFull())
                committed = group.commit();
        }
        lock.lock();
        lane.busy = false;
        if (!result.pending)
            settled({{next.order, next.copy.target}}, {result});
        settleGroup(committed);
    }
    lock.unlock();
    // Without finish(), the group's destructor discards what it still holds.
    const QList<HostCopyResult> rest = m_discard.load() ? QList<HostCopyResult>{} : group.finish();
    lock.lock();
    settleGroup(rest);
    lane.ended = true;
    m_changed.notify_all();
}

std::optional<CopiesInFlight::Waiting> CopiesInFlight::nextFor(Lane& lane) {
    if (!lane.waiting.empty()) {
        Waiting next = std::move(lane.waiting.front());
        lane.waiting.pop_front();
        return next;
    }
    Lane* busiest = nullptr;
    for (const std::unique_ptr<Lane>& other : m_lanes) {
        if (other->busy && !other->waiting.empty() &&
            (!busiest || other->waiting.size() > busiest->waiting.size()))
            busiest = other.get();
    }
    if (!busiest)
        return std::nullopt;
    // A copy whose target has another copy in flight stays behind it.
    for (auto waiting = busiest->waiting.end(); waiting != busiest->waiting.begin();) {
        --waiting;
        std::pair<Lane*, int>& flying = m_targets[waiting->copy.target];
        if (flying.second != 1)
            continue;
        flying.first = &lane;
        Waiting next = std::move(*waiting);
        busiest->waiting.erase(waiting);
        return next;
    }
    return std::nullopt;
}

void CopiesInFlight::settled(const std::vector<std::pair<qsizetype, QByteArray>>& orders,
                             const QList<HostCopyResult>& results) {
    for (std::size_t i = 0; i < orders.size() && qsizetype(i) < results.size(); ++i) {
        const auto& [order, target] = orders[i];
        m_results.insert(order, results[qsizetype(i)]);
        if (const auto flying = m_targets.find(target); flying != m_targets.end()) {
            if (--flying->second == 0)
                m_targets.erase(flying);
            else if (flying->second == 1)
                m_work.notify_all(); // its next copy may now be taken up by another lane
        }
    }
    if (!orders.empty())
        m_changed.notify_all();
}

QList<HostCopyResult> CopiesInFlight::takeSettled() {
    const std::lock_guard lock(m_mutex);
    QList<HostCopyResult> told;
    for (auto found = m_results.find(m_told); found != m_results.end();
         found = m_results.find(m_told)) {
        told.append(*found);
        m_results.erase(found);
        ++m_told;
    }
    return told;
}

QList<HostCopyResult> CopiesInFlight::finish() {
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_work.notify_all();
    waitFor(lock, [&] {
        return std::all_of(m_lanes.cbegin(), m_lanes.cend(),
                           [](const auto& lane) { return lane->ended; });
    });
    lock.unlock();
    for (const std::unique_ptr<Lane>& lane : m_lanes)
        lane->thread.join();
    lock.lock();
    QList<HostCopyResult> told;
    // Every copy came to a result; one that did not would be no copy.
    for (; m_told < m_added; ++m_told)
        told.append(m_results.contains(m_told) ? m_results.take(m_told)
                                               : HostCopyResult{CopyOutcome::SystemError, EIO});
    return told;
}

} // namespace tarnwick
