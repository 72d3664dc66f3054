#pragma once

// A program run under ptrace that can be held at a chosen system call, as long as a test
// needs to look at what it has done so far, and then let go or killed.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnwick {

// One stop of the program at a system call: the thread, the call's number and arguments,
// and whether it is about to be made or has just returned.
struct SyscallStop {
    pid_t thread = -1;
    long number = -1;
    bool entering = true;
    std::array<unsigned long long, 6> arguments{};
};

// What a descriptor of a stopped thread is open on ("/mnt/d/Bak/A/#1234 (deleted)" for a
// file without a name), or nothing.
inline QByteArray descriptorTarget(pid_t thread, unsigned long long descriptor) {
    const QByteArray link =
        "/proc/" + QByteArray::number(thread) + "/fd/" + QByteArray::number(descriptor);
    char target[4096];
    const ssize_t length = ::readlink(link.constData(), target, sizeof target);
    return length > 0 ? QByteArray(target, length) : QByteArray();
}

class HeldProgram {
public:
    HeldProgram() = default;
    HeldProgram(const HeldProgram&) = delete;
    HeldProgram& operator=(const HeldProgram&) = delete;
    ~HeldProgram() { kill(); }

    // Starts the program with the arguments and the environment ("NAME=value"), standard
    // input empty and its output and errors into the files given, stopped before its first
    // instruction. False, with the reason, where it could not be started or this machine
    // does not let it be traced (then untraceable()).
    bool start(const QString& program, const QStringList& arguments, const QStringList& environment,
               const QString& output, const QString& errors, QByteArray* reason) {
        if (!RegistersReadable) {
            m_untraceable = true;
            *reason = "system call stops are read from the registers of x86_64 only";
            return false;
        }
        // Everything the child needs is made before it is forked: after fork it may only
        // make system calls.
        std::vector<std::string> argumentTexts{QFile::encodeName(program).toStdString()};
        for (const QString& argument : arguments)
            argumentTexts.push_back(argument.toStdString());
        std::vector<std::string> environmentTexts;
        for (const QString& entry : environment)
            environmentTexts.push_back(entry.toStdString());
        std::vector<char*> argv;
        for (std::string& text : argumentTexts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& text : environmentTexts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        const int out = ::open(QFile::encodeName(output).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(QFile::encodeName(errors).constData(),
                               O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const auto closeAll = [&] {
            for (const int fd : {in, out, err}) {
                if (fd >= 0)
                    ::close(fd);
            }
        };
        if (in < 0 || out < 0 || err < 0) {
            closeAll();
            *reason = "cannot open the program's output files";
            return false;
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
                ::_exit(CannotStart);
            if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                ::_exit(CannotBeTraced);
            ::raise(SIGSTOP);
            ::execve(argv.front(), argv.data(), envp.data());
            ::_exit(CannotStart);
        }
        closeAll();
        if (m_pid < 0) {
            *reason = "cannot fork: " + QByteArray(std::strerror(errno));
            return false;
        }
        int status = 0;
        if (::waitpid(m_pid, &status, __WALL) != m_pid || !WIFSTOPPED(status)) {
            m_ended = true;
            m_status = status;
            m_untraceable = WIFEXITED(status) && WEXITSTATUS(status) == CannotBeTraced;
            *reason = m_untraceable ? QByteArray("this machine does not allow ptrace")
                                    : "the program could not be started: " + endText().toUtf8();
            return false;
        }
        // EXITKILL: a test that dies takes the program with it.
        const long options =
            PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL;
        if (::ptrace(PTRACE_SETOPTIONS, m_pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
            m_untraceable = true;
            *reason = "cannot set the ptrace options: " + QByteArray(std::strerror(errno));
            return false;
        }
        m_threads.insert(m_pid);
        m_held = m_pid;
        return true;
    }

    // Lets the program go on until stopHere says yes at one of its system call stops, where
    // it is held (true), or until it ends (false). Calls of other threads are stops too.
    bool runUntil(const std::function<bool(const SyscallStop&)>& stopHere) {
        if (m_ended)
            return false;
        resume(std::exchange(m_held, -1), 0);
        for (;;) {
            int status = 0;
            const pid_t thread = ::waitpid(-1, &status, __WALL);
            if (thread < 0) {
                if (errno == EINTR)
                    continue;
                m_ended = true; // nothing left to wait for: the program is lost
                m_status = Lost;
                return false;
            }
            if (WIFEXITED(status) || WIFSIGNALED(status)) {
                m_threads.erase(thread);
                m_inCall.erase(thread);
                if (thread == m_pid) {
                    m_ended = true;
                    m_status = status;
                    return false;
                }
                continue;
            }
            if (!WIFSTOPPED(status))
                continue;
            const int signal = WSTOPSIG(status);
            if (signal == (SIGTRAP | 0x80)) {
                // Entry and exit stops alternate for each thread.
                const bool entering = m_inCall.insert(thread).second;
                if (!entering)
                    m_inCall.erase(thread);
                SyscallStop stop{thread, -1, entering, {}};
                if (readCall(stop) && stopHere(stop)) {
                    m_held = thread;
                    return true;
                }
                resume(thread, 0);
            } else if (status >> 16 != 0) {
                resume(thread, 0); // a clone, exec or exit event
            } else if (signal == SIGSTOP && m_threads.insert(thread).second) {
                resume(thread, 0); // a new thread's first stop
            } else {
                resume(thread, signal); // a signal meant for the program
            }
        }
    }

    void kill() {
        if (m_pid <= 0 || m_ended)
            return;
        ::kill(m_pid, SIGKILL);
        for (;;) {
            int status = 0;
            const pid_t thread = ::waitpid(-1, &status, __WALL);
            if (thread < 0 && errno != EINTR)
                break;
            if (thread == m_pid && (WIFEXITED(status) || WIFSIGNALED(status))) {
                m_status = status;
                break;
            }
        }
        m_ended = true;
    }

    bool ended() const { return m_ended; }
    bool untraceable() const { return m_untraceable; }
    // The exit status of a program that ended by itself, else -1.
    int exitCode() const {
        return m_ended && m_status != Lost && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }
    QString endText() const {
        if (!m_ended)
            return QStringLiteral("still running");
        if (m_status == Lost)
            return QStringLiteral("lost to its tracer");
        if (WIFSIGNALED(m_status))
            return QStringLiteral("killed by signal %1").arg(WTERMSIG(m_status));
        return QStringLiteral("exited with %1").arg(WEXITSTATUS(m_status));
    }

private:
    // Exit statuses of a child that never became the program.
    static constexpr int CannotBeTraced = 97;
    static constexpr int CannotStart = 127;
    static constexpr int Lost = -1; // the status of a program that the tracer lost

#if defined(__x86_64__)
    static constexpr bool RegistersReadable = true;
    // The call's number and arguments, from the stopped thread's registers.
    static bool readCall(SyscallStop& stop) {
        user_regs_struct registers;
        if (::ptrace(PTRACE_GETREGS, stop.thread, nullptr, &registers) != 0)
            return false;
        stop.number = long(registers.orig_rax);
        stop.arguments = {registers.rdi, registers.rsi, registers.rdx,
                          registers.r10, registers.r8,  registers.r9};
        return true;
    }
#else
    static constexpr bool RegistersReadable = false;
    static bool readCall(SyscallStop&) {
        return false;
    }
#endif

    // Resumes a stopped thread up to its next system call stop.
    static void resume(pid_t thread, int signal) {
        if (thread > 0)
            ::ptrace(PTRACE_SYSCALL, thread, nullptr, reinterpret_cast<void*>(long(signal)));
    }

    pid_t m_pid = -1;
    pid_t m_held = -1; // the thread held at a stop
    std::set<pid_t> m_threads;
    std::set<pid_t> m_inCall; // threads stopped at a call's entry, until its exit
    bool m_ended = false;
    bool m_untraceable = false;
    int m_status = 0;
};

} // namespace tarnwick
