#include "files/host_copy_session.h"

#include "files/backup_matches.h"
#include "files/case_rule.h"
#include "files/copy/copy_failure.h"
#include "files/copy/leftover_copies.h"
#include "files/drives/host_names.h"
#include "files/drives/host_paths.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarnwick {

namespace {

// A copy that is read back holds its source open too, so a group holds half as many.
CopyGroup::Limits limitsFor(bool readBack) {
    CopyGroup::Limits limits = CopyGroup::defaultLimits();
    if (readBack)
        limits.files = std::max<qsizetype>(limits.files / 2, 1);
    return limits;
}

QList<CopyResult> resultsOf(const QList<HostCopyResult>& settled) {
    QList<CopyResult> results;
    results.reserve(settled.size());
    for (const HostCopyResult& copy : settled)
        results.append(copyResultOf(copy));
    return results;
}

} // namespace

HostCopySession::HostCopySession(PathResolution& paths, RunProgress& progress, bool readBack,
                                 const RunSources& sources, HostCopySession*& current,
                                 FlightRule flight)
    : m_paths(paths)
    , m_progress(progress)
    , m_sources(sources)
    , m_current(current)
    , m_copies(limitsFor(readBack), CopyPace(progress), readBack)
    , m_flightRule(flight) {
    m_current = this;
}

HostCopySession::~HostCopySession() {
    m_current = nullptr;
}

CopyResult HostCopySession::Copy(const CopyRequest& request) {
    switch (request.known) {
    case KnownTarget::FreeName:
        return copyToFreeName(request.source, request.target);
    case KnownTarget::Found:
        return copyOverFound(request.source, request.target);
    case KnownTarget::OwnName:
        return copyToOwnName(request.source, request.target);
    case KnownTarget::Nothing:
        break;
    }
    return copyAnew(request.source, request.target);
}

CopyResult HostCopySession::copyAnew(const QString& source, const QString& target) {
    const std::optional<PathResolution::Resolved> from = m_paths.resolve(source);
    std::optional<PathResolution::Resolved> to = m_paths.resolve(target);
    if (!from || !to)
        return {CopyCause::Unreachable};
    if (to->isDriveFolder())
        return {CopyCause::BackupNotFile};
    const QByteArray folder = parentFolder(to->host);
    if (to->exists && to->spelledLast.isNull())
        m_paths.spellAsOnDisk(*to, folder);
    return copyIntoFolder(from->host, folder, to->host, to->lastName(), to->folderStamp);
}

CopyResult HostCopySession::copyIntoFolder(const QByteArray& source, const QByteArray& folder,
                                           const QByteArray& target, const QString& name,
                                           const std::optional<FolderNameIndex::Stamp>& looked) {
    FolderNameIndex& names = m_paths.names();
    // Only an indexed folder needs to be stamped, and looking up a new target has just done so.
    const bool indexed = names.isIndexed(folder);
    const std::optional<FolderNameIndex::Stamp> before = !indexed ? std::nullopt
                                                         : looked
                                                             ? looked
                                                             : FolderNameIndex::stampOf(folder);
    const CopyResult copied = stage(source, target, TargetName::Unknown);
    if (copied.copied() && indexed)
        names.recordAdded(folder, name, before);
    return copied;
}

CopyResult HostCopySession::stage(const QByteArray& source, const QByteArray& target,
                                  TargetName name, HeldFolders held) {
    if (!m_flight && m_flightRule.flies() &&
        (m_flightRule.always || m_copies.answerPace().isSlow()))
        startFlight();
    if (m_flight) {
        // Swept here, once: the lanes copy into it side by side.
        if (const QByteArray folder = parentFolder(target); !m_copies.swept().takeAsSwept(folder))
            removeLeftoverCopies(folder);
        m_flight->add({source, target, name});
        CopyResult pending;
        pending.pending = true;
        return pending;
    }
    const HostCopyResult staged =
        stageHostCopy(m_copies, source, target, CopyMethod::Best, name, held);
    if (staged.pending && m_copies.isFull())
        m_settled += m_copies.commit();
    return copyResultOf(staged);
}

CopyResult HostCopySession::copyToFreeName(const QString& source, const QString& target) {
    using Use = PathResolution::FolderUse;
    const auto from = m_paths.foundEntry(source, m_found);
    const auto to = m_paths.foundEntry(target, m_found, Use::Written);
    // A name that may differ only in case from one on disk is spelt out the careful way.
    // The name is looked up without being copied: it lives in target.
    if (!from || !to ||
        m_paths.names().mayHold(to->folder, QString::fromRawData(to->name.data(), to->name.size())))
        return copyAnew(source, target);
    return stage(from->path, to->path, TargetName::Free, {from->held, to->held, to->creationMask});
}

