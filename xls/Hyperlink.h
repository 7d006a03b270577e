#pragma once
// HLINK records: the cells a hyperlink covers and where it leads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellorin::xls {

struct Hyperlink {
    std::uint16_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
    std::string Target;   // a URL or a file path; empty for a place in this workbook
    std::string Location; // the place after '#' ("Sheet2!A1", a name), or empty
};

// The hyperlink an HLINK record's data holds; nothing when the data is cut short or names
// neither a target nor a location.
std::optional<Hyperlink> ReadHyperlink(std::string_view data);

} // namespace vellorin::xls
