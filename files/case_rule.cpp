#include "files/case_rule.h"

#include "files/copy/staged_copy.h"

#include <cerrno>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {

// The name with the case of each ASCII letter turned over; the name itself where it has
// none. Only ASCII letters: every file system that folds case folds those alike.
QByteArray otherCaseOf(const char* name) {
    QByteArray other(name);
    for (char& c : other) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return other;
}

std::optional<bool> seenThrough(int folder, const char* name) {
    struct stat entry;
    if (::fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return caseRuleSeenThrough(folder, name, entry);
}

} // namespace

std::optional<bool> caseRuleSeenThrough(int folder, const char* name, const struct stat& entry) {
    const QByteArray other = otherCaseOf(name);
    if (other == name)
        return std::nullopt;
    struct stat otherEntry;
    if (::fstatat(folder, other.constData(), &otherEntry, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::optional<bool>(true) : std::nullopt;
    if (entry.st_dev == otherEntry.st_dev && entry.st_ino == otherEntry.st_ino)
        return false;
    return std::nullopt;
}

std::optional<bool> folderTellsCaseApart(const QByteArray& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.constData()), ::closedir);
    if (!entries)
        return std::nullopt;
    const int fd = ::dirfd(entries.get());
    // A few entries tell it as a rule; a big folder is not read to its end.
    constexpr int MostEntries = 64;
    int looked = 0;
    while (const dirent* entry = ::readdir(entries.get())) {
        if (++looked > MostEntries)
            break;
        if (const std::optional<bool> apart = seenThrough(fd, entry->d_name))
            return apart;
    }
    // A fresh name: whatever its other spelling finds is the probe itself.
    const QByteArray probe = temporaryLinkName();
    const int made = ::openat(fd, probe.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (made < 0)
        return std::nullopt;
    ::close(made);
    struct stat info;
    const QByteArray other = otherCaseOf(probe.constData());
    const bool found = ::fstatat(fd, other.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    ::unlinkat(fd, probe.constData(), 0);
    if (found)
        return false;
    return error == ENOENT ? std::optional<bool>(true) : std::nullopt;
}

} // namespace tarnwick
