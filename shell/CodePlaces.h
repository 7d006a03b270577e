#pragma once
// From a place the loss report names to the line of generated code that writes it: a cell
// ("B7", "B3 (2500 bytes)") or a row ("4:6") is found at the first statement that sets a
// cell there ("xl.SetCellValue(2, 7, ...").

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellorin::CodePlaces {

struct Place {
    std::int64_t Column = 0; // from 1; 0 for a whole row
    std::int64_t Row = 0;    // from 1
};

// The cell or first row a report place names; nullopt for anything else (a column, a
// name, "zoom 100").
std::optional<Place> Parse(const QString& place);

// The line (from 1) of the first statement in `code` that sets a cell at `place`; nullopt
// when none does.
std::optional<std::int64_t> FirstLineWriting(std::string_view code, const Place& place);

} // namespace vellorin::CodePlaces
