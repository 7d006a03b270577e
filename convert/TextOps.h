#pragma once
// Byte-level text helpers shared by every parse step. Offsets are 0-based here;
// npos means "not found". Letter case is folded for ASCII letters only.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Simd.h"

namespace vellorin {

inline constexpr std::size_t npos = std::string_view::npos;

inline char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (FoldCase(text[i]) != FoldCase(prefix[i])) {
            return false;
        }
    }
    return true;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsWithNoCase(a, b);
}

// The text with its ASCII letters in lower case, as a key for case-insensitive lookups.
std::string FoldText(std::string_view text);

constexpr bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A fragment prepared for searching: candidates are filtered on two neighbouring bytes,
// then checked whole. The pair is the last punctuation byte followed by a letter ("/C" of
// "</Cell>"), far rarer in markup than a bracket alone; failing that the first punctuation
// byte. Letters match in either case: (byte | mask) == value.
struct Marker {
    constexpr explicit Marker(std::string_view fragment) : text(fragment) {
        std::size_t pair = text.size();
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            if (!IsAsciiLetter(text[i]) && IsAsciiLetter(text[i + 1])) {
                pair = i;
            }
        }
        if (pair == text.size()) {
            pair = 0;
            while (pair < text.size() && IsAsciiLetter(text[pair])) {
                ++pair;
            }
            if (pair == text.size()) {
                pair = 0;
            }
        }
        p0 = pair;
        p1 = pair + 1 < text.size() ? pair + 1 : pair;
        p2 = text.empty() ? 0 : text.size() - 1;
        if (!text.empty()) {
            SetTest(text[p0], mask0, value0);
            SetTest(text[p1], mask1, value1);
            SetTest(text[p2], mask2, value2);
        }
    }

    std::string_view text;
    std::size_t p0 = 0;
    std::size_t p1 = 0;
    // The last byte, a third filter where the search is wide enough to afford it: it tells
    // "<Column " from the far more frequent "<Cell ".
    std::size_t p2 = 0;
    unsigned char mask0 = 0, value0 = 0, mask1 = 0, value1 = 0, mask2 = 0, value2 = 0;

private:
    static constexpr void SetTest(char c, unsigned char& mask, unsigned char& value) {
        mask = IsAsciiLetter(c) ? 0x20 : 0;
        value = static_cast<unsigned char>(static_cast<unsigned char>(c) | mask);
    }
};

// First occurrence of the marker at or after `from`, ignoring letter case.
std::size_t FindNoCase(std::string_view text, const Marker& marker, std::size_t from = 0);

// First occurrence of `needle` at or after `from`, ignoring letter case.
inline std::size_t FindNoCase(std::string_view text, std::string_view needle,
                              std::size_t from = 0) {
    return FindNoCase(text, Marker(needle), from);
}

// First occurrence of the byte `c` at or after `from`: std::string_view::find for the short
// texts of attributes and values, without a call per search.
using simd::FindByte;

// Byte-for-byte equality of two short texts, eight bytes at a time.
inline bool SameBytes(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    const auto word = [](const char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    for (std::size_t i = 0; i + 8 < size; i += 8) {
        if (word(a.data() + i) != word(b.data() + i)) {
            return false;
        }
    }
    return word(a.data() + size - 8) == word(b.data() + size - 8);
}

// The text before the first occurrence of `marker`; empty when there is none.
std::string_view CutBefore(std::string_view text, std::string_view marker);

// The text from `from` up to the next double quote; empty when there is no quote after it.
inline std::string_view ValueUpToQuote(std::string_view text, std::size_t from) {
    if (from > text.size()) {
        return {};
    }
    const std::size_t close = FindByte(text, '"', from);
    if (close == npos) {
        return {};
    }
    return text.substr(from, close - from);
}

// The text between the first double quote at or after `from` and the next one; empty
// when either quote is missing.
inline std::string_view QuotedValueFrom(std::string_view text, std::size_t from) {
    const std::size_t open = FindByte(text, '"', from);
    if (open == npos) {
        return {};
    }
    return ValueUpToQuote(text, open + 1);
}

inline bool IsUtf8Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The number of bytes of the UTF-8 sequence that starts at `at`: 1 for ASCII and for any
// byte that does not start a well-formed sequence (`at` must lie inside the text).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t at);

// True when every byte of the text belongs to a well-formed UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// Appends a code point (at most U+10FFFF) as its UTF-8 sequence.
void AppendUtf8(std::string& out, char32_t codePoint);

// The position `count` characters after `at`, or the end of the text.
inline std::size_t SkipCharacters(std::string_view text, std::size_t at, std::size_t count) {
    for (; count > 0 && at < text.size(); --count) {
        at += static_cast<unsigned char>(text[at]) < 0x80 ? 1 : Utf8SequenceLength(text, at);
    }
    return at < text.size() ? at : text.size();
}

// The leading decimal number (optional sign, digits, optional point and fraction),
// cut toward zero and clamped to the 64-bit range; 0 when the text begins with none.
std::int64_t LeadingNumber(std::string_view text);

// Removes the first occurrence of `needle` (ignoring case), if any.
void RemoveFirst(std::string& text, std::string_view needle);

// Removes every occurrence of the marker (ignoring case) in one left-to-right pass.
void RemoveAll(std::string& text, const Marker& marker);
// The same for the `size` bytes at `data`, returning how many are left.
std::size_t RemoveAll(char* data, std::size_t size, const Marker& marker);
// The same, setting `first` to where the first occurrence stood (npos when there is none):
// the bytes before it are left as they were.
std::size_t RemoveAll(char* data, std::size_t size, const Marker& marker, std::size_t& first);
inline void RemoveAll(std::string& text, std::string_view needle) {
    RemoveAll(text, Marker(needle));
}

std::string_view TrimSpaces(std::string_view text);     // the space character only
std::string_view TrimWhiteSpace(std::string_view text); // space, tab, CR, LF, VT, FF

// Saturating addition, so hostile numbers never overflow.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b);

} // namespace vellorin
