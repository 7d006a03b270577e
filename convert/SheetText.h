#pragma once
// A worksheet text being cut down in place. It is the tail text[front, end) of a string, so
// a cut near the start moves the few bytes before it instead of all the bytes after it.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vellorin {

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
        const std::size_t tail = Size() - at - count;
        if (at < tail) {
            std::memmove(Data() + count, Data(), at);
            mFront += count;
        } else {
            std::memmove(Data() + at, Data() + at + count, tail);
            mText.resize(mText.size() - count);
        }
    }
    // Keeps the first `size` bytes.
    void Truncate(std::size_t size) { mText.resize(mFront + std::min(size, Size())); }
    // Moves the text to the start of its string, which then holds nothing else.
    void Settle() {
        mText.erase(0, mFront);
        mFront = 0;
    }

private:
    std::string& mText;
    std::size_t mFront = 0;
};

} // namespace vellorin
