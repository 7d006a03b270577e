#pragma once
// The bodies of the fuzz targets, shared with the ordinary tests that replay the inputs
// the fuzzers once found. Each runs one input through a whole path and aborts (through
// CheckThat) when a result breaks a rule that holds for every input.

#include <string>
#include <string_view>

namespace vellorin::fuzz {

// Bytes of a workbook file: decode, scan, then convert worksheets and generate their source
// (UTF-8 whenever the decoded text is).
void ConvertWorkbookBytes(std::string_view bytes);

// Bytes holding a worksheet text and a styles text, split at WorksheetStylesSeparator (the
// styles text is empty without one), handed to TWorksheet as they are.
void ConvertWorksheetAndStyles(std::string_view bytes);
inline constexpr std::string_view WorksheetStylesSeparator = "\xFF\xFF\xFF\xFF";

} // namespace vellorin::fuzz
