#include "FormulaReference.h"

#include <charconv>

namespace vellorin::xlsx::formula {
namespace {

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads column letters at `pos`; at most three, so the value cannot overflow.
bool ReadColumn(std::string_view text, std::size_t& pos, Coordinate& col) {
    const char* at = text.data() + pos;
    const char* const end = text.data() + text.size();
    col.Absolute = at < end && *at == '$';
    at += col.Absolute ? 1 : 0;
    const char* const start = at;
    std::int64_t value = 0;
    for (; at < end && at - start < 3; ++at) {
        const unsigned letter = static_cast<unsigned>((*at | 0x20) - 'a'); // either case
        if (letter >= 26) {
            break;
        }
        value = value * 26 + letter + 1;
    }
    if (at < end && at - start == 3 && IsLetter(*at)) {
        return false;
    }
    pos = static_cast<std::size_t>(at - text.data());
    col.Value = value;
    return at > start && value <= MaxCol;
}

// Reads row digits at `pos`; more than seven digits is beyond any sheet, and a leading zero
// is not how Excel writes a row, so both leave the text a name.
bool ReadRow(std::string_view text, std::size_t& pos, Coordinate& row) {
    const char* at = text.data() + pos;
    const char* const end = text.data() + text.size();
    row.Absolute = at < end && *at == '$';
    at += row.Absolute ? 1 : 0;
    const char* const start = at;
    std::int64_t value = 0;
    for (; at < end && at - start < 7; ++at) {
        const unsigned digit = static_cast<unsigned>(*at - '0');
        if (digit > 9) {
            break;
        }
        value = value * 10 + digit;
    }
    if (at < end && at - start == 7 && IsDigit(*at)) {
        return false;
    }
    pos = static_cast<std::size_t>(at - text.data());
    row.Value = value;
    return at > start && *start != '0' && value <= MaxRow;
}

// Room for the longest R1C1 text of an area: two corners of two parts, each a letter and a
// bracketed 64-bit number at most.
constexpr std::size_t kAreaRoom = 2 * 2 * 23 + 1;

// Writes one row or column part at `to` and returns its end; null when a relative part
// leaves the sheet. The text has room for it.
char* PutCoordinate(char* to, char letter, const Coordinate& part, std::int64_t anchor,
                    std::int64_t at, std::int64_t limit) {
    const std::int64_t offset = part.Value - anchor;
    if (!part.Absolute && (at + offset < 1 || at + offset > limit)) {
        return nullptr;
    }
    *to++ = letter;
    if (part.Absolute) {
        to = std::to_chars(to, to + 20, part.Value).ptr;
    } else if (offset != 0) {
        *to++ = '[';
        to = std::to_chars(to, to + 20, offset).ptr;
        *to++ = ']';
    }
    return to;
}

bool SameCoordinate(const Coordinate& a, const Coordinate& b) {
    return a.Absolute == b.Absolute && a.Value == b.Value;
}

} // namespace

bool ParseCellWord(std::string_view word, Coordinate& row, Coordinate& col) {
    std::size_t pos = 0;
    return ReadColumn(word, pos, col) && ReadRow(word, pos, row) && pos == word.size();
}

bool ParseColumnWord(std::string_view word, Coordinate& col) {
    std::size_t pos = 0;
    return ReadColumn(word, pos, col) && pos == word.size();
}

bool ParseRowWord(std::string_view word, Coordinate& row) {
    std::size_t pos = 0;
    return ReadRow(word, pos, row) && pos == word.size();
}

bool ParseArea(std::string_view text, Area& area) {
    area = Area{};
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
        area.Kind = AreaKind::Cell;
        return ParseCellWord(text, area.Row1, area.Col1);
    }
    std::string_view first = text.substr(0, colon);
    std::string_view second = text.substr(colon + 1);
    area.Range = true;
    if (ParseCellWord(first, area.Row1, area.Col1) && ParseCellWord(second, area.Row2, area.Col2)) {
        area.Kind = AreaKind::Cell;
        return true;
    }
    if (ParseColumnWord(first, area.Col1) && ParseColumnWord(second, area.Col2)) {
        area.Kind = AreaKind::Columns;
        return true;
    }
    if (ParseRowWord(first, area.Row1) && ParseRowWord(second, area.Row2)) {
        area.Kind = AreaKind::Rows;
        return true;
    }
    return false;
}

