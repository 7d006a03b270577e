#pragma once
// Small helpers shared by the engine tests.

#include "TWorksheet.h"

#include <string>
#include <vector>

namespace vellorin::test {

// A workbook text with one worksheet whose Table holds `tableBody`, and `afterTable`
// (conditional formats, options, ...) after it. Line breaks and Excel's indentation
// are added, as a real file has them.
std::string Workbook(const std::string& styles, const std::string& tableBody,
                     const std::string& afterTable = "");

// Scans `workbook` and converts its first worksheet the way the window does.
void Convert(TWorksheet& sheet, const std::string& workbook);

// Converts and returns the worksheet's parsed state.
struct Parsed {
    std::vector<structCell> cells;
    std::vector<structStyle> styles;
    std::vector<structColumn> columns;
    std::vector<structConFormat> formats;
    std::vector<structCond> conditions;
    std::string source;
};
Parsed Parse(const std::string& styles, const std::string& tableBody,
             const std::string& afterTable = "");

std::vector<std::string> Lines(const std::string& text);

} // namespace vellorin::test
