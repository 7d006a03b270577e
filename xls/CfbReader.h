#pragma once
// A compound file (the OLE2 structured storage an .xls is kept in) read from its bytes in
// memory: the header of either sector size (512 or 4096 bytes), the FAT found through the
// header's and the DIFAT sectors' lists, the directory, the mini FAT and the mini stream, and
// the streams at the root, handed out by name. Every chain and every walk of the directory's
// tree is bounded by the file's size and checked for loops; a damaged file throws CfbError,
// whose message is one short line saying what is wrong, and nothing is printed.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::xls {

class CfbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One stream of a compound file. A stream of the mini stream (under 4096 bytes) is copied
// out; a larger one is read from the file's bytes where its sectors lie, which must outlive
// it. Reads are const and may run on several threads at once.
class CfbStream {
public:
    std::uint64_t Size() const { return mSize; }
    // Bytes [offset, offset + size) into `out`, fewer at the stream's end; returns how many.
    std::size_t ReadInto(std::uint64_t offset, char* out, std::size_t size) const;
    std::string Read(std::uint64_t offset, std::size_t size) const;

private:
    friend class CfbReader;
    std::string_view mFile;
    unsigned mShift = 9;
    std::vector<std::uint32_t> mSectors; // the stream's sectors in the file, in order
    std::string mSmall;                  // the bytes of a stream kept in the mini stream
    bool mInMiniStream = false;
    std::uint64_t mSize = 0;
};

class CfbReader {
public:
    // True when the bytes start with the compound-file signature.
    static bool HasSignature(std::string_view bytes);

    // Reads the header, the FAT, the directory and the mini FAT of the compound file held in
    // `bytes`, which must outlive the reader and the streams it hands out.
    explicit CfbReader(std::string_view bytes);

    // True when a stream of this name (compared as the format does, without regard to the
    // case of ASCII letters) lies at the root.
    bool Has(std::string_view name) const { return Find(name) != kNone; }
    // That stream, or nothing when there is none; throws CfbError when its sectors are damaged.
    std::optional<CfbStream> Open(std::string_view name) const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFF;

    struct Entry {
        std::u16string Name;
        std::uint8_t Type = 0;
        std::uint32_t Left = kNone, Right = kNone, Child = kNone;
        std::uint32_t Start = 0;
        std::uint64_t Size = 0;
    };

    std::string_view Sector(std::uint32_t sector) const;
    std::vector<std::uint32_t> Chain(const std::vector<std::uint32_t>& table, std::uint32_t start,
                                     std::uint32_t limit, std::uint64_t wanted,
                                     const char* what) const;
    void ReadFat(std::uint32_t fatSectors, std::uint32_t difatStart);
    void ReadDirectory(std::uint32_t start);
    void ListRoot();
    std::uint32_t Find(std::string_view name) const;

    std::string_view mBytes;
    unsigned mShift = 9;
    std::uint32_t mSectorCount = 0; // sectors (the last perhaps cut short) after the header
    std::vector<std::uint32_t> mFat;
    std::vector<std::uint32_t> mMiniFat;
    std::vector<Entry> mEntries;
    std::vector<std::uint32_t> mRoot; // entries of the root storage's tree
};

} // namespace vellorin::xls
