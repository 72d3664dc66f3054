#include "files/copy/copy_failure.h"

#include "files/drives/host_names.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tarnwick {

namespace {

// Whether a name holds what FAT and exFAT drives refuse in a file name: one of the
// characters they reserve, or a dot or a blank at its end.
bool hasNameThatFatRefuses(const QByteArray& name) {
    if (name.endsWith('.') || name.endsWith(' '))
        return true;
    return std::any_of(name.cbegin(), name.cend(), [](char c) {
        return (c > 0 && c < 0x20) || std::strchr("\\:*?\"<>|", c) != nullptr;
    });
}

// Some drivers say no more than "not permitted" when the drive fills up under a copy
// (fusefat); a drive that tells its size and has no free block left is full, whatever the
// error said.
int errorOfAFullDrive(int error, const QByteArray& target) {
    struct statvfs space;
    if (error != ENOSPC && error != EDQUOT && error != EFBIG &&
        ::statvfs(parentFolder(target).constData(), &space) == 0 && space.f_blocks != 0 &&
        space.f_bavail == 0)
        return ENOSPC;
    return error;
}

} // namespace

HostCopyResult failureAt(CopyStep step, int error, const QByteArray& target) {
    switch (step) {
    case CopyStep::Creating:
        break;
    case CopyStep::Writing:
        if (error == ECANCELED) // the copy's pace said to stop
            return {CopyOutcome::Stopped, error};
        return {CopyOutcome::SystemError, errorOfAFullDrive(error, target), false, true};
    case CopyStep::Naming: {
        // Drivers of FAT and exFAT drives refuse names they cannot hold in different words:
        // invalid, not permitted, even "no such file".
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        if (error == EINVAL || error == EILSEQ || error == ENAMETOOLONG ||
            ((error == ENOENT || error == EPERM || error == EACCES) && hasNameThatFatRefuses(name)))
            return {CopyOutcome::NameRefused, error};
        // The copy was written in the folder, so a folder that is no longer found there was
        // moved or removed meanwhile.
        struct stat folder;
        if ((error == ENOENT || error == ENOTDIR) &&
            (::stat(parentFolder(target).constData(), &folder) == 0
                 ? !S_ISDIR(folder.st_mode)
                 : errno == ENOENT || errno == ENOTDIR))
            return {CopyOutcome::BackupFolderGone, error};
        break;
    }
    }
    return {CopyOutcome::SystemError, error};
}

CopyResult copyResultOf(const HostCopyResult& copy) {
    switch (copy.outcome) {
    case CopyOutcome::Copied:
        return {CopyCause::None, 0, copy.pending};
    case CopyOutcome::SourceNotFile:
        return {copy.error == ENOENT ? CopyCause::SourceGone : CopyCause::SourceNotFile};
    case CopyOutcome::SameFile:
        return {CopyCause::SameFile};
    case CopyOutcome::BackupReadOnly:
        return {CopyCause::BackupReadOnly};
    case CopyOutcome::BackupNotFile:
        return {CopyCause::BackupNotFile};
    case CopyOutcome::NameRefused:
        return {CopyCause::NameRefused, copy.error};
    case CopyOutcome::BackupFolderGone:
        return {CopyCause::BackupFolderGone};
    case CopyOutcome::Stopped:
        return {CopyCause::Stopped};
    case CopyOutcome::ReadBackDiffers: {
        CopyResult result{CopyCause::ReadBackDiffers};
        result.differsAt = copy.differsAt;
        return result;
    }
    case CopyOutcome::SourceChanged:
        return {CopyCause::SourceChanged};
    case CopyOutcome::SystemError:
        break;
    }
    switch (copy.error) {
    case ENOSPC:
    case EDQUOT:
        return {CopyCause::DriveFull};
    case EFBIG:
        return {CopyCause::FileTooLarge};
    case EROFS:
        return {CopyCause::DriveReadOnly};
    case EACCES:
    case EPERM:
        // Once the copy's file is made, its folder was writable: the refusal is the driver's.
        if (copy.atWriting)
            break;
        return {copy.atSource ? CopyCause::SourceUnreadable : CopyCause::FolderNotWritable};
    case ENOENT:
    case ENOTDIR:
        if (copy.atSource)
            return {CopyCause::SourceGone};
        break;
    }
    return {copy.atSync ? CopyCause::NotStoredByDrive : CopyCause::SystemError, copy.error};
}

} // namespace tarnwick
