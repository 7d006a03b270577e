#include "FileBytes.h"

#include "FileDescriptor.h"
#include "HugePages.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vellorin {

namespace {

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

// Up to `want` bytes read into `to` (0 at the end of the file), trying again when a signal
// interrupts the read.
std::size_t ReadOnce(int fd, char* to, std::size_t want, const std::string& name) {
    while (true) {
        const ssize_t got = ::read(fd, to, want);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            throw Failure(name, std::strerror(errno));
        }
    }
}

// A regular file of `size` bytes (as it was when looked at) read straight into one string of
// that size, a slice at a time, while another thread has the string's fresh pages ahead
// made ready: on a large file, taking those pages costs more than reading. A file that
// grows meanwhile is read on to its end, and one cut short ends where it does.
std::string ReadSized(int fd, const std::string& name, std::size_t size, std::uint64_t limit,
                      const Progress& progress) {
    constexpr std::size_t kSlice = std::size_t{1} << 20;
    std::string text;
    ReserveLarge(text, size);
    PageWarmer warmer(text.data(), text.capacity(), 16 * kSlice);
    const std::function<void(std::size_t)> told = ProgressOfBytes(progress, size);
    while (true) {
        const std::size_t at = text.size();
        std::size_t got = 0;
        if (at < size) {
            const std::size_t want = std::min(kSlice, size - at);
            text.resize(at + want);
            got = ReadOnce(fd, text.data() + at, want, name);
            text.resize(at + got);
        } else {
            // Past the size the file had: it grew meanwhile. Read aside, so that the string
            // grows only by what comes.
            char beyond[4096];
            got = ReadOnce(fd, beyond, sizeof beyond, name);
            text.append(beyond, got);
        }
        if (got == 0) {
            break;
        }
        if (text.size() > limit) {
            throw StreamTooLarge(name, limit);
        }
        warmer.Reached(text);
        if (told) {
            told(text.size());
        }
    }
    return text;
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
    // A stream of unknown length is read into pieces that grow with it, then gathered into
    // one string of its exact size, each piece given back as soon as it is copied: the
    // bytes are never held twice, and no room is touched that the stream does not fill.
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t size;
    };
    std::vector<Piece> pieces;
    std::uint64_t total = 0;
    std::size_t pieceSize = std::size_t{64} << 10;
    std::size_t used = 0;
    while (true) {
        if (pieces.empty() || used == pieces.back().size) {
            if (!pieces.empty()) {
                pieceSize = std::min(pieceSize * 2, std::size_t{16} << 20);
            }
            pieces.push_back({std::unique_ptr<char[]>(new char[pieceSize]), pieceSize});
            used = 0;
        }
        Piece& piece = pieces.back();
        const std::size_t got = ReadOnce(fd, piece.bytes.get() + used, piece.size - used, name);
        if (got == 0) {
            break;
        }
        used += got;
        total += got;
        if (total > limit) {
            throw StreamTooLarge(name, limit);
        }
    }
    FileBytes bytes;
    std::string& text = bytes.mRead;
    text.reserve(static_cast<std::size_t>(total)); // room only: touched as it is filled
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        text.append(pieces[i].bytes.get(), i + 1 == pieces.size() ? used : pieces[i].size);
        pieces[i].bytes.reset();
    }
    bytes.mData = text.data();
    bytes.mSize = text.size();
    return bytes;
}

FileBytes FileBytes::Read(const std::string& path, std::uint64_t limit, bool mayMap,
                          const Progress& progress) {
    const std::string name = Quoted(path);
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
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
    if (!mayMap) {
        return FromString(ReadSized(fd.Get(), name, size, limit, progress));
    }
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

void FileBytes::DropCachedPages() {
    if (mMap != nullptr && mSize > mReleased) {
        ::madvise(static_cast<char*>(mMap) + mReleased, mSize - mReleased, MADV_DONTNEED);
    }
}

FileBytes FileBytes::FromString(std::string bytes) {
    FileBytes result;
    result.mRead = std::move(bytes);
    result.mData = result.mRead.data();
    result.mSize = result.mRead.size();
    return result;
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
