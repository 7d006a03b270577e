#pragma once
// One worksheet substream of a binary workbook written as the worksheet part of the
// equivalent .xlsx package: rows and cells (values, formulas through the formula decoder),
// columns, merges, the sheet view, protection and conditional formats.

#include "CompoundFile.h"
#include "Globals.h"
#include "SheetPartResult.h"
#include "StylesPart.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellorin::xls {

// What a look at the start of a sheet's substream tells while listing.
struct SheetPeek {
    bool Worksheet = true; // false for chart, macro and dialog sheets
    bool Protected = false;
};
SheetPeek PeekSheet(const CompoundFile& file, const SheetEntry& sheet, const std::string& fileName);

// `sheetIndex`: the sheet's place among all BOUNDSHEETs. `cellXf` maps XF indexes to the
// styles part's cellXfs (see StylesPart). The layout records are read now, the cells each
// time the part is written; `file` must outlive the result's Write. `forgetFile`, when
// given, gives back the memory of the file's pages read so far (they are read again when
// needed): called after the layout and as the cells are read, so that the file is never
// held whole beside what is made of it.
SheetPartResult WriteSheetPart(const CompoundFile& file, std::shared_ptr<const Globals> globals,
                               std::size_t sheetIndex,
                               std::shared_ptr<const std::vector<std::size_t>> cellXf,
                               const std::string& fileName,
                               const std::function<void()>& forgetFile = {});

} // namespace vellorin::xls
