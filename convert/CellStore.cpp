/*
 * Stores worksheet cells as a byte stream. Each Add turns the type, style and formula texts into
 * numbers through three text pools, reserves room for the largest form the cell can take, and
 * writes a flags byte, varints for just the fields that differ from the previous cell, then the
 * data bytes. Decode undoes one cell against a running Previous, so the stream is read from its
 * start, in order. Room takes blocks from growing allocations or, during a loan, from the
 * already-read part of a caller's text buffer, which EndLoan then keeps.
 */
#include "CellStore.h"

#include "HugePages.h"
#include "TextOps.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace vellorin {

namespace {

// A cheap hash of a text's length and its first and last eight bytes: enough to tell
// apart the few texts a run of neighbouring cells uses.
std::size_t RecentSlot(std::string_view text, std::size_t slots) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    // Texts of 8 bytes or more use their first and last 8 bytes raw, overlapping when shorter than
    // 16; shorter ones pack every byte into head and leave tail at 0.
    if (text.size() >= sizeof head) {
        std::memcpy(&head, text.data(), sizeof head);
        std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
    } else {
        for (const char c : text) {
            head = head << 8 | static_cast<unsigned char>(c);
        }
    }
    const std::uint64_t hash =
        (head * 0x9E3779B97F4A7C15u) ^ (tail * 0xC2B2AE3D27D4EB4Fu) ^ text.size();
    return static_cast<std::size_t>(hash >> 32) % slots;
}

} // namespace

std::uint32_t CellStore::TextPool::Intern(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const std::size_t slot = RecentSlot(text, mRecent.size());
    if (SameBytes(mRecent[slot].text, text)) {
        return mRecent[slot].id;
    }
    std::uint32_t id;
    const auto it = mIds.find(text);
    if (it != mIds.end()) {
        id = it->second;
    } else {
        id = static_cast<std::uint32_t>(mTexts.size());
        // A deque append never moves stored strings, so the views kept in mViews, mIds and mRecent
        // stay valid.
        mTexts.emplace_back(text);
        mViews.emplace_back(mTexts.back());
        // The map key views the stored copy, not the caller's text, which may not outlive the
        // call.
        mIds.emplace(mTexts.back(), id);
    }
    mRecent[slot] = {mTexts[id], id};
    return id;
}

void CellStore::TextPool::Clear() {
    // Id 0 is the empty text.
    mIds.clear();
    mTexts.clear();
    mViews.clear();
    mTexts.emplace_back();
    mViews.emplace_back(mTexts.back());
    mRecent.fill({});
}

namespace {

// Writes 7 bits per byte, lowest first, with the high bit marking that more follow; e.g. 300
// becomes 0xAC 0x02.
void PutVarint(unsigned char*& at, std::uint64_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<unsigned char>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<unsigned char>(value);
}

std::uint64_t GetVarint(const unsigned char*& at) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return value;
        }
    }
}

// Signed numbers as small unsigned ones: 0, -1, 1, -2, ... become 0, 1, 2, 3, ...
std::uint64_t ZigZag(std::uint64_t value) {
    // Shifts left and XORs with all ones when the sign bit is set; e.g. -1 gives 0xFF...FE XOR all
    // ones = 1.
    return (value << 1) ^ (0 - (value >> 63));
}

std::uint64_t UnZigZag(std::uint64_t value) {
    return (value >> 1) ^ (0 - (value & 1));
}

constexpr std::size_t kMostVarint = 10;

} // namespace

CellStore::CellStore() {
    // Clearing first seeds each pool with the empty text as id 0, the id Previous's zero keys
    // refer to.
    Clear();
}

void CellStore::Clear() {
    mBlocks.clear();
    mLent.clear();
    mLoanBase = nullptr;
    mLoanNext = nullptr;
    mLoanLimit = nullptr;
    mLoanBlockOpen = false;
    mLast = Previous{};
    mSize = 0;
    mTypes.Clear();
    mStyles.Clear();
    mFormulas.Clear();
}

