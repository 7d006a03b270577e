#pragma once
// Writing values the way Excel writes them in a 2003 XML Spreadsheet file: escaped text,
// numbers with 17 significant digits, and serial dates as ISO date-times.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::xlsx {

// Element content and attribute values alike, as Excel escapes them: &, <, > and double
// quotes as entities, line feeds and carriage returns as character references.
void AppendEscaped(std::string& out, std::string_view text);
std::string Escaped(std::string_view text);

// A number as Excel writes it: up to 17 significant digits without trailing zeros, in
// exponent form ("6.25E-2", "1.6E+19") below 0.1 and from 1E+17 on.
std::string ExcelNumberText(double value);
// Parses an .xlsx numeric value ("12.5", "1E-3"); nullopt when it is not a number.
std::optional<double> ParseNumber(std::string_view text);

// A serial date of the 1900 or 1904 date system as "yyyy-mm-ddThh:mm:ss.000"; nullopt
// when the serial lies outside the dates Excel can show.
std::optional<std::string> ExcelDateTimeText(double serial, bool date1904);

} // namespace vellorin::xlsx