CopyResult HostCopySession::copyOverFound(const QString& source, const QString& target) {
    using Use = PathResolution::FolderUse;
    const auto from = m_paths.foundEntry(source, m_found);
    const auto to = m_paths.foundEntry(target, m_found, Use::Written);
    if (!from || !to || to->held < 0)
        return copyAnew(source, target);
    // The backup is replaced at once where it stands under the name as given, in a folder
    // that tells names apart by case: elsewhere the name may stand on disk in another case,
    // and the careful way spells it as on disk.
    struct stat info;
    if (::fstatat(to->held, to->nameInFolder(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return copyAnew(source, target);
    if (m_found.tellsCaseApart(to->folder) != true) {
        const std::optional<bool> apart = caseRuleSeenThrough(to->held, to->nameInFolder(), info);
        if (apart)
            m_found.noteCaseRule(to->folder, *apart);
        if (apart != true)
            return copyAnew(source, target);
    }
    return stage(from->path, to->path, TargetName::Unknown,
                 {from->held, to->held, to->creationMask});
}

CopyResult HostCopySession::copyToOwnName(const QString& source, const QString& target) {
    qsizetype cut = target.size();
    while (cut > 0 && !isSeparator(target[cut - 1]))
        --cut;
    const QStringView name = QStringView(target).sliced(cut);
    const std::optional<PathResolution::Resolved> from = m_paths.resolve(source);
    // The folder as any path text finds it; the name exactly as given.
    const std::optional<PathResolution::Resolved> to =
        cut > 0 ? m_paths.resolveFolder(target.first(cut)) : std::nullopt;
    if (!from || !to || name.isEmpty() || name == u"." || name == u"..")
        return {CopyCause::Unreachable};
    QByteArray host = to->host;
    appendNames(host, name);
    return copyIntoFolder(from->host, to->host, host, name.toString(), std::nullopt);
}

void HostCopySession::startFlight() {
    m_settled += m_copies.finish();
    // Each lane's group holds a few copies: its sync and names overlap its next copies, and
    // all lanes' groups together keep within the descriptors that one group may hold.
    CopyGroup::Limits lanes = limitsFor(m_copies.readsBack());
    lanes.files = std::clamp<qsizetype>(lanes.files / m_flightRule.lanes, 1, 8);
    lanes.bytes = std::max<qint64>(lanes.bytes / m_flightRule.lanes, 1);
    m_flight.emplace(m_flightRule.lanes, lanes, m_copies.readsBack(), m_progress);
}

QList<CopyResult> HostCopySession::TakeSettled() {
    if (m_flight)
        m_settled += m_flight->takeSettled();
    if (m_settled.isEmpty())
        return {};
    return resultsOf(std::exchange(m_settled, {}));
}

QList<CopyResult> HostCopySession::Finish() {
    if (m_flight)
        m_settled += m_flight->finish();
    // After the copies in flight: the folders the run made are made durable here.
    m_settled += m_copies.finish();
    m_found.forget();
    return resultsOf(std::exchange(m_settled, {}));
}

bool HostCopySession::BackupMatches(const QString& source, const QString& target) {
    return backupMatches(m_paths, source, target, &m_found, &m_stampPrecisions);
}

std::optional<bool> HostCopySession::TellsCaseApart(const QString& folder) {
    const std::optional<PathResolution::Resolved> resolved = m_paths.resolveFolder(folder);
    if (!resolved)
        return std::nullopt;
    if (const std::optional<bool> known = m_found.tellsCaseApart(resolved->host))
        return known;
    const std::optional<bool> apart = folderTellsCaseApart(resolved->host);
    if (apart)
        m_found.noteCaseRule(resolved->host, *apart);
    return apart;
}

void HostCopySession::ForgetFound() {
    m_found.forget();
}

void HostCopySession::ReadingFrom(qsizetype entry) {
    // Files that come from memory are not read ahead: that would cost calls and gain nothing.
    if (!m_readAhead && !m_copies.sourcePace().isSlow())
        return;
    if (!m_readAhead) {
        m_readAhead.emplace();
        m_nextToReadAhead = entry + 1;
    }
    m_readAhead->reached(entry);
    // Handed over a window ahead, so that the reader never waits for the run to hand more.
    const qsizetype until = std::min(m_sources.count(), entry + 1 + 2 * m_readAhead->window());
    for (qsizetype next = std::max(m_nextToReadAhead, entry + 1); next < until; ++next) {
        if (const auto found = m_paths.foundEntry(m_sources.sourceOf(next), m_found,
                                                  PathResolution::FolderUse::Ahead))
            m_readAhead->add(next, found->path);
    }
    m_nextToReadAhead = std::max(m_nextToReadAhead, until);
}

} // namespace tarnwick