void CellStore::BeginLoan(char* base) {
    // A block opened in an earlier loan is frozen at what it holds, so it cannot grow into the new
    // buffer.
    if (mLoanBlockOpen) {
        mBlocks.back().size = mBlocks.back().used;
        mLoanBlockOpen = false;
    }
    mLoanBase = reinterpret_cast<unsigned char*>(base);
    mLoanNext = mLoanBase;
    mLoanLimit = mLoanBase;
}

void CellStore::EndLoan(std::string text) {
    if (mLoanBase == nullptr) {
        return;
    }
    if (mLoanBlockOpen) {
        Block& last = mBlocks.back();
        // Moving mLoanNext to the end of the open block makes used cover every cell byte in the
        // buffer.
        mLoanNext = last.bytes.get() + last.used;
        last.size = last.used; // the pages after it are given back
        mLoanBlockOpen = false;
    }
    const std::size_t used = static_cast<std::size_t>(mLoanNext - mLoanBase);
    mLoanBase = nullptr;
    mLoanNext = nullptr;
    mLoanLimit = nullptr;
    if (used == 0) {
        return; // no cell went into the buffer: the text goes with the caller's
    }
    // A heap string keeps its buffer when it is moved.
    mLent.push_back(std::move(text));
    std::string& kept = mLent.back();
    ReleasePages(kept.data() + used, kept.capacity() - used);
}

