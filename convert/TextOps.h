#pragma once
// Byte-level text helpers shared by every parse step. Offsets are 0-based here;
// npos means "not found". Letter case is folded for ASCII letters only.

#include <cstdint>
#include <string>
#include <string_view>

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

// First occurrence of `needle` at or after `from`, ignoring letter case.
std::size_t FindNoCase(std::string_view text, std::string_view needle, std::size_t from = 0);

// The text before the first occurrence of `marker`; empty when there is none.
std::string_view CutBefore(std::string_view text, std::string_view marker);

// The text between the first double quote at or after `from` and the next one; empty
// when either quote is missing.
std::string_view QuotedValueFrom(std::string_view text, std::size_t from);

// The text from `from` up to the next double quote; empty when there is no quote after it.
std::string_view ValueUpToQuote(std::string_view text, std::size_t from);

// The leading decimal number (optional sign, digits, optional point and fraction),
// cut toward zero and clamped to the 64-bit range; 0 when the text begins with none.
std::int64_t LeadingNumber(std::string_view text);

// Removes the first occurrence of `needle` (ignoring case), if any.
void RemoveFirst(std::string& text, std::string_view needle);

// Removes every occurrence of `needle` (ignoring case) in one left-to-right pass.
void RemoveAll(std::string& text, std::string_view needle);

std::string_view TrimSpaces(std::string_view text);     // the space character only
std::string_view TrimWhiteSpace(std::string_view text); // space, tab, CR, LF, VT, FF

// Saturating addition, so hostile numbers never overflow.
std::int64_t AddSaturated(std::int64_t a, std::int64_t b);

} // namespace vellorin
