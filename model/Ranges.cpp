// R1C1 references and areas as the 2003 text writes them in ranges: "R1C1", "R1C1:R10C2",
// "C3" (a whole column), "R2" (a whole row), relative parts "R[1]C[-2]" read against a cell.

#include "Ranges.h"
#include "WorksheetModel.h"

#include <cstdint>

namespace vellorin::model {

namespace {

// One coordinate after its letter: digits (absolute), [n] (relative) or nothing (the base
// itself). Advances `at`; false for what is none of these, or a value past `limit`.
bool ReadCoordinate(std::string_view text, std::size_t& at, std::int64_t base, std::int64_t limit,
                    std::int64_t& value) {
    if (at < text.size() && text[at] == '[') {
        std::size_t i = at + 1;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        std::int64_t offset = 0;
        const std::size_t digits = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - digits < 9) {
            offset = offset * 10 + (text[i] - '0');
            ++i;
        }
        if (i == digits || i >= text.size() || text[i] != ']') {
            return false;
        }
        at = i + 1;
        value = base + (negative ? -offset : offset);
        // Relative references wrap round the sheet's edge, as Excel reads them.
        if (value < 1) {
            value += limit;
        } else if (value > limit) {
            value -= limit;
        }
        return value >= 1 && value <= limit;
    }
    std::int64_t number = 0;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        if (number <= limit) {
            number = number * 10 + (text[at] - '0');
        }
        ++at;
    }
    if (at == digits) {
        value = base;
        return base >= 1 && base <= limit;
    }
    value = number;
    return number >= 1 && number <= limit;
}

// One reference: R and C parts, either of which may be missing (a whole column or row).
// Sets the first and last row and column it spans.
bool ReadReference(std::string_view text, std::int32_t baseRow, std::int32_t baseColumn,
                   std::int64_t& row1, std::int64_t& row2, std::int64_t& col1, std::int64_t& col2) {
    std::size_t at = 0;
    bool hasRow = false;
    bool hasColumn = false;
    if (at < text.size() && (text[at] == 'R' || text[at] == 'r')) {
        ++at;
        if (!ReadCoordinate(text, at, baseRow, kMaxRows, row1)) {
            return false;
        }
        hasRow = true;
    }
    if (at < text.size() && (text[at] == 'C' || text[at] == 'c')) {
        ++at;
        if (!ReadCoordinate(text, at, baseColumn, kMaxColumns, col1)) {
            return false;
        }
        hasColumn = true;
    }
    if (at != text.size() || (!hasRow && !hasColumn)) {
        return false;
    }
    if (hasRow) {
        row2 = row1;
    } else {
        row1 = 1;
        row2 = kMaxRows;
    }
    if (hasColumn) {
        col2 = col1;
    } else {
        col1 = 1;
        col2 = kMaxColumns;
    }
    return true;
}

// The part after the last "!" that stands outside quotes.
std::string_view WithoutSheet(std::string_view text) {
    bool quoted = false;
    std::size_t bang = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (text[i] == '!' && !quoted) {
            bang = i;
        }
    }
    return bang == std::string_view::npos ? text : text.substr(bang + 1);
}

} // namespace

bool ReadArea(std::string_view text, std::int32_t baseRow, std::int32_t baseColumn,
              CellRange& range) {
    text = TrimAll(WithoutSheet(TrimAll(text)));
    if (!text.empty() && text.front() == '=') {
        text = TrimAll(WithoutSheet(text.substr(1)));
    }
    const std::size_t colon = text.find(':');
    std::int64_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
    if (!ReadReference(text.substr(0, colon), baseRow, baseColumn, r1, r2, c1, c2)) {
        return false;
    }
    if (colon != std::string_view::npos) {
        std::int64_t s1 = 0, s2 = 0, d1 = 0, d2 = 0;
        if (!ReadReference(WithoutSheet(text.substr(colon + 1)), baseRow, baseColumn, s1, s2, d1,
                           d2)) {
            return false;
        }
        r1 = std::min(r1, s1);
        r2 = std::max(r2, s2);
        c1 = std::min(c1, d1);
        c2 = std::max(c2, d2);
    }
    range.FirstRow = static_cast<std::int32_t>(r1);
    range.LastRow = static_cast<std::int32_t>(r2);
    range.FirstColumn = static_cast<std::int32_t>(c1);
    range.LastColumn = static_cast<std::int32_t>(c2);
    return true;
}

std::vector<CellRange> ReadRangeList(std::string_view r1c1, std::uint64_t* unreadable) {
    std::vector<CellRange> ranges;
    std::size_t at = 0;
    while (at <= r1c1.size()) {
        std::size_t comma = r1c1.find(',', at);
        if (comma == std::string_view::npos) {
            comma = r1c1.size();
        }
        const std::string_view part = TrimAll(r1c1.substr(at, comma - at));
        if (!part.empty()) {
            CellRange range;
            if (ReadArea(part, 1, 1, range)) {
                ranges.push_back(range);
            } else if (unreadable) {
                ++*unreadable;
            }
        }
        at = comma + 1;
    }
    return ranges;
}

std::vector<CellRange> ReadRangeList(std::string_view r1c1) {
    return ReadRangeList(r1c1, nullptr);
}

std::string_view TrimAll(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace vellorin::model
