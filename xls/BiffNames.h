#pragma once
// What BIFF8 gives by number and an .xlsx part spells out: error codes, border and fill
// pattern names; and the A1 reference of a 0-based cell or range.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace vellorin::xls {

inline constexpr std::array<std::string_view, 14> kBorderStyles = {"",
                                                                   "thin",
                                                                   "medium",
                                                                   "dashed",
                                                                   "dotted",
                                                                   "thick",
                                                                   "double",
                                                                   "hair",
                                                                   "mediumDashed",
                                                                   "dashDot",
                                                                   "mediumDashDot",
                                                                   "dashDotDot",
                                                                   "mediumDashDotDot",
                                                                   "slantDashDot"};

inline constexpr std::array<std::string_view, 19> kPatterns = {
    "none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
    "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
    "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
    "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};

// The text of an error code; empty for a code BIFF8 does not define.
inline std::string_view ErrorText(std::uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return {};
    }
}

inline void AppendA1(std::string& out, std::uint32_t row, std::uint32_t col) {
    char letters[8];
    std::size_t count = 0;
    for (std::uint32_t n = col + 1; n > 0 && count < sizeof letters; n = (n - 1) / 26) {
        letters[count++] = static_cast<char>('A' + (n - 1) % 26);
    }
    while (count > 0) {
        out += letters[--count];
    }
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, std::uint64_t{row} + 1);
    out.append(digits, result.ptr);
}

inline std::string A1(std::uint32_t row, std::uint32_t col) {
    std::string text;
    AppendA1(text, row, col);
    return text;
}

// "B2", or "B2:C4" for a range of more than one cell.
inline void AppendA1Range(std::string& out, std::uint32_t firstRow, std::uint32_t firstCol,
                          std::uint32_t lastRow, std::uint32_t lastCol) {
    AppendA1(out, firstRow, firstCol);
    if (lastRow != firstRow || lastCol != firstCol) {
        out += ':';
        AppendA1(out, lastRow, lastCol);
    }
}

} // namespace vellorin::xls
