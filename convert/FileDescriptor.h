#pragma once
// An open POSIX file descriptor with one owner, closed when the owner goes: no failure path
// has to remember to close it.

#include <unistd.h>
#include <utility>

namespace vellorin {

class FileDescriptor {
public:
    FileDescriptor() = default;
    // Takes `fd`; a negative value (a failed open) owns nothing.
    explicit FileDescriptor(int fd) noexcept : mFd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : mFd(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return mFd; }
    bool IsOpen() const { return mFd >= 0; }
    // Closes the descriptor held, if any, and takes `fd`.
    void Reset(int fd = -1) noexcept {
        if (mFd >= 0) {
            ::close(mFd);
        }
        mFd = fd;
    }
    // Gives the descriptor up without closing it.
    int Release() noexcept { return std::exchange(mFd, -1); }

private:
    int mFd = -1;
};

} // namespace vellorin
