#pragma once
// The text operations of the reference model, the slow and obvious way: positions
// count from 1, searches and comparisons ignore ASCII letter case, and a
// search that finds nothing gives 0.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace vellorin::reference::text {

using Int = std::int64_t;

inline constexpr Int MaxInt = std::numeric_limits<Int>::max();
inline constexpr Int MinInt = std::numeric_limits<Int>::min();

Int Len(const std::string& text);

// Position of the first occurrence of `fragment` at or after `start`; 0 when none.
Int Find(const std::string& text, const std::string& fragment, Int start = 1);
bool Contains(const std::string& text, const std::string& fragment);
bool SameText(const std::string& a, const std::string& b);

std::string Left(const std::string& text, Int n);       // the first n characters
std::string Before(const std::string& text, Int p);     // the first p - 1 characters
std::string From(const std::string& text, Int p);       // from position p to the end
std::string After(const std::string& text, Int p);      // from position p + 1
std::string Mid(const std::string& text, Int p, Int n); // n characters from position p
std::string Right(const std::string& text, Int n);      // the last n characters

// The text before the first `fragment`; empty text when there is none.
std::string CutBefore(const std::string& text, const std::string& fragment);
std::string RemoveFirst(const std::string& text, const std::string& fragment);
// One left-to-right pass over the non-overlapping occurrences.
std::string ReplaceAll(const std::string& text, const std::string& fragment,
                       const std::string& replacement);
std::string RemoveAll(const std::string& text, const std::string& fragment);
std::string TrimBlanks(const std::string& text);     // the space character only
std::string TrimWhiteSpace(const std::string& text); // space, tab, CR, LF, VT, FF

// The text between the double quote at or after `from` and the next one.
std::string QuotedValue(const std::string& text, Int from);
// The position `n` characters after position `p`, a character being a whole UTF-8
// sequence (or a single byte that starts none).
Int CharactersOn(const std::string& text, Int p, Int n);
// The value that starts `skip` characters after a match and ends before a quote.
std::string ValueAfter(const std::string& text, Int match, Int skip);
// From the "<" of an element's first match up to, not including, the next ">".
std::string Segment(const std::string& text, const std::string& opening);

Int SaturatingAdd(Int a, Int b);
std::string Decimal(Int value);
std::string SixDigits(Int value);

// Length of the UTF-8 sequence that starts at `i`, or 1 for a byte that starts none.
std::size_t SequenceLength(const std::string& text, std::size_t i);

} // namespace vellorin::reference::text
