#pragma once
// Writes large workbooks in the shape Excel gives the XML Spreadsheet 2003 format:
// CRLF line ends, one blank of indentation per nesting level, long start tags wrapped
// the way Excel wraps them, styles with parent chains, borders and number formats, one
// big worksheet of ledger sections (merges, formulas in R1C1 notation, ss:Index gaps,
// hidden and fixed-height rows, rich text and comments) followed by its options,
// an autofilter and conditional-format blocks, plus optional small extra worksheets.
//
// The output depends only on the options: the same options give the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vellorin::bench {

struct WorkbookOptions {
    std::uint64_t TargetBytes = 10u << 20; // the file comes out within about 1% of this
    int Sheets = 1;                        // worksheets in all; the first is the big one
    std::uint64_t Seed = 1;
};

struct WorkbookSummary {
    std::uint64_t Bytes = 0;
    std::uint64_t Rows = 0;  // Row elements of the big worksheet
    std::uint64_t Cells = 0; // Cell elements of the big worksheet
    std::uint64_t LastRow = 0;
};

// Receives the workbook in pieces of about a megabyte, in order.
using ByteSink = std::function<void(std::string_view)>;

WorkbookSummary GenerateWorkbook(const WorkbookOptions& options, const ByteSink& sink);

// The whole workbook in one string (reserved up front, so it is built without regrowth).
std::string GenerateWorkbookText(const WorkbookOptions& options,
                                 WorkbookSummary* summary = nullptr);

} // namespace vellorin::bench
