#pragma once
// The style tables of a binary workbook (FONT, FORMAT, XF, STYLE, PALETTE) written as the
// styles part of the equivalent .xlsx package, so that the .xlsx reader's knowledge of how
// Excel writes styles serves both formats.

#include "Globals.h"

#include <string>
#include <vector>

namespace vellorin::xls {

// Per XF index: the cellXfs index a cell with that XF gets in the styles part (cell XFs in
// order; a cell pointing at a style XF, or past the table, gets the first).
std::vector<std::size_t> CellXfIndex(const Globals& globals);

// The styles part. `differentialFormats`: the <dxf> elements of the conditional formats, in
// order.
std::string WriteStylesPart(const Globals& globals, const std::string& differentialFormats = {},
                            std::size_t differentialCount = 0);

// An indexed colour as an .xlsx colour element's attributes (` indexed="12"`); empty for the
// automatic colours.
std::string ColourAttributes(std::uint16_t index);
// A FONT record as the inner elements of an .xlsx <font> or <rPr> (`run` for a rich-text run:
// rFont for the name).
std::string FontElements(const FontRecord& font, bool run);

} // namespace vellorin::xls
