#pragma once
// The bytes of a workbook file, held as cheaply as the file allows: a regular file is
// mapped read-only (no copy, and its pages can be handed back while it is consumed), or
// read into one buffer of its size; a stream is read into memory. Either way no more than
// a set limit is ever taken in.

#include "Progress.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vellorin {

// A file or stream larger than the limit it was read with.
class InputTooLarge : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The largest input read when no limit is given: half of the machine's memory, since a
// conversion needs up to twice the size of its file.
std::uint64_t DefaultInputLimit();

class FileBytes {
public:
    // A regular file larger than `limit` is refused before it is read, and so is a device
    // (its size is unknown, and /dev/zero never ends); a pipe or socket is read until it
    // passes the limit. Throws InputTooLarge, or std::runtime_error naming the file and
    // the reason (missing, unreadable, a directory, ...). With `mayMap` false the file is
    // read into memory: a mapping raises SIGBUS when another program cuts the file short
    // while it is read, which only a process that can stop at once may risk. A regular
    // file read into memory tells `progress` the share of its size read so far.
    static FileBytes Read(const std::string& path, std::uint64_t limit, bool mayMap = true,
                          const Progress& progress = {});
    // Reads an open descriptor (standard input) to its end; `name` is used in messages.
    static FileBytes ReadDescriptor(int fd, const std::string& name, std::uint64_t limit);
    // Bytes already in memory.
    static FileBytes FromString(std::string bytes);

    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();

    std::string_view View() const { return {mData, mSize}; }
    // True when the bytes are a mapping of the file rather than read into memory.
    bool IsMapped() const { return mMap != nullptr; }
    // Hands the pages wholly before `offset` back to the system: a mapped file read from
    // front to back then never holds more than a window of itself in memory. The bytes
    // before `offset` must not be read afterwards.
    void Release(std::size_t offset);
    // A mapped file's pages leave memory until they are read again (they come back from the
    // file); bytes read into memory stay. The bytes can still be read.
    void DropCachedPages();
    // The bytes as a string (a mapping is copied, read bytes are moved); empties this.
    // Not after Release.
    std::string TakeString();

private:
    FileBytes() = default;
    void Unmap();

    const char* mData = "";
    std::size_t mSize = 0;
    void* mMap = nullptr;      // the mapping, when the file is mapped
    std::size_t mReleased = 0; // mapped bytes already handed back
    std::string mRead;         // the bytes, when they were read
};

} // namespace vellorin
