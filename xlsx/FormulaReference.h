#pragma once
// Pieces shared by the formula translator: A1 reference parts, their R1C1 spelling, and the
// quoting of sheet names. Internal to the xlsx library.

#include "Formula.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::xlsx::formula {

// Which cell the A1 text was written for, and which cell the R1C1 text is for. They differ
// for members of a shared formula; a relative part then keeps its offset from the anchor.
struct Origin {
    std::int64_t AnchorRow = 1, AnchorCol = 1;
    std::int64_t Row = 1, Col = 1;
};

// Characters that may continue a name, a function name or an A1 reference.
inline bool IsWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '\\' || c == '?' || c == '$' || c >= 0x80;
}

// "$A$1", "A1", "a$1" → both parts; false for anything else (including out-of-sheet).
bool ParseCellWord(std::string_view word, Coordinate& row, Coordinate& col);
// "A", "$XFD" → a column part of a column range.
bool ParseColumnWord(std::string_view word, Coordinate& col);
// "3", "$3" → a row part of a row range.
bool ParseRowWord(std::string_view word, Coordinate& row);

// The whole text as one reference ("B2", "B2:C5", "A:A", "3:3"); false otherwise.
bool ParseArea(std::string_view text, Area& area);

// Spans of a whole column or a whole row are written as column or row ranges (A1:A1048576 is
// A:A), as Excel does.
void NormalizeArea(Area& area);

// Appends the R1C1 text of `area` as seen from `origin`. When a relative part would land
// outside the worksheet nothing is appended and false comes back: the caller writes #REF!.
bool AppendArea(std::string& out, const Area& area, const Origin& origin);

// A sheet name (or an external "[Book]Sheet" prefix) as Excel writes it before "!": quoted,
// with quotes doubled, unless it consists of plain name characters.
std::string QuoteSheetName(std::string_view name, bool forceQuote = false);

// ASCII case-insensitive equality, as Excel compares function, table and column names.
bool EqualsNoCase(std::string_view a, std::string_view b);

} // namespace vellorin::xlsx::formula
