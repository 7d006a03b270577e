#include "CellStore.h"

#include "HugePages.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <memory>

namespace vellorin {

static_assert(structCell::DataCapacity < 65536, "a value's size must fit the packed record");

std::uint32_t CellStore::TextPool::Intern(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const std::size_t slot =
        (text.size() * 31 + static_cast<unsigned char>(text.front()) * 7 +
         static_cast<unsigned char>(text.back())) %
        mRecent.size();
    const std::uint32_t recent = mRecent[slot];
    if (mTexts[recent] == text) {
        return recent;
    }
    std::uint32_t id;
    const auto it = mIds.find(text);
    if (it != mIds.end()) {
        id = it->second;
    } else {
        id = static_cast<std::uint32_t>(mTexts.size());
        mTexts.emplace_back(text);
        mIds.emplace(mTexts.back(), id);
    }
    mRecent[slot] = id;
    return id;
}

void CellStore::TextPool::Clear() {
    // Id 0 is the empty text.
    mIds.clear();
    mTexts.clear();
    mTexts.emplace_back();
    mRecent.fill(0);
}

CellStore::CellStore() { Clear(); }

void CellStore::Clear() {
    mChunks.clear();
    mChunkUsed = 0;
    mChunkSize = 0;
    mBlocks.clear();
    mBlockUsed = 0;
    mBlockSize = 0;
    mSize = 0;
    mWide.clear();
    mTypes.Clear();
    mStyles.Clear();
    mFormulas.Clear();
}

void* CellStore::Allocate(std::size_t bytes) {
    if (bytes >= (std::size_t{2} << 20)) {
        return AllocateLarge(bytes);
    }
    void* p = std::malloc(bytes);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

const CellStore::Packed& CellStore::PackedAt(std::size_t index) const {
    // Chunk k < kGrowingChunks holds kFirstChunkRecords << k records and starts at
    // kFirstChunkRecords * (2^k - 1); every later chunk holds kLargestChunkRecords.
    constexpr std::size_t kGrowingRecords = kFirstChunkRecords * ((std::size_t{1} << kGrowingChunks) - 1);
    if (index >= kGrowingRecords) {
        const std::size_t rest = index - kGrowingRecords;
        return mChunks[kGrowingChunks + rest / kLargestChunkRecords]
            .get()[rest % kLargestChunkRecords];
    }
    const std::size_t scaled = index / kFirstChunkRecords + 1;
    const auto chunk = static_cast<std::size_t>(std::bit_width(scaled) - 1);
    const std::size_t start = kFirstChunkRecords * ((std::size_t{1} << chunk) - 1);
    return mChunks[chunk].get()[index - start];
}

void CellStore::Add(const structCell& cell, std::int64_t row, std::int64_t col) {
    if (mChunkUsed == mChunkSize) {
        const std::size_t records =
            mChunks.size() < kGrowingChunks ? kFirstChunkRecords << mChunks.size()
                                            : kLargestChunkRecords;
        mChunks.emplace_back(static_cast<Packed*>(Allocate(records * sizeof(Packed))));
        mChunkSize = records;
        mChunkUsed = 0;
    }
    Packed& packed = mChunks.back().get()[mChunkUsed];
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    const bool wide = row < kLow || row > kHigh || col < kLow || col > kHigh ||
                      cell.MergeAcross != 0 || cell.MergeDown != 0;
    if (wide) {
        mWide.push_back({mSize, row, col, cell.MergeAcross, cell.MergeDown});
        packed.row = 0;
        packed.col = 0;
    } else {
        packed.row = static_cast<std::int32_t>(row);
        packed.col = static_cast<std::int32_t>(col);
    }
    packed.wide = wide ? 1 : 0;
    packed.type = mTypes.Intern(cell.Type);
    packed.style = mStyles.Intern(cell.Style);
    packed.formula = mFormulas.Intern(cell.Formula);
    const std::size_t size = cell.Data.size();
    if (mBlocks.empty() || mBlockUsed + size > mBlockSize) {
        mBlockSize = std::min(mBlockSize == 0 ? kFirstBlockBytes : mBlockSize * 2,
                              kLargestBlockBytes);
        mBlocks.emplace_back(static_cast<char*>(Allocate(mBlockSize)));
        mBlockUsed = 0;
    }
    if (size > 0) {
        std::memcpy(mBlocks.back().get() + mBlockUsed, cell.Data.data(), size);
    }
    packed.dataAt = (static_cast<std::uint64_t>(mBlocks.size() - 1) << 32) | mBlockUsed;
    packed.dataSize = static_cast<std::uint16_t>(size);
    mBlockUsed += size;
    ++mChunkUsed;
    ++mSize;
}

CellStore::View CellStore::At(std::size_t index) const {
    const Packed& packed = PackedAt(index);
    const char* block = mBlocks[packed.dataAt >> 32].get();
    View view{packed.row,
              packed.col,
              0,
              0,
              mTypes.Get(packed.type),
              std::string_view(block + (packed.dataAt & 0xFFFFFFFFu), packed.dataSize),
              mFormulas.Get(packed.formula),
              mStyles.Get(packed.style),
              packed.style};
    if (packed.wide != 0) {
        const auto it = std::lower_bound(mWide.begin(), mWide.end(), index,
                                         [](const Wide& w, std::size_t i) { return w.index < i; });
        view.Row = it->row;
        view.Col = it->col;
        view.MergeAcross = it->mergeAcross;
        view.MergeDown = it->mergeDown;
    }
    return view;
}

structCell CellStore::Record(std::size_t index) const {
    const View view = At(index);
    structCell cell;
    cell.Row = view.Row;
    cell.Col = view.Col;
    cell.Type = view.Type;
    cell.MergeAcross = view.MergeAcross;
    cell.Data = view.Data;
    cell.Formula = view.Formula;
    cell.Style = view.Style;
    cell.MergeDown = view.MergeDown;
    return cell;
}

} // namespace vellorin
