#pragma once
// The kinds of lost content as numbers, in report order, and the tally that collects
// them while the texts are read. Internal to the loss report.

#include "LossReport.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::loss {

enum Kind : std::uint8_t {
    kCutValues,
    kCutTexts,
    kBooleanValues,
    kErrorValues,
    kRichText,
    kMissingStyles,
    kFonts,
    kAlignment,
    kBorders,
    kInteriorPatterns,
    kProtection,
    kColumnStyles,
    kRowStyles,
    kRowHeights,
    kHiddenRows,
    kHiddenColumns,
    kComments,
    kHyperlinks,
    kDataValidation,
    kAutofilter,
    kNamedRanges,
    kArrayFormulas,
    kPanes,
    kPageSetup,
    kSheetOptions,
    kTabColour,
    kConditionalFormatDetails,
    kKindCount // the package kinds that follow are only ever added by the caller
};

// Counts and first places per kind.
class Tally {
public:
    // Counts `count` more and keeps `place` while fewer than MaxLossPlaces are kept. An
    // empty place is counted but not kept.
    void Note(Kind kind, std::string_view place, std::int64_t count = 1);
    // Keeps a place without counting (a style counted once, met again in another cell).
    void Place(Kind kind, std::string_view place);
    void MoveInto(LossReport& report);

private:
    std::array<std::int64_t, kKindCount> mCounts{};
    std::array<std::vector<std::string>, kKindCount> mPlaces;
    std::array<bool, kKindCount> mMore{};
};

// "A" for 1, "AA" for 27; "?" for numbers below 1.
std::string ColumnLetters(std::int64_t column);
// "B3" for column 2, row 3.
std::string CellName(std::int64_t row, std::int64_t column);
// An R1C1 range such as R2C3:R20C3 in A1 form (C2:C20); anything else as written.
std::string RangeName(std::string_view r1c1);

} // namespace vellorin::loss
