#include "files/copy/user_attributes.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/xattr.h>

namespace tarnwick {

namespace {

constexpr char UserPrefix[] = "user.";
// What a first look reads; a longer list or value is asked for again at its size.
constexpr qsizetype FirstReadSize = 4096;

// Reads a list or a value with read(buffer, size), growing the buffer while the kernel
// says it is too small. -1 with errno where it cannot be read.
template <typename Read> ssize_t readGrowing(QByteArray& buffer, Read read) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t length = read(buffer.data(), std::size_t(buffer.size()));
        if (length >= 0 || errno != ERANGE)
            return length;
        const ssize_t needed = read(nullptr, 0);
        if (needed < 0)
            return needed;
        buffer.resize(qsizetype(needed) + 1);
    }
    errno = ERANGE;
    return -1;
}

bool refusedByDrive(int error) {
    return error == ENOTSUP || error == ENOSYS || error == EPERM;
}

} // namespace

void keepUserAttributes(int in, int out, mode_t mode, DriveAbilities& drive) {
    if (!drive.userAttributes)
        return;
    QByteArray names(FirstReadSize, Qt::Uninitialized);
    const ssize_t listed = readGrowing(
        names, [in](char* buffer, std::size_t size) { return ::flistxattr(in, buffer, size); });
    if (listed <= 0)
        return; // none, or a source that keeps none
    QByteArray value(FirstReadSize, Qt::Uninitialized);
    bool writable = (mode & S_IWUSR) != 0;
    for (const char* name = names.constData(); name < names.constData() + listed;
         name += std::strlen(name) + 1) {
        if (std::strncmp(name, UserPrefix, sizeof UserPrefix - 1) != 0)
            continue;
        const ssize_t length = readGrowing(value, [in, name](char* buffer, std::size_t size) {
            return ::fgetxattr(in, name, buffer, size);
        });
        if (length < 0)
            continue; // removed meanwhile, or not the user's to read
        int result = ::fsetxattr(out, name, value.constData(), std::size_t(length), 0);
        if (result != 0 && errno == EACCES && !writable && ::fchmod(out, mode | S_IWUSR) == 0) {
            writable = true;
            result = ::fsetxattr(out, name, value.constData(), std::size_t(length), 0);
        }
        if (result != 0 && refusedByDrive(errno)) {
            drive.userAttributes = false;
            break;
        }
    }
    if (writable && (mode & S_IWUSR) == 0)
        ::fchmod(out, mode);
}

} // namespace tarnwick
