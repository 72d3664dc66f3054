#pragma once

#include <utility>

#include <unistd.h>

namespace tarnwick {

// Owns a descriptor and closes it when it goes out of scope; -1 holds none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        FileDescriptor(std::move(other)).swap(*this);
        return *this;
    }

    int get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(m_fd, -1); }
    void swap(FileDescriptor& other) noexcept { std::swap(m_fd, other.m_fd); }

private:
    int m_fd = -1;
};

} // namespace tarnwick