unsigned char* CellStore::Room(std::size_t bytes) {
    // The last block, owned or lent, is used while it has room; its used count moves only after
    // Add writes.
    if (!mBlocks.empty() && mBlocks.back().size - mBlocks.back().used >= bytes) {
        Block& block = mBlocks.back();
        return block.bytes.get() + block.used;
    }
    if (mLoanBase != nullptr) {
        if (mLoanBlockOpen) {
            Block& last = mBlocks.back();
            // LendUpTo may have raised the limit since the block opened, so the block first grows
            // to it; e.g. a block opened at the buffer's start, with the limit now 200000 bytes
            // in, grows to 200000.
            last.size = static_cast<std::size_t>(mLoanLimit - last.bytes.get());
            if (last.size - last.used >= bytes) {
                return last.bytes.get() + last.used;
            }
            last.size = last.used;
            mLoanNext = last.bytes.get() + last.used;
            mLoanBlockOpen = false;
        }
        const auto room = static_cast<std::size_t>(mLoanLimit - mLoanNext);
        // A new block in the buffer needs at least 64 KiB free and the request; a smaller gap
        // sends the cell to an allocated block instead.
        if (room >= std::max(bytes, kLeastLoanBlockBytes)) {
            mBlocks.push_back(
                {std::unique_ptr<unsigned char, BlockDeleter>(mLoanNext, BlockDeleter{false}), room,
                 0});
            mLoanBlockOpen = true;
            return mLoanNext;
        }
    }
    // Owned blocks run 4 KiB, 8 KiB, 16 KiB and so on up to 4 MiB; after a large lent block the
    // cap applies, and after a small frozen one the 4 KiB floor.
    std::size_t size =
        mBlocks.empty()
            ? kFirstBlockBytes
            : std::min(std::max(mBlocks.back().size * 2, kFirstBlockBytes), kLargestBlockBytes);
    size = std::max(size, bytes);
    void* p = size >= (std::size_t{2} << 20) ? AllocateLarge(size) : std::malloc(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    mBlocks.push_back({std::unique_ptr<unsigned char, BlockDeleter>(static_cast<unsigned char*>(p),
                                                                    BlockDeleter{true}),
                       size, 0});
    return mBlocks.back().bytes.get();
}

void CellStore::Add(const structCell& cell, std::int64_t row, std::int64_t col) {
    Add(Fields{cell.Type, cell.Data, cell.Formula, cell.Style, cell.MergeAcross, cell.MergeDown},
        row, col);
}

void CellStore::Add(const Fields& cell, std::int64_t row, std::int64_t col) {
    Add(cell, Keys{TypeKey(cell.Type), StyleKey(cell.Style), FormulaKey(cell.Formula)}, row, col);
}

void CellStore::Add(const Fields& cell, const Keys& keys, std::int64_t row, std::int64_t col) {
    const std::uint32_t type = keys.Type;
    const std::uint32_t style = keys.Style;
    const std::uint32_t formula = keys.Formula;
    const std::size_t size = cell.Data.size();
    // Reserves at least the most the cell can take (flags byte, widest varints, data), so the
    // whole cell fits in one block and start stays valid while writing.
    unsigned char* const start = Room(1 + 7 * kMostVarint + 3 * 5 + size);
    unsigned char* at = start + 1;
    unsigned char flags = 0;
    // Differences are taken modulo 2^64, so every pair of 64-bit numbers has one.
    const auto urow = static_cast<std::uint64_t>(row);
    const auto ucol = static_cast<std::uint64_t>(col);
    // E.g. cells (5,1), (5,2), (5,3), (6,1) from a fresh store: the first writes row delta 5 and
    // column delta 1, the next two write neither, the fourth writes row +1 and column 1 - 3 = -2.
    if (mSize == 0 || urow != mLast.row) {
        flags |= kRowChanged;
        PutVarint(at, ZigZag(urow - mLast.row));
    }
    if (mSize == 0 || ucol != mLast.col + 1) {
        flags |= kColNotNext;
        PutVarint(at, ZigZag(ucol - mLast.col));
    }
    // Previous starts at key 0, the empty text, so a first cell with empty type, style or formula
    // writes none of them.
    if (type != mLast.type) {
        flags |= kTypeChanged;
        PutVarint(at, type);
    }
    if (style != mLast.style) {
        flags |= kStyleChanged;
        PutVarint(at, style);
    }
    if (formula != mLast.formula) {
        flags |= kFormulaChanged;
        PutVarint(at, formula);
    }
    // Merges are written only when non-zero; Decode reads their absence as 0.
    if (cell.MergeAcross != 0 || cell.MergeDown != 0) {
        flags |= kMerged;
        PutVarint(at, ZigZag(static_cast<std::uint64_t>(cell.MergeAcross)));
        PutVarint(at, ZigZag(static_cast<std::uint64_t>(cell.MergeDown)));
    }
    PutVarint(at, size);
    if (size > 0) {
        std::memcpy(at, cell.Data.data(), size);
        at += size;
    }
    *start = flags;
    mBlocks.back().used += static_cast<std::size_t>(at - start);
    mLast = Previous{urow, ucol, type, style, formula};
    ++mSize;
}

const unsigned char* CellStore::Decode(const unsigned char* at, Previous& previous,
                                       std::int64_t& mergeAcross, std::int64_t& mergeDown,
                                       std::string_view& data) {
    // Fields are read in exactly the order Add wrote them; a change to one side must be matched in
    // the other.
    const unsigned char flags = *at++;
    if ((flags & kRowChanged) != 0) {
        previous.row += UnZigZag(GetVarint(at));
    }
    previous.col =
        (flags & kColNotNext) != 0 ? previous.col + UnZigZag(GetVarint(at)) : previous.col + 1;
    if ((flags & kTypeChanged) != 0) {
        previous.type = static_cast<std::uint32_t>(GetVarint(at));
    }
    if ((flags & kStyleChanged) != 0) {
        previous.style = static_cast<std::uint32_t>(GetVarint(at));
    }
    if ((flags & kFormulaChanged) != 0) {
        previous.formula = static_cast<std::uint32_t>(GetVarint(at));
    }
    mergeAcross = 0;
    mergeDown = 0;
    if ((flags & kMerged) != 0) {
        mergeAcross = static_cast<std::int64_t>(UnZigZag(GetVarint(at)));
        mergeDown = static_cast<std::int64_t>(UnZigZag(GetVarint(at)));
    }
    const std::size_t size = GetVarint(at);
    data = std::string_view(reinterpret_cast<const char*>(at), size);
    return at + size;
}

structCell CellStore::Record(const View& view) {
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
