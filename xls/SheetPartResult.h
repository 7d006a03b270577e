#pragma once
// What writing a worksheet's part gives: the part, written on demand, and what goes beside it
// in the package.

#include "PiecePipe.h"

#include <cstddef>
#include <cstdint>
#include <functional>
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

} // namespace vellorin::xls
