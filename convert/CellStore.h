#pragma once
// The cells of a worksheet, held compactly: each cell is a few bytes in a stream that
// records only what changed since the cell before (the row, the column when it is not the
// next one, the type, style and formula when they differ) followed by its value. Texts that
// repeat (types, style IDs, formulas) are stored once. A million cells cost a few
// megabytes beyond their values; the cells are read back in order.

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
        std::uint32_t TypeKey;  // equal for equal Type texts
    };

    // One cell's fields as slices of text held elsewhere, each already cut to its capacity.
    struct Fields {
        std::string_view Type;
        std::string_view Data;
        std::string_view Formula;
        std::string_view Style;
        std::int64_t MergeAcross = 0;
        std::int64_t MergeDown = 0;
    };

    CellStore();

    // The numbers the store gives a cell's type, style and formula texts; equal texts get
    // equal numbers until Clear.
    struct Keys {
        std::uint32_t Type = 0;
        std::uint32_t Style = 0;
        std::uint32_t Formula = 0;
    };
    std::uint32_t TypeKey(std::string_view type) { return mTypes.Intern(type); }
    std::uint32_t StyleKey(std::string_view style) { return mStyles.Intern(style); }
    std::uint32_t FormulaKey(std::string_view formula) { return mFormulas.Intern(formula); }

    // Stores the cell at the given row and column, copying its texts.
    void Add(const Fields& cell, std::int64_t row, std::int64_t col);
    // The same for a cell whose keys are known: they must be those of its texts.
    void Add(const Fields& cell, const Keys& keys, std::int64_t row, std::int64_t col);
    // The same for a record, whose text fields must already be cut to their capacities.
    void Add(const structCell& cell, std::int64_t row, std::int64_t col);
    std::size_t Size() const { return mSize; }
    bool Empty() const { return mSize == 0; }
    void Clear();

    // Lends the store the buffer of a large text that is being read from front to back:
    // the cells are then written into the bytes already read (memory already in use)
    // instead of into fresh blocks. `base` is the start of the buffer; LendUpTo(limit)
    // tells that the bytes before `limit` are read no more, and EndLoan hands over the
    // text itself, which the store keeps while its cells are in it. The pages of the
    // buffer past the cells are given back to the system.
    void BeginLoan(char* base);
    void LendUpTo(const char* limit) {
        const auto* end = reinterpret_cast<const unsigned char*>(limit);
        if (mLoanBase != nullptr && end > mLoanLimit) {
            mLoanLimit = const_cast<unsigned char*>(end);
        }
    }
    void EndLoan(std::string text);

    // Calls onCell(const View&) for every cell, in the order they were added.
    template <typename OnCell> void ForEach(OnCell&& onCell) const;

    // Number of distinct Style texts; StyleKey values run from 0 to this minus 1, in the
    // order the cells first use them (key 0 is the empty text).
    std::size_t StyleKeyCount() const { return mStyles.Size(); }
    std::string_view StyleOfKey(std::uint32_t key) const { return mStyles.Get(key); }
    // The same for the Type texts.
    std::size_t TypeKeyCount() const { return mTypes.Size(); }
    std::string_view TypeOfKey(std::uint32_t key) const { return mTypes.Get(key); }

    static structCell Record(const View& view);

private:
    // Distinct texts, each stored once, numbered in order of first appearance.
    class TextPool {
    public:
        // Its lookups hold slices of its own texts, which a copy would not own.
        TextPool() = default;
        TextPool(const TextPool&) = delete;
        TextPool& operator=(const TextPool&) = delete;
        TextPool(TextPool&&) = default;
        TextPool& operator=(TextPool&&) = default;

        std::uint32_t Intern(std::string_view text);
        std::string_view Get(std::uint32_t id) const { return mViews[id]; }
        std::size_t Size() const { return mTexts.size(); }
        void Clear();

    private:
        std::deque<std::string> mTexts;
        // Each text of mTexts, which never moves once stored, for a lookup without the
        // deque's arithmetic.
        std::vector<std::string_view> mViews;
        std::unordered_map<std::string_view, std::uint32_t> mIds;
        // Recently used texts by a cheap hash: neighbouring cells mostly share their texts.
        // Each holds the text itself: the texts never move once stored.
        struct Recent {
            std::string_view text;
            std::uint32_t id = 0;
        };
        std::array<Recent, 64> mRecent{};
    };

    // What the stream holds for each cell: a flags byte, then the fields it names.
    enum Flag : unsigned char {
        kRowChanged = 1,
        kColNotNext = 2, // otherwise the column is the one after the previous cell's
        kTypeChanged = 4,
        kStyleChanged = 8,
        kFormulaChanged = 16,
        kMerged = 32,
    };
    // The state a cell is told against.
    struct Previous {
        std::uint64_t row = 0;
        std::uint64_t col = 0;
        std::uint32_t type = 0;
        std::uint32_t style = 0;
        std::uint32_t formula = 0;
    };
    // Frees a block the store allocated; a block in a lent buffer is left alone.
    struct BlockDeleter {
        bool owned = true;
        void operator()(unsigned char* p) const {
            if (owned) {
                FreeDeleter()(p);
            }
        }
    };
    struct Block {
        std::unique_ptr<unsigned char, BlockDeleter> bytes;
        std::size_t size;
        std::size_t used;
    };

    // Blocks start small and double up to a limit, so a small worksheet costs little and a
    // large one few allocations. A cell never spans two blocks.
    static constexpr std::size_t kFirstBlockBytes = 4 << 10;
    static constexpr std::size_t kLargestBlockBytes = 4 << 20;

    unsigned char* Room(std::size_t bytes);
    static const unsigned char* Decode(const unsigned char* at, Previous& previous,
                                       std::int64_t& mergeAcross, std::int64_t& mergeDown,
                                       std::string_view& data);

    // The least room a block in a lent buffer starts with.
    static constexpr std::size_t kLeastLoanBlockBytes = 64 << 10;

    std::vector<Block> mBlocks;
    // The lent buffer: bytes [mLoanNext, mLoanLimit) are free for a block, and the last
    // block, when it lies in the buffer, may grow up to mLoanLimit. Null when none is lent.
    unsigned char* mLoanBase = nullptr;
    unsigned char* mLoanNext = nullptr;
    unsigned char* mLoanLimit = nullptr;
    bool mLoanBlockOpen = false;    // the last block lies in the lent buffer and may grow
    std::vector<std::string> mLent; // the texts whose buffers hold blocks
    Previous mLast;
    std::size_t mSize = 0;
    TextPool mTypes;
    TextPool mStyles;
    TextPool mFormulas;
};

template <typename OnCell> void CellStore::ForEach(OnCell&& onCell) const {
    Previous previous;
    for (const Block& block : mBlocks) {
        const unsigned char* at = block.bytes.get();
        const unsigned char* end = at + block.used;
        while (at < end) {
            View view{};
            at = Decode(at, previous, view.MergeAcross, view.MergeDown, view.Data);
            view.Row = static_cast<std::int64_t>(previous.row);
            view.Col = static_cast<std::int64_t>(previous.col);
            view.Type = mTypes.Get(previous.type);
            view.Formula = mFormulas.Get(previous.formula);
            view.Style = mStyles.Get(previous.style);
            view.StyleKey = previous.style;
            view.TypeKey = previous.type;
            onCell(static_cast<const View&>(view));
        }
    }
}

} // namespace vellorin
