#include "BiffString.h"

#include "RecordFields.h"
#include "TextOps.h"

#include <algorithm>

namespace vellorin::xls {

std::size_t StringCursor::NextBoundary() const {
    if (!mContinues) {
        return mData.size();
    }
    const auto found = std::upper_bound(mContinues->begin(), mContinues->end(), mAt);
    return found == mContinues->end() ? mData.size() : *found;
}

bool StringCursor::Characters(BiffString& out, std::size_t count, bool wide, bool keepUnits) {
    std::uint32_t pendingHigh = 0;
    for (std::size_t k = 0; k < count;) {
        std::size_t boundary = NextBoundary();
        if (mAt >= boundary) {
            return false;
        }
        // Inside this record piece: as many characters as it holds.
        const std::size_t width = wide ? 2 : 1;
        while (k < count && mAt + width <= boundary) {
            std::uint32_t unit = wide ? Read16(mData, mAt) : Read8(mData, mAt);
            mAt += width;
            ++k;
            if (keepUnits) {
                out.UnitOffsets.push_back(static_cast<std::uint32_t>(out.Text.size()));
            }
            if (pendingHigh) {
                if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    AppendUtf8(out.Text,
                               0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                    pendingHigh = 0;
                    continue;
                }
                AppendUtf8(out.Text, 0xFFFD);
                pendingHigh = 0;
            }
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                pendingHigh = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                AppendUtf8(out.Text, 0xFFFD);
            } else {
                AppendUtf8(out.Text, unit);
            }
        }
        if (k < count) {
            if (mAt != boundary || boundary >= mData.size()) {
                return false;
            }
            // A CONTINUE record in the middle of the characters starts with their flags again.
            wide = (Read8(mData, mAt) & 1) != 0;
            ++mAt;
        }
    }
    if (pendingHigh) {
        AppendUtf8(out.Text, 0xFFFD);
    }
    return true;
}

bool StringCursor::Read(BiffString& out, bool shortCount, bool keepRuns) {
    out.Text.clear();
    out.Runs.clear();
    out.UnitOffsets.clear();
    const std::size_t header = shortCount ? 2 : 3;
    if (mAt + header > mData.size()) {
        return false;
    }
    const std::size_t count = shortCount ? Read8(mData, mAt) : Read16(mData, mAt);
    mAt += shortCount ? 1 : 2;
    const std::uint8_t flags = Read8(mData, mAt++);
    std::size_t runs = 0;
    std::size_t phonetic = 0;
    if (flags & 0x08) {
        if (mAt + 2 > mData.size()) {
            return false;
        }
        runs = Read16(mData, mAt);
        mAt += 2;
    }
    if (flags & 0x04) {
        if (mAt + 4 > mData.size()) {
            return false;
        }
        phonetic = Read32(mData, mAt);
        mAt += 4;
    }
    const bool keepUnits = keepRuns && runs > 0;
    if (!Characters(out, count, (flags & 1) != 0, keepUnits)) {
        return false;
    }
    if (runs > 0) {
        if (runs * 4 > mData.size() - std::min(mAt, mData.size())) {
            return false;
        }
        if (keepRuns) {
            out.Runs.reserve(runs);
            for (std::size_t r = 0; r < runs; ++r) {
                out.Runs.emplace_back(Read16(mData, mAt + 4 * r), Read16(mData, mAt + 4 * r + 2));
            }
        }
        mAt += runs * 4;
    }
    if (phonetic > mData.size() - std::min(mAt, mData.size())) {
        return false;
    }
    mAt += phonetic;
    return true;
}

bool StringCursor::ReadCharacters(BiffString& out, std::size_t count) {
    out.Text.clear();
    out.Runs.clear();
    out.UnitOffsets.clear();
    if (mAt >= mData.size()) {
        return count == 0;
    }
    const std::uint8_t flags = Read8(mData, mAt++);
    return Characters(out, count, (flags & 1) != 0, false);
}

std::string TextAt(std::string_view data, const std::vector<std::size_t>& continues, std::size_t at,
                   bool shortCount) {
    StringCursor cursor(data, &continues, at);
    BiffString text;
    cursor.Read(text, shortCount);
    return std::move(text.Text);
}

} // namespace vellorin::xls
