#pragma once
// One worksheet substream of a binary workbook written as the worksheet part of the
// equivalent .xlsx package: rows and cells (values, formulas through the formula decoder),
// columns, merges, the sheet view, protection and conditional formats.

#include "CompoundFile.h"
#include "Globals.h"
#include "PiecePipe.h"
#include "StylesPart.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vellorin::xls {

struct SheetPartResult {
    // The part is written afresh, cells and all, each time `Write` is called: on a thread of
    // its own, so that its reader reads what is written while the rest is being written.
    // `Skeleton` is the part with its cell data left out, and `SizeHint` about its size.
    std::function<void(const PieceSink& sink)> Write;
    std::string Skeleton;
    std::uint64_t SizeHint = 0;
    // The <dxf> elements its conditional formats refer to, and how many.
    std::string DifferentialFormats;
    std::size_t DifferentialCount = 0;
    // What the 2003 text has no place for, as the parts an .xlsx package would hold for it
    // (a drawing with its charts and pictures, pivot tables): (part name, content), with
    // the relationship type of each.
    struct Related {
        std::string Part, Type, Xml;
    };
    std::vector<Related> RelatedParts;
    // The targets outside the workbook that its hyperlinks lead to: the k-th is the external
    // relationship "rIdH<k+1>".
    std::vector<std::string> HyperlinkTargets;
};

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
