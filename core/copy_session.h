#pragma once

#include "copy_result.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarnwick {

// What the run already knows of a copy's target when it asks for the copy; the session
// may spare the lookups that knowledge makes needless.
enum class KnownTarget {
    // Nothing: the target is resolved afresh from its drive, folder by folder (the careful
    // way), an existing file of its name in another case replaced under its own name.
    Nothing,
    // No file of its name stands in its folder, a folder the run has found before: the
    // folders of both files are taken as found, nothing is looked up again. A failure may
    // come from a change since then: the run forgets what it found and asks again with
    // Nothing.
    FreeName,
    // A file of its name stands in its folder, which the run has found before; taken as
    // FreeName takes it. A target spelt on disk in another case than given is replaced
    // under its own spelling, the careful way.
    Found,
    // The target's folder exists and tells apart names that differ only in case, where
    // each may be another file's backup: the copy goes under exactly the name given, never
    // onto a file whose name differs from it only in case.
    OwnName,
};

struct CopyRequest {
    QString source;
    QString target;
    KnownTarget known = KnownTarget::Nothing;
};

// The files a run reads, in the order of its entries: what a session may read ahead of the
// copies. An entry that is not copied may be among them.
class RunSources {
public:
    virtual ~RunSources() = default;
    virtual qsizetype count() const = 0;
    virtual QString sourceOf(qsizetype entry) const = 0;
};

// One run's copies, from FileServices::StartRun to Finish; a session that ends without
// Finish discards the copies not named yet, and their old backups stay whole. What the run finds on
// its drives (folders found, how exactly each drive keeps a file's stamp, whether a folder tells
// names apart by case) belongs to the session and ends with it. Every path is a Windows path text,
// as FileServices takes it.
//
// A copy may be written a group at a time and named only once the drive holds it. Such a
// copy comes back pending; TakeSettled then gives, in the order the pending copies were
// made, what became of those settled since it was last asked, and Finish what became of all
// the rest: on the drive, or the cause why not. A session that writes each copy through at
// once has nothing pending. The old target survives any failure unchanged.
//
// The run's follower is told of the bytes of long copies and asked between their pieces
// whether to stop: a copy stopped so is discarded, with the cause Stopped. With
// CopyCheck::ReadBack, each copy is read back from its drive, past every cache, once the
// drive holds it, and named only where that gives back its file's bytes: one that does not
// comes to ReadBackDiffers (or SourceChanged, where its file changed meanwhile) and is
// discarded. The follower is told of that reading while the run waits for it, and may stop
// it: the copies not read back then come to Stopped.
class CopySession {
public:
    virtual ~CopySession() = default;

    virtual CopyResult Copy(const CopyRequest& request) = 0;
    virtual QList<CopyResult> TakeSettled() = 0;
    virtual QList<CopyResult> Finish() = 0;

    // Whether the backup target still matches source, so that it need not be written again:
    // both are files of the same size and modification time, to the precision that the
    // target's drive keeps times in, and of the same permission bits where that drive keeps
    // them. Takes the folders the run has found as found; false wherever either cannot be
    // looked at (a copy then tells why).
    virtual bool BackupMatches(const QString& source, const QString& target) = 0;
    // Whether an existing folder tells apart names that differ only in case, so that files
    // of such names stand in it side by side (ext4, tmpfs, a network volume); false where
    // it takes them for one name (FAT, exFAT, a case-folding folder); none where that
    // cannot be told. Learnt once a folder in the run.
    virtual std::optional<bool> TellsCaseApart(const QString& folder) = 0;

    // Something may have changed on the drives: nothing the run found is taken as found any
    // more, and the next copies go the careful way.
    virtual void ForgetFound() = 0;
    // The run turns to this entry of its sources; the files after it are read next. A
    // session that reads files ahead of their copies, where they come slowly from their
    // drive, takes the next ones from there.
    virtual void ReadingFrom(qsizetype entry) = 0;
};

} // namespace tarnwick
