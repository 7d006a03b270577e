#include "FormulaTable.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vellorin::xlsx::formula {
namespace {

constexpr std::size_t NotFound = std::string_view::npos;

void SkipSpaces(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && text[pos] == ' ') {
        ++pos;
    }
}

// Reads the item text up to the unescaped "]" that ends it; "'" escapes the next character,
// which is how column names carry brackets, "#" and "'" themselves. `pos` ends after the "]".
std::optional<std::string> ReadItem(std::string_view text, std::size_t& pos) {
    std::string item;
    while (pos < text.size()) {
        char c = text[pos++];
        if (c == '\'') {
            if (pos >= text.size()) {
                return std::nullopt;
            }
            item += text[pos++];
        } else if (c == ']') {
            return item;
        } else if (c == '[') {
            return std::nullopt;
        } else {
            item += c;
        }
    }
    return std::nullopt;
}

struct Specifier {
    bool All = false, Data = false, Headers = false, Totals = false, ThisRow = false;
    std::vector<std::string> Columns; // one name, or two for a [A]:[B] span
};

bool AddItem(Specifier& specifier, std::string_view item, bool spanWithPrevious) {
    if (!item.empty() && item.front() == '#') {
        if (spanWithPrevious) {
            return false;
        }
        if (EqualsNoCase(item, "#All")) {
            specifier.All = true;
        } else if (EqualsNoCase(item, "#Data")) {
            specifier.Data = true;
        } else if (EqualsNoCase(item, "#Headers")) {
            specifier.Headers = true;
        } else if (EqualsNoCase(item, "#Totals")) {
            specifier.Totals = true;
        } else if (EqualsNoCase(item, "#This Row")) {
            specifier.ThisRow = true;
        } else {
            return false;
        }
        return true;
    }
    // A second column is only allowed as the end of a span.
    if (specifier.Columns.size() != (spanWithPrevious ? 1u : 0u)) {
        return false;
    }
    specifier.Columns.emplace_back(item);
    return true;
}

// The items of "[[...],[...]:[...]]" after its opening "[" (at `pos`); ends after the "]".
bool ReadItemList(std::string_view text, std::size_t& pos, Specifier& specifier) {
    bool span = false;
    while (true) {
        SkipSpaces(text, pos);
        if (pos >= text.size() || text[pos] != '[') {
            return false;
        }
        ++pos;
        std::optional<std::string> item = ReadItem(text, pos);
        if (!item || !AddItem(specifier, *item, span)) {
            return false;
        }
        SkipSpaces(text, pos);
        if (pos >= text.size()) {
            return false;
        }
        char c = text[pos++];
        if (c == ']') {
            return true;
        }
        if (c != ',' && c != ':') {
            return false;
        }
        span = c == ':';
    }
}

bool ReadSpecifier(std::string_view text, std::size_t& pos, Specifier& specifier) {
    // pos is just after the opening "[".
    if (pos < text.size() && text[pos] == '[') {
        return ReadItemList(text, pos, specifier);
    }
    if (pos < text.size() && text[pos] == '@') {
        // Table1[@Col], Table1[@[Col]], Table1[@[A]:[B]], Table1[@]: the row of the formula.
        specifier.ThisRow = true;
        ++pos;
        if (pos < text.size() && text[pos] == '[') {
            // "[Col]]" or "[A]:[B]]" is an item list whose closing "]" is the outer one.
            return ReadItemList(text, pos, specifier);
        }
    }
    std::optional<std::string> item = ReadItem(text, pos);
    if (!item) {
        return false;
    }
    return item->empty() || AddItem(specifier, *item, false);
}

const FormulaTable* FindTable(std::string_view name, const Origin& origin,
                              const FormulaContext& context) {
    for (const FormulaTable& table : context.Tables) {
        if (!name.empty()) {
            if (EqualsNoCase(table.Name, name)) {
                return &table;
            }
            continue;
        }
        bool sameSheet = context.CurrentSheet.empty() || table.SheetName == context.CurrentSheet;
        if (sameSheet && origin.Row >= table.FirstRow && origin.Row <= table.LastRow &&
            origin.Col >= table.FirstCol && origin.Col <= table.LastCol) {
            return &table;
        }
    }
    return nullptr;
}

