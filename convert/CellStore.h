#pragma once
// The cells of a worksheet, held compactly: a million cells cost tens of megabytes, not
// hundreds. Texts that repeat (types, style IDs, formulas) are stored once; values go into
// blocks that grow with the worksheet. Records are handed out as structCell copies or as
// views.

#include "HugePages.h"
#include "Records.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellorin {

class CellStore {
public:
    struct View {
        std::int64_t Row;
        std::int64_t Col;
        std::int64_t MergeAcross;
        std::int64_t MergeDown;
        std::string_view Type;
        std::string_view Data;
        std::string_view Formula;
        std::string_view Style;
        std::uint32_t StyleKey; // equal for equal Style texts
    };

    CellStore();

    // Stores the record at the given row and column; its text fields must already be cut
    // to their capacities.
    void Add(const structCell& cell, std::int64_t row, std::int64_t col);
    std::size_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    View At(std::size_t index) const;
    structCell Record(std::size_t index) const;
    void Clear();

    // Number of distinct Style texts; StyleKey values run from 0 to this minus 1.
    std::size_t StyleKeyCount() const { return mStyles.Size(); }

private:
    // Distinct texts, each stored once, numbered in order of first appearance.
    class TextPool {
    public:
        std::uint32_t Intern(std::string_view text);
        std::string_view Get(std::uint32_t id) const { return mTexts[id]; }
        std::size_t Size() const { return mTexts.size(); }
        void Clear();

    private:
        std::deque<std::string> mTexts;
        std::unordered_map<std::string_view, std::uint32_t> mIds;
        // Recently used texts by a cheap hash: neighbouring cells mostly share their texts.
        std::array<std::uint32_t, 64> mRecent{};
    };

    // 32 bytes a cell. Row and column numbers beyond 32 bits and merges, all rare, are
    // kept aside in mWide.
    struct Packed {
        std::uint64_t dataAt; // block index << 32 | offset
        std::int32_t row;
        std::int32_t col;
        std::uint32_t type;
        std::uint32_t style;
        std::uint32_t formula;
        std::uint16_t dataSize;
        std::uint16_t wide; // 1: the numbers are those of mWide's entry for this cell
    };
    struct Wide {
        std::size_t index;
        std::int64_t row;
        std::int64_t col;
        std::int64_t mergeAcross;
        std::int64_t mergeDown;
    };

    // Chunks of records and blocks of values start small and double up to a limit, so a
    // small worksheet costs little and a large one few allocations.
    static constexpr std::size_t kFirstChunkRecords = 64;
    static constexpr std::size_t kGrowingChunks = 12;
    static constexpr std::size_t kLargestChunkRecords = kFirstChunkRecords << (kGrowingChunks - 1);
    static constexpr std::size_t kFirstBlockBytes = 4 << 10;
    static constexpr std::size_t kLargestBlockBytes = 4 << 20;

    const Packed& PackedAt(std::size_t index) const;
    static void* Allocate(std::size_t bytes);

    std::vector<std::unique_ptr<Packed, FreeDeleter>> mChunks;
    std::size_t mChunkUsed = 0;
    std::size_t mChunkSize = 0;
    std::vector<std::unique_ptr<char, FreeDeleter>> mBlocks;
    std::size_t mBlockUsed = 0;
    std::size_t mBlockSize = 0;
    std::size_t mSize = 0;
    std::vector<Wide> mWide;
    TextPool mTypes;
    TextPool mStyles;
    TextPool mFormulas;
};

} // namespace vellorin
