#pragma once
// The kinds of lost content as numbers, in report order, and the tally that collects
// them while the texts are read. The package reader names its places with CellName too.

#include "LossReport.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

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
    static std::int64_t AddCounts(std::int64_t a, std::int64_t b);

public:
    // Counts `count` more and keeps the place while fewer than MaxLossPlaces are kept. An
    // empty place is counted but not kept. A place is given as its text or as a function
    // that makes it, called only while there is room: a million lost cells must not
    // build a million names.
    template <typename PlaceOrMaker>
    void Note(Kind kind, PlaceOrMaker&& place, std::int64_t count = 1) {
        mCounts[kind] = AddCounts(mCounts[kind], count);
        Place(kind, std::forward<PlaceOrMaker>(place));
    }
    // Keeps a place without counting (a style counted once, met again in another cell).
    template <typename PlaceOrMaker> void Place(Kind kind, PlaceOrMaker&& place) {
        if (mPlaces[kind].size() >= MaxLossPlaces) {
            mMore[kind] = true;
            return;
        }
        std::string text;
        if constexpr (std::is_invocable_v<PlaceOrMaker>) {
            text = place();
        } else {
            text = std::string(place);
        }
        if (!text.empty()) {
            mPlaces[kind].push_back(std::move(text));
        }
    }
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