std::int64_t ColumnOf(const FormulaTable& table, std::string_view name) {
    for (std::size_t i = 0; i < table.Columns.size(); ++i) {
        if (EqualsNoCase(table.Columns[i], name)) {
            return table.FirstCol + static_cast<std::int64_t>(i);
        }
    }
    return 0;
}

} // namespace

std::size_t SkipBracketGroup(std::string_view text, std::size_t bracket) {
    std::size_t depth = 0;
    for (std::size_t pos = bracket; pos < text.size(); ++pos) {
        char c = text[pos];
        if (c == '\'') {
            ++pos;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']' && --depth == 0) {
            return pos + 1;
        }
    }
    return text.size();
}

std::size_t TranslateStructuredReference(std::string_view text, std::size_t bracket,
                                         std::string_view tableName, const Origin& origin,
                                         const FormulaContext& context, std::string& out) {
    const FormulaTable* table = FindTable(tableName, origin, context);
    if (table == nullptr) {
        return NotFound;
    }
    std::size_t pos = bracket + 1;
    Specifier specifier;
    if (!ReadSpecifier(text, pos, specifier)) {
        return NotFound;
    }

    std::int64_t dataFirst = table->FirstRow + table->HeaderRows;
    std::int64_t dataLast = table->LastRow - table->TotalsRows;
    std::int64_t first = 0, last = -1;
    auto include = [&](std::int64_t from, std::int64_t to) {
        if (from > to) {
            return;
        }
        first = last < first ? from : std::min(first, from);
        last = std::max(last, to);
    };
    bool anyRows = specifier.All || specifier.Data || specifier.Headers || specifier.Totals ||
                   specifier.ThisRow;
    if (specifier.All) {
        include(table->FirstRow, table->LastRow);
    }
    if (specifier.Headers) {
        include(table->FirstRow, dataFirst - 1);
    }
    if (specifier.Data || !anyRows) {
        include(dataFirst, dataLast);
    }
    if (specifier.Totals) {
        include(dataLast + 1, table->LastRow);
    }

    Area area;
    area.Kind = AreaKind::Cell;
    if (specifier.ThisRow) {
        if (specifier.All || specifier.Data || specifier.Headers || specifier.Totals) {
            return NotFound;
        }
        // The row of the formula itself: a relative row with no offset.
        area.Row1 = area.Row2 = Coordinate{origin.AnchorRow, false};
    } else {
        if (last < first) {
            return NotFound; // e.g. [#Totals] of a table without a totals row
        }
        area.Row1 = Coordinate{first, true};
        area.Row2 = Coordinate{last, true};
    }
    std::int64_t colFirst = table->FirstCol, colLast = table->LastCol;
    if (!specifier.Columns.empty()) {
        colFirst = ColumnOf(*table, specifier.Columns.front());
        colLast = ColumnOf(*table, specifier.Columns.back());
        if (colFirst == 0 || colLast == 0) {
            return NotFound;
        }
        if (colFirst > colLast) {
            std::swap(colFirst, colLast);
        }
    }
    area.Col1 = Coordinate{colFirst, true};
    area.Col2 = Coordinate{colLast, true};
    area.Range = !(area.Row1.Value == area.Row2.Value && area.Row1.Absolute == area.Row2.Absolute &&
                   colFirst == colLast);

    std::string text1;
    if (!context.CurrentSheet.empty() && table->SheetName != context.CurrentSheet) {
        text1 = QuoteSheetName(table->SheetName) + "!";
    }
    if (!AppendArea(text1, area, origin)) {
        text1 += "#REF!";
    }
    out += text1;
    return pos;
}

} // namespace vellorin::xlsx::formula
