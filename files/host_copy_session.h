#pragma once

#include "core/copy_session.h"
#include "files/copy/copies_in_flight.h"
#include "files/copy/copy_group.h"
#include "files/copy/read_ahead.h"
#include "files/copy/write_copy.h"
#include "files/drives/backup_stamp.h"
#include "files/drives/found_folders.h"
#include "files/path_resolution.h"

#include <QHash>
#include <QList>

#include <optional>

#include <sys/types.h>

namespace tarnwick {

class RunProgress;

// One run's copies over the emulated drives, and everything the run finds and holds from its
// start to its end: the folders it has found, with those it holds open and what they take
// from a new file's bits; how exactly its drives keep times; the folders whose leftovers it
// has removed; and its copies between their writing and their names (CopyGroup). Finish is
// the one place where the last copies are synced and named; a session that ends without it
// discards the copies not named yet, and their old backups stay whole.
class HostCopySession : public CopySession {
public:
    // readBack: each copy is read back from its drive before it is named. current is where
    // the services keep the session going on, so that a folder they make is known to it;
    // the session clears it when it ends.
    HostCopySession(PathResolution& paths, RunProgress& progress, bool readBack,
                    const RunSources& sources, HostCopySession*& current, FlightRule flight = {});
    ~HostCopySession() override;
    HostCopySession(const HostCopySession&) = delete;
    HostCopySession& operator=(const HostCopySession&) = delete;

    CopyResult Copy(const CopyRequest& request) override;
    QList<CopyResult> TakeSettled() override;
    QList<CopyResult> Finish() override;
    bool BackupMatches(const QString& source, const QString& target) override;
    std::optional<bool> TellsCaseApart(const QString& folder) override;
    void ForgetFound() override;
    void ReadingFrom(qsizetype entry) override;

    // A folder made during the run holds nothing: copies into it need not look for names or
    // leftovers there.
    void folderMade(const QByteArray& host) { m_copies.noteFolderMade(host); }

private:
    // The four ways of KnownTarget.
    CopyResult copyAnew(const QString& source, const QString& target);
    CopyResult copyToFreeName(const QString& source, const QString& target);
    CopyResult copyOverFound(const QString& source, const QString& target);
    CopyResult copyToOwnName(const QString& source, const QString& target);
    // Copies source to target, a file in the host folder: the folder's name index takes the
    // name, where it holds the folder; looked is how the folder looked when the target was
    // looked up, where it was.
    CopyResult copyIntoFolder(const QByteArray& source, const QByteArray& folder,
                              const QByteArray& target, const QString& name,
                              const std::optional<FolderNameIndex::Stamp>& looked);
    // Stages a copy into the group, committing the group once it is full; or, once the
    // run's copies are found to wait on their drives, hands it to the copies in flight.
    CopyResult stage(const QByteArray& source, const QByteArray& target, TargetName name,
                     HeldFolders held = {});
    // From now on copies go in flight; those staged before are settled first, so that
    // what became of the copies is still told in their order.
    void startFlight();

    PathResolution& m_paths;
    RunProgress& m_progress;
    const RunSources& m_sources;
    HostCopySession*& m_current;
    FoundFolders m_found;
    CopyGroup m_copies;
    // How exactly each device the run has looked at keeps a backup's stamp.
    QHash<dev_t, StampPrecision> m_stampPrecisions;
    // What became of staged copies, in the order they were staged, not yet told.
    QList<HostCopyResult> m_settled;
    // The files ahead of the copy being read, once the run found its files come slowly;
    // the next entry to hand it.
    std::optional<ReadAhead> m_readAhead;
    qsizetype m_nextToReadAhead = 0;
    const FlightRule m_flightRule;
    // The copies in flight, once the run puts them so; from then on every copy goes there.
    std::optional<CopiesInFlight> m_flight;
};

} // namespace tarnwick
