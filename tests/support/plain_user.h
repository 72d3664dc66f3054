#pragma once

// Checks that need a user whom permission bits bind. Root enters and reads every folder
// whatever its bits, so where the tests run as root such a check runs in a child process
// that has given root up for the user nobody.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {

// The user and the group nobody, as the usual systems number them.
constexpr uid_t Nobody = 65534;
// The exit status of a child that could not drop its rights.
constexpr int CannotDropRights = 99;
// The exit status of a child that, as nobody, cannot reach the folder of its check.
constexpr int CannotReachAsNobody = 98;

// Gives up root in the child, for good: no groups, then the group and the user nobody.
inline void becomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0 ||
        ::setuid(0) == 0)
        ::_exit(CannotDropRights);
}

// What a check found: what went wrong (empty where it held), or why it could not run.
struct PlainUserCheck {
    QByteArray failure;
    QByteArray skipReason;
};

// Runs check, which returns what went wrong or nothing, as a user whom permission bits
// bind: in this process for a plain user; for root in a forked child that became nobody,
// after checking that nobody may enter and read folder. A root caller hands nobody the
// folder the check changes; its temporary folder must be open to nobody on the way there.
inline PlainUserCheck checkAsPlainUser(const QString& folder,
                                       const std::function<QByteArray()>& check) {
    if (::geteuid() != 0)
        return {check(), {}};
    const QByteArray reach = QFile::encodeName(folder);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {"cannot make a pipe to the child", {}};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        return {"cannot fork a child to run the check", {}};
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        becomeNobody();
        if (::access(reach.constData(), R_OK | X_OK) != 0)
            ::_exit(CannotReachAsNobody);
        const QByteArray failure = check();
        const bool told = ::write(pipeEnds[1], failure.constData(), size_t(failure.size())) ==
                          ssize_t(failure.size());
        // _exit: the parent's buffered test output must not be written twice.
        ::_exit(told ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    QByteArray failure;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno != EINTR)
            break;
        if (got > 0)
            failure.append(buffer, got);
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotDropRights)
        return {{}, "cannot run a child process as the user nobody"};
    if (WIFEXITED(status) && WEXITSTATUS(status) == CannotReachAsNobody)
        return {{}, "the user nobody cannot reach the temporary folder " + reach};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {"the child that ran the check as nobody ended with status " +
                    QByteArray::number(status),
                {}};
    return {failure, {}};
}

} // namespace tarnwick

// Runs a check as a plain user (checkAsPlainUser), then fails the test with what the check
// found, or skips it with why it could not run. The check is the last argument, so that a
// lambda's commas need no parentheses.
#define TARNWICK_CHECK_AS_PLAIN_USER(folder, ...)                                                  \
    do {                                                                                           \
        const ::tarnwick::PlainUserCheck found =                                                   \
            ::tarnwick::checkAsPlainUser(folder, __VA_ARGS__);                                     \
        if (!found.skipReason.isEmpty())                                                           \
            QSKIP(found.skipReason.constData());                                                   \
        QVERIFY2(found.failure.isEmpty(), found.failure.constData());                              \
    } while (false)
