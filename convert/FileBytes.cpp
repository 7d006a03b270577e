#include "FileBytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vellorin {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor() {
        if (mFd >= 0) {
            ::close(mFd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mFd; }

private:
    int mFd;
};

std::runtime_error Failure(const std::string& name, const std::string& reason) {
    return std::runtime_error("cannot read " + name + ": " + reason);
}

std::string Allowed(std::uint64_t limit) {
    return "the " + std::to_string(limit) + " bytes allowed for an input";
}

InputTooLarge TooLarge(const std::string& name, std::uint64_t size, std::uint64_t limit) {
    return InputTooLarge("cannot read " + name + ": it is " + std::to_string(size) +
                         " bytes, more than " + Allowed(limit));
}

InputTooLarge StreamTooLarge(const std::string& name, std::uint64_t limit) {
    return InputTooLarge("cannot read " + name + ": it holds more than " + Allowed(limit));
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

std::size_t PageSize() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

std::uint64_t DefaultInputLimit() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    if (pages <= 0) {
        return std::uint64_t{1} << 30; // the memory is unknown: assume a small machine
    }
    return static_cast<std::uint64_t>(pages) * PageSize() / 2;
}

FileBytes FileBytes::ReadDescriptor(int fd, const std::string& name, std::uint64_t limit) {
    FileBytes bytes;
    std::string& text = bytes.mRead;
    std::size_t size = 0;
    text.resize(std::size_t{1} << 16);
    while (true) {
        if (size == text.size()) {
            if (size > limit) {
                throw StreamTooLarge(name, limit);
            }
            // A stream: grow with it, but never past what shows it is too large.
            const std::uint64_t grown = std::min<std::uint64_t>(size * 2, limit + 1);
            text.resize(static_cast<std::size_t>(std::max<std::uint64_t>(grown, size + 1)));
        }
        const ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw Failure(name, std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    if (size > limit) {
        throw StreamTooLarge(name, limit);
    }
    text.resize(size);
    text.shrink_to_fit();
    bytes.mData = text.data();
    bytes.mSize = text.size();
    return bytes;
}

FileBytes FileBytes::Read(const std::string& path, std::uint64_t limit) {
    const std::string name = Quoted(path);
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        throw Failure(name, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        throw Failure(name, std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        throw Failure(name, "it is a directory");
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        throw Failure(name, "it is a device, whose size is not known; a workbook is read from "
                            "a file or from standard input");
    }
    if (S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) > limit) {
        throw TooLarge(name, static_cast<std::uint64_t>(info.st_size), limit);
    }
    if (!S_ISREG(info.st_mode) || info.st_size == 0) {
        // A pipe, or a file that tells no size (such as those under /proc).
        return ReadDescriptor(fd.Get(), name, limit);
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
    if (map == MAP_FAILED) {
        if (errno == ENOMEM) {
            throw std::bad_alloc();
        }
        return ReadDescriptor(fd.Get(), name, limit); // a file system that cannot map
    }
    ::madvise(map, size, MADV_SEQUENTIAL);
    FileBytes bytes;
    bytes.mMap = map;
    bytes.mData = static_cast<const char*>(map);
    bytes.mSize = size;
    return bytes;
}

FileBytes::FileBytes(FileBytes&& other) noexcept {
    *this = std::move(other);
}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        Unmap();
        mMap = std::exchange(other.mMap, nullptr);
        mReleased = std::exchange(other.mReleased, 0);
        mRead = std::move(other.mRead);
        mSize = std::exchange(other.mSize, 0);
        mData = mMap != nullptr ? other.mData : mRead.data(); // a short string moves its bytes
        other.mData = "";
        other.mRead.clear();
    }
    return *this;
}

FileBytes::~FileBytes() {
    Unmap();
}

void FileBytes::Unmap() {
    if (mMap != nullptr) {
        ::munmap(static_cast<char*>(mMap) + mReleased, mSize - mReleased);
        mMap = nullptr;
        mReleased = 0;
    }
}

void FileBytes::Release(std::size_t offset) {
    if (mMap == nullptr) {
        return;
    }
    const std::size_t end = offset / PageSize() * PageSize();
    if (end > mReleased && end < mSize) {
        ::munmap(static_cast<char*>(mMap) + mReleased, end - mReleased);
        mReleased = end;
    }
}

std::string FileBytes::TakeString() {
    std::string text = mMap != nullptr ? std::string(View()) : std::move(mRead);
    Unmap();
    mRead.clear();
    mData = "";
    mSize = 0;
    return text;
}

} // namespace vellorin
