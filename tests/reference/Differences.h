#pragma once
// Runs the fast engine and the reference model on the same workbook text and
// names the first place where they part.

#include "ReferenceModel.h"

#include <cstddef>
#include <string>

namespace vellorin::reference {

struct Difference {
    std::string Kind;   // which result differs, e.g. "sheet.Cells" (empty: none)
    std::string Detail; // the first differing item of both sides

    bool None() const { return Kind.empty(); }
};

// Scan results, then every worksheet's records and source.
Difference CompareWorkbook(const std::string& text, Sequence sequence = Sequence::StylesThenSheet);

// One converter driven the same way on both sides, then SourceCode.
Difference CompareWorksheet(const std::string& sheet, const std::string& styles,
                            Sequence sequence = Sequence::StylesThenSheet);

// The smallest text found (by removing ever smaller pieces) that still shows a
// difference of the same kind; at most `budget` comparisons.
std::string Shrink(const std::string& text, const std::string& kind, int budget,
                   Sequence sequence = Sequence::StylesThenSheet);

// Printable form: control and non-ASCII bytes as escapes, cut after `limit` bytes.
std::string Escape(const std::string& text, std::size_t limit = 400);

} // namespace vellorin::reference
