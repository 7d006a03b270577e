#pragma once
// R1C1 areas and range lists, read against a cell for the relative parts.

#include "WorksheetModel.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vellorin::model {

// One area ("R1C1:R2C3", "R[1]C:R[2]C[1]", "C3", "Sheet1!R1C1"), relative parts read against
// (baseRow, baseColumn); false when it cannot be read or lies past the sheet's edge.
bool ReadArea(std::string_view text, std::int32_t baseRow, std::int32_t baseColumn,
              CellRange& range);

// ReadRangeList, counting the parts it leaves out in `*unreadable` when given.
std::vector<CellRange> ReadRangeList(std::string_view r1c1, std::uint64_t* unreadable);

// The text without blanks, tabs and line breaks at either end.
std::string_view TrimAll(std::string_view text);

} // namespace vellorin::model
