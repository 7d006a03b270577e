#pragma once
// Strings of BIFF8 records: 16-bit and 8-bit counted Unicode strings, compressed (one byte a
// character) or not, with rich-text runs and phonetic blocks, read across the CONTINUE
// records that split them.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vellorin::xls {

struct BiffString {
    std::string Text; // UTF-8
    // Rich-text runs: (index of the first character, in UTF-16 units; FONT index).
    std::vector<std::pair<std::uint16_t, std::uint16_t>> Runs;
    // Cumulative UTF-16 units of Text, kept only for rich strings: Units[k] is the byte
    // offset of the UTF-16 unit k in Text.
    std::vector<std::uint32_t> UnitOffsets;
};

// Reads strings from record data that may be split by CONTINUE records at `continues`
// (offsets into `data` where a continued record starts); a split inside the characters of a
// string starts with a new flags byte there.
class StringCursor {
public:
    StringCursor(std::string_view data, const std::vector<std::size_t>* continues = nullptr,
                 std::size_t at = 0)
        : mData(data), mContinues(continues), mAt(at) {}

    // A string with a 16-bit character count (XLUnicodeString); `shortCount` for an 8-bit
    // count (ShortXLUnicodeString). False when the data ends first.
    bool Read(BiffString& out, bool shortCount = false, bool keepRuns = false);
    // Characters with the flags byte before them but no count (XLUnicodeStringNoCch).
    bool ReadCharacters(BiffString& out, std::size_t count);
    std::size_t At() const { return mAt; }
    void Skip(std::size_t n) { mAt = mAt + n > mData.size() ? mData.size() : mAt + n; }
    bool AtEnd() const { return mAt >= mData.size(); }

private:
    bool Characters(BiffString& out, std::size_t count, bool wide, bool keepUnits);
    std::size_t NextBoundary() const;

    std::string_view mData;
    const std::vector<std::size_t>* mContinues;
    std::size_t mAt;
};

// The text of the string at `at` in record data split at `continues`: as much of it as the
// data holds when the data ends first.
std::string TextAt(std::string_view data, const std::vector<std::size_t>& continues, std::size_t at,
                   bool shortCount = false);

} // namespace vellorin::xls
