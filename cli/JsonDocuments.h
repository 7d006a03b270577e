#pragma once
// The JSON documents of --json, one per run, for scripts. Text that is not valid UTF-8
// (a name in a legacy encoding) is written with U+FFFD in place of the bad bytes.

#include "LossReport.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellorin::cli {

// Whether a worksheet shows as a tab, as the workbook says.
enum class SheetState { Visible, Hidden, VeryHidden };

// The state a worksheet text (the 2003 <Worksheet> element) gives itself.
SheetState SheetStateOf(std::string_view sheetText);

struct ListedSheet {
    std::string Name;
    SheetState State = SheetState::Visible;
};

// {"workbook": ..., "worksheets": [{"number": 1, "name": ..., "state": "visible"}, ...]}
std::string ListingJson(std::string_view workbook, const std::vector<ListedSheet>& sheets);

// {"workbook": ..., "worksheet": {"number": N, "name": ...},
//  "losses": [{"kind": ..., "count": N, "unit": ..., "places": [...], "more": false}, ...]}
std::string ReportJson(std::string_view workbook, std::size_t number, std::string_view name,
                       const LossReport& report);

// What --all wrote: per worksheet its number, name, and the file written or the error.
struct WrittenSheet {
    std::string Name;
    std::string File;                 // empty when the worksheet failed
    std::string ReportFile;           // empty without --report
    std::optional<std::string> Error; // the one-line message when it failed
};
std::string AllJson(std::string_view workbook, std::string_view folder,
                    const std::vector<WrittenSheet>& sheets);

} // namespace vellorin::cli
