#pragma once
// Number formats as Excel writes them in a 2003 file, and which of them make it write a
// number as a date.

#include <map>
#include <string>
#include <string_view>

namespace vellorin::xlsx {

// The ss:Format text for a format id (unescaped): Excel's name for the built-in formats
// that have one ("Short Date", "Percent", ...), the format code otherwise; empty for
// General. `custom` holds the codes of the style sheet's <numFmts>, which win over
// built-in codes with the same id.
std::string NumberFormatText(long long id, const std::map<long long, std::string>& custom);

// The built-in formats a locale spells otherwise than an English (US) Excel, by the country a
// binary workbook names (its telephone code), as Excel writes them in a 2003 file; empty for
// the US and for countries not in the table.
std::map<long long, std::string> LocaleFormatCodes(unsigned country);

// A format code as Excel rewrites it on loading: date and time letters (y m d h s, elapsed
// [h] [m] [s]) in small letters, colour names as [Red] and [Color10], "General" with a
// capital; quoted text, escaped characters, AM/PM, A/P and locale brackets as written.
// A code with elapsed time after another date or time part of its section ("hh[mm]") is
// one Excel refuses: it becomes "General".
std::string ExcelFormatCode(std::string_view code);

// True when a number shown with this format is written by Excel as ss:Type="DateTime":
// the built-in date and time formats, and codes with a date or time token (y, m, d, h, s,
// elapsed [h]/[m]/[s]) outside quotes, escapes and colour or locale brackets.
bool IsDateTimeFormat(long long id, const std::map<long long, std::string>& custom);
bool IsDateTimeCode(std::string_view code);

} // namespace vellorin::xlsx
