#pragma once
// The A1 text of the pieces of a decoded formula: number constants, cell and area
// references, and the sheet names before "!".

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::xls::formula {

inline constexpr std::uint32_t RowCount = 65536;
inline constexpr std::uint32_t ColumnCount = 256;

// A number as Excel writes a constant in a formula: up to 15 significant digits, plain from
// 1E-9 up to below 1E+15, in exponent form ("6.02214179E+23", "1E-10") outside that.
std::string NumberText(double value);
void AppendNumber(std::string& out, std::uint32_t value);

// One corner of a reference, resolved to a row and column of the sheet.
struct Corner {
    std::uint32_t Row = 0, Col = 0;
    bool RowAbsolute = true, ColAbsolute = true;
};

void AppendCorner(std::string& out, const Corner& corner);
// Areas spanning every row are written as column ranges (A:A), those spanning every column
// as row ranges (3:3), as Excel writes them.
void AppendAreaText(std::string& out, const Corner& first, const Corner& last);

// "Sheet1", "'My Sheet'", "Sheet1:Sheet3", "'[2]Other book sheet'" and the like, before "!".
std::string SheetPrefix(std::string_view book, std::string_view first, std::string_view last);

} // namespace vellorin::xls::formula
