#pragma once
// Texts, numbers, comments and names written into Python and C programs so that each language
// reads back exactly what the worksheet holds. Standard C++ only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace vellorin::targets {

enum class Language { Python, C };

// The most characters (UTF-16 units, as Excel counts them) a cell's text may hold.
inline constexpr std::size_t MaxCellText = 32767;

// `text` (UTF-8) as a cell can hold it: bytes that are not UTF-8 become U+FFFD, NUL is left
// out (neither library can hold it), and a text longer than `limit` UTF-16 units is cut
// there, never inside a character. Sets `cut` when it was cut.
std::string CellText(std::string_view text, std::size_t limit = MaxCellText, bool* cut = nullptr);

// The number of UTF-16 units of a UTF-8 text (an invalid byte counts as one).
std::size_t Utf16Length(std::string_view text);

// A double-quoted string literal that reads back as `text`. Printable characters, non-ASCII
// ones included, stay as they are so that the program stays readable; quotes, backslashes,
// line breaks, control and invisible line-separating characters are escaped; in C a "?"
// after a "?" is escaped so that no trigraph forms. Invalid UTF-8 and NUL as CellText does.
std::string QuoteText(Language language, std::string_view text);

// A literal that reads back as the same double: the shortest digits, -0 as -0.0, and a
// point or an exponent where C would otherwise read an integer too large for its types.
// Empty for infinity and NaN, which neither library writes.
std::string NumberLiteral(Language language, double value);

// Text safe inside a one-line comment: line breaks and control characters become spaces,
// "*/" and "??" cannot close a C comment or form a trigraph, invalid UTF-8 becomes U+FFFD.
std::string CommentText(Language language, std::string_view text);

bool IsKeyword(Language language, std::string_view word);

// Names for the things a program defines (formats, worksheets), made from descriptions:
// lower-case ASCII words joined by "_", never a keyword of the language, never a name the
// program uses itself, never one handed out before (a number is added instead).
class Identifiers {
public:
    explicit Identifiers(Language language);
    // Reserves a name the program uses (workbook, worksheet, ...).
    void Reserve(std::string_view name);
    // A fresh name for `description`; `fallback` starts a name whose description gives no
    // letters or starts with a digit.
    std::string Make(std::string_view description, std::string_view fallback = "item");

private:
    Language mLanguage;
    std::set<std::string, std::less<>> mTaken;
};

} // namespace vellorin::targets
