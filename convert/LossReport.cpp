#include "LossReport.h"

#include "LossKinds.h"
#include "TextOps.h"

#include <algorithm>

namespace vellorin {

const std::vector<std::string_view>& LossKinds() {
    static const std::vector<std::string_view> kinds = {
        "cut-values", "cut-texts", "boolean-values", "error-values", "rich-text", "missing-styles",
        "fonts", "alignment", "borders", "interior-patterns", "protection", "column-styles",
        "row-styles", "row-heights", "hidden-rows", "hidden-columns", "comments", "hyperlinks",
        "data-validation", "autofilter", "named-ranges", "array-formulas", "panes", "page-setup",
        "sheet-options", "tab-colour", "conditional-format-details",
        // What an .xlsx package can hold that the 2003 text has no place for.
        "charts", "images", "data-bars", "colour-scales", "icon-sets", "tables", "sparklines",
        "pivot-tables", "threaded-comments"};
    return kinds;
}

namespace {

std::size_t OrderOf(std::string_view kind) {
    const auto& kinds = LossKinds();
    return static_cast<std::size_t>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
}

} // namespace

void LossReport::Add(const LossEntry& entry) {
    if (entry.Count <= 0) {
        return;
    }
    const auto same = std::find_if(mEntries.begin(), mEntries.end(),
                                   [&](const LossEntry& e) { return e.Kind == entry.Kind; });
    if (same != mEntries.end()) {
        same->Count = AddSaturated(same->Count, entry.Count);
        same->More = same->More || entry.More;
        for (const std::string& place : entry.Places) {
            if (same->Places.size() < MaxLossPlaces) {
                same->Places.push_back(place);
            } else {
                same->More = true;
            }
        }
        return;
    }
    LossEntry added = entry;
    if (added.Places.size() > MaxLossPlaces) {
        added.Places.resize(MaxLossPlaces);
        added.More = true;
    }
    // Unknown kinds share the last rank, so each goes after every entry already there.
    const std::size_t rank = OrderOf(added.Kind);
    const auto at = std::find_if(mEntries.begin(), mEntries.end(),
                                 [&](const LossEntry& e) { return OrderOf(e.Kind) > rank; });
    mEntries.insert(at, std::move(added));
}

void LossReport::Add(const LossReport& other) {
    for (const LossEntry& entry : other.Entries()) {
        Add(entry);
    }
}

std::string LossReport::Where(const LossEntry& entry) {
    std::string where;
    for (const std::string& place : entry.Places) {
        if (!where.empty()) {
            where += ", ";
        }
        // A place can be text from the workbook (a name, a range as written); a tab or a
        // line break in it would split the report's line.
        for (const char c : place) {
            where += c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
        }
    }
    if (entry.More) {
        where += where.empty() ? "..." : ", ...";
    }
    return where;
}

std::string LossReport::Lines() const {
    std::string lines;
    for (const LossEntry& entry : mEntries) {
        lines += entry.Kind + '\t' + std::to_string(entry.Count) + '\t' + Where(entry) + '\n';
    }
    return lines;
}

std::string_view LossReport::UnitOf(std::string_view kind) {
    static const std::vector<std::pair<std::string_view, std::string_view>> units = {
        {"fonts", "styles"},
        {"alignment", "styles"},
        {"borders", "styles"},
        {"interior-patterns", "styles"},
        {"column-styles", "columns"},
        {"hidden-columns", "columns"},
        {"row-styles", "rows"},
        {"row-heights", "rows"},
        {"hidden-rows", "rows"},
        {"data-validation", "ranges"},
        {"autofilter", "ranges"},
        {"named-ranges", "names"},
        {"sheet-options", "settings"},
        {"page-setup", "settings"},
        {"conditional-format-details", "conditions"},
        {"data-bars", "rules"},
        {"colour-scales", "rules"},
        {"icon-sets", "rules"}};
    for (const auto& [name, unit] : units) {
        if (name == kind) {
            return unit;
        }
    }
    return {};
}

std::string LossReport::CountText(const LossEntry& entry) {
    std::string text = std::to_string(entry.Count);
    const std::string_view unit = UnitOf(entry.Kind);
    if (!unit.empty()) {
        text += ' ';
        // Every unit is a regular plural.
        text += entry.Count == 1 ? unit.substr(0, unit.size() - 1) : unit;
    }
    return text;
}

std::string LossReport::Summary() const {
    std::string summary;
    for (const LossEntry& entry : mEntries) {
        if (!summary.empty()) {
            summary += ", ";
        }
        summary += entry.Kind + " (" + CountText(entry) + ')';
    }
    return summary;
}

namespace loss {

std::int64_t Tally::AddCounts(std::int64_t a, std::int64_t b) {
    return AddSaturated(a, b);
}

void Tally::MoveInto(LossReport& report) {
    const auto& kinds = LossKinds();
    for (std::size_t k = 0; k < kKindCount; ++k) {
        if (mCounts[k] > 0) {
            report.Add(
                LossEntry{std::string(kinds[k]), mCounts[k], std::move(mPlaces[k]), mMore[k]});
        }
    }
}

std::string ColumnLetters(std::int64_t column) {
    if (column < 1) {
        return "?";
    }
    std::string letters;
    for (std::uint64_t n = static_cast<std::uint64_t>(column); n > 0; n = (n - 1) / 26) {
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return letters;
}

std::string CellName(std::int64_t row, std::int64_t column) {
    return ColumnLetters(column) + (row < 1 ? std::string("?") : std::to_string(row));
}

namespace {

// The number written by one to nine digits and nothing else; -1 otherwise.
std::int64_t Digits(std::string_view text) {
    if (text.empty() || text.size() > 9) {
        return -1;
    }
    std::int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return -1;
        }
        n = n * 10 + (c - '0');
    }
    return n;
}

// One absolute reference: RnCm, Rn (a row) or Cm (a column); empty when it is none.
std::string ReferenceName(std::string_view ref) {
    if (ref.empty()) {
        return {};
    }
    const char first = FoldCase(ref[0]);
    const std::size_t c = FoldText(ref).find('c');
    if (first == 'r' && c != npos) {
        const std::int64_t row = Digits(ref.substr(1, c - 1));
        const std::int64_t column = Digits(ref.substr(c + 1));
        return row > 0 && column > 0 ? CellName(row, column) : std::string();
    }
    const std::int64_t n = Digits(ref.substr(1));
    if (n <= 0) {
        return {};
    }
    return first == 'r' ? std::to_string(n) : first == 'c' ? ColumnLetters(n) : std::string();
}

} // namespace

std::string RangeName(std::string_view r1c1) {
    std::string a1;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= r1c1.size(); ++i) {
        if (i < r1c1.size() && r1c1[i] != ':' && r1c1[i] != ',') {
            continue;
        }
        const std::string part = ReferenceName(r1c1.substr(start, i - start));
        if (part.empty()) {
            return std::string(r1c1);
        }
        a1 += part;
        if (i < r1c1.size()) {
            a1 += r1c1[i];
        }
        start = i + 1;
    }
    return a1;
}

} // namespace loss

} // namespace vellorin
