#pragma once
// A worksheet text being cut down in place. It is the tail text[front, end) of a string, so
// a cut near the start moves the few bytes before it instead of all the bytes after it.
//
// The stripping steps search the whole text for elements that stand before or after the
// rows, and a worksheet is mostly rows. MarkQuietStretch finds, once, the stretch from the
// first row on in which no "<" can start such an element; Find skips it while its bytes
// stay as they are. Every change to the text goes through Erase, Truncate, RemoveAll or
// Changed, which keep the stretch true to the bytes (shifting, shortening or dropping it).

#include "TextOps.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vellorin {

// True when a "<" at `at`, followed by the bytes up to `end`, could start a start or end tag
// of the elements the stripping steps look for: Worksheet, WorksheetOptions, Table, Names,
// Column and ConditionalFormatting, in any letter case. A "<" with fewer than three bytes
// after it counts as one.
bool CouldStartStrippedTag(const char* at, const char* end);

// True when every match of `marker` starts with a "<" that CouldStartStrippedTag counts.
bool IsStrippedTagMarker(const Marker& marker);

class SheetText {
public:
    explicit SheetText(std::string& text) : mText(text) {}

    std::string_view View() const { return std::string_view(mText).substr(mFront); }
    char* Data() { return mText.data() + mFront; }
    std::size_t Size() const { return mText.size() - mFront; }

    // Removes `count` bytes at `at` (both within the text), moving whichever side of the
    // cut is shorter.
    void Erase(std::size_t at, std::size_t count) {
        at = std::min(at, Size());
        count = std::min(count, Size() - at);
        if (count == 0) {
            return;
        }
        const std::size_t tail = Size() - at - count;
        const std::size_t cut = mFront + at;
        if (at < tail) {
            Written(mFront, cut + count);
            std::memmove(Data() + count, Data(), at);
            mFront += count;
        } else {
            if (mQuiet && mQuietBegin >= cut + count) {
                mQuietBegin -= count; // the stretch moves whole, with the bytes after it
                mQuietEnd -= count;
            } else {
                Written(cut, mText.size());
            }
            std::memmove(Data() + at, Data() + at + count, tail);
            mText.resize(mText.size() - count);
        }
    }
    // Keeps the first `size` bytes.
    void Truncate(std::size_t size) {
        const std::size_t end = mFront + std::min(size, Size());
        Written(end, mText.size());
        mText.resize(end);
    }
    // Removes every occurrence of the marker (ignoring case) in one left-to-right pass.
    void RemoveAll(const Marker& marker) {
        std::size_t first = npos;
        const std::size_t size = vellorin::RemoveAll(Data(), Size(), marker, first);
        if (first != npos) {
            Written(mFront + first, mText.size());
        }
        mText.resize(mFront + size);
    }
    // To be called before the bytes [from, to) are written through Data().
    void Changed(std::size_t from, std::size_t to) { Written(mFront + from, mFront + to); }
    // Moves the text to the start of its string, which then holds nothing else.
    void Settle() {
        mQuiet = false;
        mText.erase(0, mFront);
        mFront = 0;
    }

    // Finds the stretch Find skips: from the first "<Row" up to the first "<" after it
    // that CouldStartStrippedTag counts. Without the instructions that make the search for
    // that "<" cheap, there is none.
    void MarkQuietStretch();

    // The first occurrence of the marker at or after `from`, ignoring case: the same as
    // FindNoCase(View(), marker, from).
    std::size_t Find(const Marker& marker, std::size_t from = 0) const {
        const std::string_view text = View();
        if (!mQuiet || !IsStrippedTagMarker(marker)) {
            return FindNoCase(text, marker, from);
        }
        const std::size_t begin = mQuietBegin - mFront;
        const std::size_t end = mQuietEnd - mFront;
        if (from < begin) {
            // Matches starting before the stretch, which may run on into it.
            const std::size_t hit =
                FindNoCase(text.substr(0, begin + marker.text.size() - 1), marker, from);
            if (hit != npos) {
                return hit;
            }
        }
        return FindNoCase(text, marker, std::max(from, end));
    }

private:
    // The bytes mText[from, to) change. A "<" in the stretch depends on itself and the
    // three bytes after it, so only the part of the stretch away from them is kept.
    void Written(std::size_t from, std::size_t to) {
        if (!mQuiet || to <= mQuietBegin || from >= mQuietEnd + kLookAhead) {
            return;
        }
        const std::size_t leftEnd =
            std::min(mQuietEnd, from >= kLookAhead ? from - kLookAhead : std::size_t{0});
        const std::size_t rightBegin = std::max(mQuietBegin, to);
        const std::size_t left = leftEnd > mQuietBegin ? leftEnd - mQuietBegin : 0;
        const std::size_t right = mQuietEnd > rightBegin ? mQuietEnd - rightBegin : 0;
        if (left == 0 && right == 0) {
            mQuiet = false;
        } else if (left >= right) {
            mQuietEnd = leftEnd;
        } else {
            mQuietBegin = rightBegin;
        }
    }

    static constexpr std::size_t kLookAhead = 3;

    std::string& mText;
    std::size_t mFront = 0;
    // mText[mQuietBegin, mQuietEnd), when mQuiet: no "<" there could start a stripped tag.
    bool mQuiet = false;
    std::size_t mQuietBegin = 0;
    std::size_t mQuietEnd = 0;
};

} // namespace vellorin