void NormalizeArea(Area& area) {
    if (area.Kind != AreaKind::Cell || !area.Range) {
        return;
    }
    if (area.Col1.Value == 1 && area.Col2.Value == MaxCol) {
        area.Kind = AreaKind::Rows;
    } else if (area.Row1.Value == 1 && area.Row2.Value == MaxRow) {
        area.Kind = AreaKind::Columns;
    }
}

bool AppendArea(std::string& out, const Area& area, const Origin& origin) {
    char text[kAreaRoom];
    char* to = text;
    const auto row = [&](const Coordinate& part) {
        return to && (to = PutCoordinate(to, 'R', part, origin.AnchorRow, origin.Row, MaxRow));
    };
    const auto column = [&](const Coordinate& part) {
        return to && (to = PutCoordinate(to, 'C', part, origin.AnchorCol, origin.Col, MaxCol));
    };
    const auto colon = [&to] {
        if (to) {
            *to++ = ':';
        }
    };
    switch (area.Kind) {
    case AreaKind::Cell:
        row(area.Row1);
        column(area.Col1);
        if (area.Range) {
            colon();
            row(area.Row2);
            column(area.Col2);
        }
        break;
    case AreaKind::Rows:
        // A single whole row is written once: $1:$1 is R1.
        row(area.Row1);
        if (!SameCoordinate(area.Row1, area.Row2)) {
            colon();
            row(area.Row2);
        }
        break;
    case AreaKind::Columns:
        column(area.Col1);
        if (!SameCoordinate(area.Col1, area.Col2)) {
            colon();
            column(area.Col2);
        }
        break;
    }
    if (!to) {
        return false;
    }
    out.append(text, to);
    return true;
}

std::string QuoteSheetName(std::string_view name, bool forceQuote) {
    bool quote = forceQuote || name.empty() || IsDigit(name.front());
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!(IsLetter(c) || IsDigit(c) || c == '_' || c == '.' || u >= 0x80)) {
            quote = true;
        }
    }
    // A name that reads as a reference must be quoted, or the prefix would parse as one.
    Coordinate row, col;
    if (!quote &&
        (ParseCellWord(name, row, col) || EqualsNoCase(name, "R") || EqualsNoCase(name, "C"))) {
        quote = true;
    }
    if (!quote) {
        return std::string(name);
    }
    std::string text = "'";
    for (char c : name) {
        text += c;
        if (c == '\'') {
            text += '\'';
        }
    }
    text += '\'';
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Upper(a[i]) != Upper(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace vellorin::xlsx::formula

namespace vellorin::xlsx {

bool ParseCellReference(std::string_view a1, std::int64_t& row, std::int64_t& col) {
    formula::Coordinate r, c;
    if (!formula::ParseCellWord(a1, r, c)) {
        return false;
    }
    row = r.Value;
    col = c.Value;
    return true;
}

std::string ReferenceToR1C1(std::string_view reference, std::int64_t row, std::int64_t col) {
    formula::Area area;
    if (!formula::ParseArea(reference, area)) {
        return std::string(reference);
    }
    formula::NormalizeArea(area);
    std::string out;
    if (!formula::AppendArea(out, area, {row, col, row, col})) {
        return "#REF!";
    }
    return out;
}

std::string SqrefToR1C1(std::string_view sqref) {
    std::string out;
    std::size_t pos = 0;
    while (pos < sqref.size()) {
        std::size_t end = sqref.find(' ', pos);
        if (end == std::string_view::npos) {
            end = sqref.size();
        }
        formula::Area area;
        if (end > pos && formula::ParseArea(sqref.substr(pos, end - pos), area)) {
            // Excel's <Range> is absolute; a rectangle with equal corners is a single cell.
            for (formula::Coordinate* part : {&area.Row1, &area.Col1, &area.Row2, &area.Col2}) {
                part->Absolute = true;
            }
            if (area.Kind == formula::AreaKind::Cell && area.Range &&
                area.Row1.Value == area.Row2.Value && area.Col1.Value == area.Col2.Value) {
                area.Range = false;
            }
            formula::NormalizeArea(area);
            std::string text;
            if (formula::AppendArea(text, area, {})) {
                if (!out.empty()) {
                    out += ',';
                }
                out += text;
            }
        }
        pos = end + 1;
    }
    return out;
}

} // namespace vellorin::xlsx
