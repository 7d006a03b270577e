#pragma once
// The one reader of the 2003 text's tags and attributes, shared by the converter and the
// loss report so that the two never disagree about what a tag holds.
//
// The converter reads an attribute's value in one of two ways. Where the attribute name
// is found and the value read a fixed distance on, the characters expected there (the "="
// and the opening quote) are stepped over without being looked at; they are stepped over
// as whole characters, so a non-ASCII character standing in their place is passed whole
// and never cut. Elsewhere the value lies between the first quote after the name and the
// next one. Attributes that only the report reads are taken as name="value" pairs.

#include "TextOps.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin {

// What follows an attribute name before its value, stepped over unchecked.
inline constexpr std::size_t kEqualsAndQuote = 2; // ="
inline constexpr std::size_t kQuoteOnly = 1;      // " after a name given with its "="

// The value of the attribute whose name of `nameSize` bytes stands at `nameAt`: from
// `unchecked` characters after the name up to the next double quote; empty when no
// quote follows.
inline std::string_view ValueAfterName(std::string_view text, std::size_t nameAt,
                                       std::size_t nameSize,
                                       std::size_t unchecked = kEqualsAndQuote) {
    return ValueUpToQuote(text, SkipCharacters(text, nameAt + nameSize, unchecked));
}

// The value after the first occurrence of `name` in `segment`; false when it is absent.
bool FindValueAfterName(std::string_view segment, std::string_view name, std::string_view& value,
                        std::size_t unchecked = kEqualsAndQuote);

// The number a Column element gives an attribute (named with its "="): the value after the
// name, trimmed of blanks; false when the attribute is absent.
bool ColumnNumber(std::string_view element, std::string_view nameWithEquals, std::int64_t& value);

// Where the first occurrence of each of `names` (each after its "ss:" prefix) stands in
// `text`, npos when absent; the value of each is then QuotedValueFrom(text, at). One pass
// over the colons finds them all.
// Inlined, as it is on the path of every cell.
template <std::size_t N>
[[gnu::always_inline]] inline std::array<std::size_t, N>
FindPrefixedNames(std::string_view text, const std::array<std::string_view, N>& names) {
    constexpr std::size_t kPrefixSize = std::string_view("ss").size();
    std::array<std::size_t, N> at;
    at.fill(npos);
    std::size_t missing = N;
    for (std::size_t colon = FindByte(text, ':', kPrefixSize); colon != npos && missing > 0;
         colon = FindByte(text, ':', colon + 1)) {
        if (FoldCase(text[colon - 2]) != 's' || FoldCase(text[colon - 1]) != 's') {
            continue;
        }
        const std::string_view rest = text.substr(colon + 1);
        if (rest.empty()) {
            break;
        }
        const char first = FoldCase(rest.front());
        for (std::size_t i = 0; i < N; ++i) {
            if (at[i] == npos && first == FoldCase(names[i].front()) &&
                StartsWithNoCase(rest, names[i])) {
                at[i] = colon - kPrefixSize;
                --missing;
            }
        }
    }
    return at;
}

// The attributes of a Cell element the converter reads, in the order they are applied.
enum CellAttribute { kCellIndex, kCellStyleId, kCellMergeAcross, kCellMergeDown, kCellFormula };
inline constexpr std::array<std::string_view, 5> kCellAttributeNames = {
    "Index", "StyleID", "MergeAcross", "MergeDown", "Formula"};

inline constexpr std::string_view kDataTypeName = "ss:Type";

// The type a Data element's content (after "<Data ") names, when it names one.
inline bool FindDataType(std::string_view dataPart, std::string_view& type) {
    static constexpr Marker kType(kDataTypeName);
    const std::size_t at = StartsWithNoCase(dataPart, kType.text) ? 0 : FindNoCase(dataPart, kType);
    if (at == npos) {
        return false;
    }
    type = QuotedValueFrom(dataPart, at);
    return true;
}

// The code of a condition's qualifier text, ignoring case: 1 Between to 8 NotEqual, 0 for
// any other text.
std::int64_t QualifierCode(std::string_view qualifier);

// The inline style of a condition's Format element, its quotes removed; empty when the
// condition has no Format element. `buffer` holds the text when cutting joins it.
std::string_view FormatStyle(std::string_view condition, std::string& buffer);

// The content of the first <open>...</close> in `text`; empty when absent or unclosed.
std::string_view ElementText(std::string_view text, std::string_view open, std::string_view close);

// The start tag that begins at `at`, through its ">", or the rest of the text.
inline std::string_view TagAt(std::string_view text, std::size_t at) {
    const std::size_t end = FindByte(text, '>', at);
    return text.substr(at, end == npos ? npos : end - at + 1);
}

// The element segment of the first `open` in `text`: from its "<" up to, not including,
// the next ">"; empty when either is missing.
std::string_view ElementSegment(std::string_view text, std::string_view open);

// The attributes of one start tag, walked as name="value" pairs, for what only the report
// reads; the walk ends at the first text of another shape.
template <typename OnAttribute>
void ForEachAttribute(std::string_view tag, OnAttribute&& onAttribute) {
    std::size_t at = FindByte(tag, ' ');
    while (at != npos && at < tag.size()) {
        while (at < tag.size() && tag[at] == ' ') {
            ++at;
        }
        const std::size_t eq = FindByte(tag, '=', at);
        if (eq == npos || eq + 1 >= tag.size() || tag[eq + 1] != '"') {
            return;
        }
        const std::size_t close = FindByte(tag, '"', eq + 2);
        if (close == npos) {
            return;
        }
        onAttribute(tag.substr(at, eq - at), tag.substr(eq + 2, close - eq - 2));
        at = close + 1;
    }
}

// The value of the name="value" pair `name` in a start tag; empty when absent.
std::string_view PairValue(std::string_view tag, std::string_view name);

} // namespace vellorin
