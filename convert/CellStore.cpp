#include "CellStore.h"

#include "HugePages.h"

#include <cstring>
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
    mBlocks.clear();
    mBlockUsed = kBlockBytes;
    mSize = 0;
    mTypes.Clear();
    mStyles.Clear();
    mFormulas.Clear();
}

void CellStore::Add(const structCell& cell, std::int64_t row, std::int64_t col) {
    if (mSize % kChunkRecords == 0) {
        auto* chunk = static_cast<Packed*>(AllocateLarge(kChunkRecords * sizeof(Packed)));
        std::uninitialized_default_construct_n(chunk, kChunkRecords);
        mChunks.emplace_back(chunk);
    }
    Packed& packed = mChunks.back().get()[mSize % kChunkRecords];
    packed.row = row;
    packed.col = col;
    packed.mergeAcross = cell.MergeAcross;
    packed.mergeDown = cell.MergeDown;
    packed.type = mTypes.Intern(cell.Type);
    packed.style = mStyles.Intern(cell.Style);
    packed.formula = mFormulas.Intern(cell.Formula);
    const std::size_t size = cell.Data.size();
    if (mBlocks.empty() || mBlockUsed + size > kBlockBytes) {
        mBlocks.emplace_back(static_cast<char*>(AllocateLarge(kBlockBytes)));
        mBlockUsed = 0;
    }
    std::memcpy(mBlocks.back().get() + mBlockUsed, cell.Data.data(), size);
    packed.dataAt = (static_cast<std::uint64_t>(mBlocks.size() - 1) << 32) | mBlockUsed;
    packed.dataSize = static_cast<std::uint16_t>(size);
    mBlockUsed += size;
    ++mSize;
}

CellStore::View CellStore::At(std::size_t index) const {
    const Packed& packed = mChunks[index / kChunkRecords].get()[index % kChunkRecords];
    const char* block = mBlocks[packed.dataAt >> 32].get();
    return View{packed.row,
                packed.col,
                packed.mergeAcross,
                packed.mergeDown,
                mTypes.Get(packed.type),
                std::string_view(block + (packed.dataAt & 0xFFFFFFFFu), packed.dataSize),
                mFormulas.Get(packed.formula),
                mStyles.Get(packed.style),
                packed.style};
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
