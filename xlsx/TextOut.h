#pragma once
// Writing values the way Excel writes them in a 2003 XML Spreadsheet file: attributes,
// numbers with 17 significant digits, and serial dates as ISO date-times.

#include "XmlEscape.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::xlsx {

// ` name="value"`: raw for a value that needs no escaping (numbers, style IDs), or escaped
// (see XmlEscape.h): as the 2003 text's values are, or as a <Style> element's values are.
void AppendRawAttribute(std::string& out, std::string_view name, std::string_view value);
void AppendRawAttribute(std::string& out, std::string_view name, std::int64_t value);
void AppendEscapedAttribute(std::string& out, std::string_view name, std::string_view value,
                            XmlEscaping escaping = XmlEscaping::Text);
void AppendEscapedStyleAttribute(std::string& out, std::string_view name, std::string_view value);

// A number as Excel writes it: its 15 significant digits where they read back the same
// double, else its 17, without trailing zeros; plain from 0.1 up to 1E+17, elsewhere as
// mantissa and exponent ("1.0000000000000001E-5", "1.23456789E+22").
std::string ExcelNumberText(double value);
// The same for a number a package spells as `spelling`: kept when it is one of the spellings
// Excel itself writes for that number, else spelled afresh.
std::string ExcelNumberText(std::string_view spelling, double value);
void AppendExcelNumber(std::string& out, std::string_view spelling, double value);
// Parses an .xlsx numeric value ("12.5", "1E-3"); nullopt when it is not a number.
std::optional<double> ParseNumber(std::string_view text);

// A serial date of the 1900 or 1904 date system as "yyyy-mm-ddThh:mm:ss.000" (negative
// serials count back from 1899-12-30, or 1904-01-01); nullopt past 9999-12-31 or before
// year 1.
std::optional<std::string> ExcelDateTimeText(double serial, bool date1904);

// An ISO 8601 date, date-time or time of day (a t="d" cell) as "yyyy-mm-ddThh:mm:ss.mmm",
// its time-zone suffix dropped; nullopt when it is not one.
std::optional<std::string> IsoDateTimeText(std::string_view text);

// Text with its _xHHHH_ escapes decoded (_x005F_ is an underscore); escapes of characters
// XML cannot hold are left as written.
std::string DecodedEscapes(std::string_view text);

} // namespace vellorin::xlsx
