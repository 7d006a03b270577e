#pragma once
// Formulas and ranges of the 2003 text (R1C1, "=R[-1]C*2") in the A1 form the writer
// libraries take, for the cell they belong to. Linear in the text; text that is not a
// reference (strings, names, functions, array constants, errors) is copied as it stands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::targets {

inline constexpr std::int64_t MaxRow = 1048576;
inline constexpr std::int64_t MaxCol = 16384;

// A rectangle of cells, 1-based and inclusive.
struct CellArea {
    std::int64_t FirstRow = 1, FirstCol = 1, LastRow = 1, LastCol = 1;
    bool operator==(const CellArea&) const = default;
};

// "A" for 1, "XFD" for 16384.
std::string ColumnName(std::int64_t column);
// "B3"; with `absolute`, "$B$3".
std::string CellName(std::int64_t row, std::int64_t column, bool absolute = false);
// "B3:C4", or "B3" for a single cell.
std::string AreaName(const CellArea& area, bool absolute = false);

// A formula as the 2003 text holds it, for the cell at (row, col). Relative parts are
// offsets from that cell; an offset that reaches past an edge of the sheet comes in again
// from the other side, as Excel reads it; an absolute part past the sheet becomes #REF!.
// A single whole row or column is written as a range of one ("R2" is $2:$2), since A1
// has no shorter form. Sheet names are kept, quoted when the A1 form needs it.
std::string FormulaToA1(std::string_view formula, std::int64_t row, std::int64_t col);

// A reference such as an ss:ArrayRange ("RC:R[2]C[1]") or one item of a <Range>
// ("R2C3:R20C3", "C2", "R4") as the cells it covers, seen from (row, col).
std::optional<CellArea> AreaOf(std::string_view reference, std::int64_t row = 1,
                               std::int64_t col = 1);

// Every item of a comma-separated <Range> ("R1C1:R2C2,R4C4"); items that are not
// references are left out.
std::vector<CellArea> AreasOf(std::string_view ranges, std::int64_t row = 1, std::int64_t col = 1);

} // namespace vellorin::targets
