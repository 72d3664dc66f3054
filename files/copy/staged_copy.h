#pragma once

#include "files/copy/host_copy_result.h"
#include "files/drives/drive_abilities.h"
#include "files/drives/file_descriptor.h"

#include <QByteArray>

#include <functional>

#include <sys/stat.h>

namespace tarnwick {

// A copy whose bytes, times and bits are written, waiting for its name: a file without a
// name (O_TMPFILE) in its target's folder, or, on file systems without those (FAT, exFAT),
// a locked file there under a temporary name. Until it is named, the target stands as it
// was; a staged copy that goes out of scope unnamed leaves nothing behind.
class StagedCopy {
public:
    StagedCopy(FileDescriptor file, QByteArray temporary, QByteArray target,
               const struct stat& source, bool replacing);
    ~StagedCopy();
    StagedCopy(StagedCopy&& other) noexcept;
    StagedCopy& operator=(StagedCopy&&) = delete;
    StagedCopy(const StagedCopy&) = delete;

    int fd() const { return m_file.get(); }
    // Keeps the source open until the copy is read back (readBack).
    void holdSource(FileDescriptor source) { m_sourceFile = std::move(source); }
    bool holdsSource() const { return m_sourceFile.get() >= 0; }
    const QByteArray& target() const { return m_target; }
    qint64 size() const { return m_source.st_size; }

    // Gives the copy its target's name, by the target's whole path, so that the copy lands
    // where that path leads now. A new target is linked under its name, never over a file
    // that appeared there meanwhile (that one is looked at like any existing target); an
    // existing one is replaced by renaming over it. linksByDescriptor is what the run has
    // learnt of the kernel, see linkNameless; drive what it has learnt of the target's
    // drive. The file stays open, where keepOpen is given, for the drive's sync of names.
    HostCopyResult name(bool& linksByDescriptor, DriveAbilities& drive,
                        FileDescriptor* keepOpen = nullptr);
    // Starts reading the copy back ahead of readBack, so that the reads of several copies
    // are in flight at once: its pages are dropped and its first bytes (up to bytes) asked
    // for from its drive, which must hold it (synced). See askForReadBack.
    void askForReadBack(qint64 bytes);
    // Reads the copy back from its drive, which must hold it (synced), and compares it with
    // the source held open (holdSource): Copied where it gives back the source's bytes, else
    // ReadBackDiffers, or SourceChanged where the source is no longer as it was when it was
    // copied; Stopped where piece, told the bytes compared after each piece, says to stop.
    // Its pages are dropped first, unless askForReadBack did that.
    HostCopyResult readBack(const std::function<bool(qint64)>& piece);

private:
    HostCopyResult replaceNameless(bool& linksByDescriptor, FileDescriptor* keepOpen);
    HostCopyResult renameTemporary(DriveAbilities& drive, FileDescriptor* keepOpen);

    FileDescriptor m_file;
    FileDescriptor m_sourceFile; // held only until the copy is read back
    QByteArray m_temporary;      // the temporary file's path; empty for a nameless file
    QByteArray m_target;
    struct stat m_source;
    bool m_replacing;
    bool m_askedForReadBack = false; // its pages dropped, and its reading back begun
};

enum class LinkResult { Done, Unsupported, TargetAppeared, Failed };

// Links the nameless file fd under name in the folder held open (or under a path, with
// AT_FDCWD) by its descriptor where the kernel allows that, else through /proc, which
// needs no privilege. Without /proc mounted, or where a security policy forbids links
// through it, it says Unsupported. linksByDescriptor starts true and turns false at the
// first refusal, for the rest of the run.
LinkResult linkNameless(int fd, int folder, const char* name, bool& linksByDescriptor);

// A name for a temporary link beside a target: the temporary prefix and a random number.
QByteArray temporaryLinkName();

// Decides whether an existing entry at the target (its name in the folder, or its path
// with AT_FDCWD) may be replaced by a copy of the source. A symbolic link is replaced
// itself, whatever it points to: the file behind it is never written, so only a link that
// leads back to the source itself is refused.
HostCopyResult checkExistingTarget(int folder, const char* target, const struct stat& entry,
                                   const struct stat& source);

} // namespace tarnwick
