/*
 * Reads everything in a worksheet part except its rows into a SheetLayout, whose prepared strings
 * are appended around the 2003 rows. SkeletonReader takes the part in pieces and keeps only the
 * text before the sheetData element and the text after its last end tag, so the skeleton parses as
 * a small tree. ReadSheetLayout then fills the table attributes, Column elements, merges,
 * hyperlinks, WorksheetOptions, page breaks, validations, autofilter and conditional formats.
 * MergeTracker walks the merge areas row by row and reports whether a cell starts a merge or is
 * covered by one. The Write functions only append strings already stored in the layout.
 */
#include "SheetParts.h"

#include "Formula.h"
#include "LossKinds.h"
#include "PackageLosses.h"
#include "PageSetup.h"
#include "TextOut.h"
#include "XmlEscape.h"
#include "XmlTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vellorin::xlsx {

// Sorting by top row lets MoveToRow open areas with one forward cursor. The stable sort keeps file
// order among areas with the same top.
MergeTracker::MergeTracker(std::vector<MergeArea> merges) : mByTop(std::move(merges)) {
    std::stable_sort(mByTop.begin(), mByTop.end(),
                     [](const MergeArea& a, const MergeArea& b) { return a.Top < b.Top; });
}

void MergeTracker::MoveToRow(std::int64_t row) {
    // Rows are expected to rise. Areas ending above the row are dropped, and areas whose top has
    // been reached are opened unless they already ended. For example, with A1:B2 and C5:C6, row 1
    // opens A1:B2; row 5 drops it and opens C5:C6. The active list is kept sorted by left column
    // for At's binary search.
    if (row < mRow) {
        // Rows out of order: start over (Excel never writes them so).
        mActive.clear();
        mNextToOpen = 0;
    }
    mRow = row;
    std::erase_if(mActive, [row](const MergeArea& area) { return area.Bottom < row; });
    bool added = false;
    while (mNextToOpen < mByTop.size() && mByTop[mNextToOpen].Top <= row) {
        if (mByTop[mNextToOpen].Bottom >= row) {
            mActive.push_back(mByTop[mNextToOpen]);
            added = true;
        }
        ++mNextToOpen;
    }
    if (added) {
        std::stable_sort(mActive.begin(), mActive.end(),
                         [](const MergeArea& a, const MergeArea& b) { return a.Left < b.Left; });
    }
}

MergeTracker::Hit MergeTracker::At(std::int64_t col) const {
    // upper_bound finds the first active area starting right of col, so the one before it is the
    // rightmost area starting at or before col; only that area is checked. For area B2:D3 at row
    // 2, column 2 gives Across 2 and Down 1, column 3 gives Covered, and at row 3 column 2 is
    // Covered too.
    auto after =
        std::upper_bound(mActive.begin(), mActive.end(), col,
                         [](std::int64_t c, const MergeArea& area) { return c < area.Left; });
    if (after == mActive.begin()) {
        return {};
    }
    const MergeArea& area = *(after - 1);
    if (col > area.Right) {
        return {};
    }
    Hit hit;
    if (area.Top == mRow && area.Left == col) {
        hit.Across = area.Right - area.Left;
        hit.Down = area.Bottom - area.Top;
    } else {
        hit.Covered = true;
    }
    return hit;
}

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Position of the "<" that opens a tag whose local name starts at `at` (with any prefix),
// or npos.
std::size_t TagStart(std::string_view xml, std::size_t at, bool closing) {
    // A closing tag needs "</" directly before the name or prefix, an opening tag needs "<". The
    // result is the position of that "<".
    std::size_t p = at;
    if (p > 0 && xml[p - 1] == ':') {
        // A prefix such as "x:" stands before the local name.
        std::size_t q = p - 1;
        while (q > 0 && IsNameChar(xml[q - 1])) {
            --q;
        }
        if (q == p - 1) {
            return std::string_view::npos; // a colon without a prefix
        }
        p = q;
    } else if (p > 0 && IsNameChar(xml[p - 1])) {
        return std::string_view::npos; // "abcsheetData" is another name
    }
    if (closing) {
        if (p < 2 || xml[p - 1] != '/' || xml[p - 2] != '<') {
            return std::string_view::npos;
        }
        return p - 2;
    }
    if (p < 1 || xml[p - 1] != '<') {
        return std::string_view::npos;
    }
    return p - 1;
}

// The fallback applies both when the node or attribute is missing and when the text does not parse
// as a number.
double Number(const XmlNode* node, std::string_view attribute, double fallback) {
    if (!node) {
        return fallback;
    }
    const auto text = node->Attribute(attribute);
    if (!text) {
        return fallback;
    }
    return ParseNumber(*text).value_or(fallback);
}

double MaxDigitWidth(const WorksheetInput& input) {
    return xlsx::MaxDigitWidth(input.Styles ? input.Styles->DefaultFontSize : 11, input.Macintosh);
}

// Converts a width in characters into whole pixels, then into points. For width 8.43 and digit 7:
// trunc(128/7)=18, and (2158.08+18)/256*7 = 59.50, which truncates to 59 pixels, or 44.25 points.
// On Macintosh the pixel count is written as it is.
std::string ColumnWidthPoints(double width, double digit, bool macintosh) {
    const double pixels = std::trunc((256 * width + std::trunc(128 / digit)) / 256 * digit);
    return ExcelNumberText(macintosh ? pixels : pixels * 0.75);
}

// The ss:StyleID of cell format `index`; "" for Normal, and for an index out of range.
std::string StyleIdOfFormat(const WorksheetInput& input, std::int64_t index) {
    // Negative indexes and indexes beyond the styles' list give "", as does a missing style table.
    if (!input.Styles || index < 0 ||
        static_cast<std::uint64_t>(index) >= input.Styles->CellStyleIds.size()) {
        return {};
    }
    return input.Styles->CellStyleIds[static_cast<std::size_t>(index)];
}

void ReadColumns(const XmlNode& root, const WorksheetInput& input, SheetLayout& layout) {
    const double digit = MaxDigitWidth(input);
    // Cell format 0 is the table's default style. An empty id means Normal, which needs no
    // attribute.
    layout.TableStyleId = StyleIdOfFormat(input, 0);
    if (!layout.TableStyleId.empty()) {
        layout.TableAttributes += " ss:StyleID=\"" + layout.TableStyleId + "\"";
    }
    const XmlNode* format = root.Child("sheetFormatPr");
    double defaultWidth = Number(format, "defaultColWidth", -1);
    if (defaultWidth < 0) {
        const double base = Number(format, "baseColWidth", 8);
        // Without defaultColWidth, the width comes from baseColWidth plus 5 pixels of padding, cut
        // to 1/256 of a character. For base 8 and digit 7: (56+5)/7*256 = 2230.86, which truncates
        // to 2230, giving 8.7109375.
        defaultWidth = std::trunc((base * digit + 5) / digit * 256) / 256;
    }
    const std::string defaultPoints = ColumnWidthPoints(defaultWidth, digit, input.Macintosh);
    layout.TableAttributes += " ss:DefaultColumnWidth=\"" + defaultPoints + "\"";
    // last is the last column already written. ss:Index is needed only after a gap; for example,
    // after columns 1–3, min 4 needs no index and min 6 gets ss:Index="6".
    std::int64_t last = 0;
    for (const XmlNode* cols : root.ChildrenNamed("cols")) {
        for (const XmlNode* col : cols->ChildrenNamed("col")) {
            const auto min = static_cast<std::int64_t>(Number(col, "min", 0));
            auto max = static_cast<std::int64_t>(Number(col, "max", 0));
            // Ranges that start outside the sheet or run backwards are skipped, and max is clamped
            // to the last column.
            if (min < 1 || min > MaxCol || max < min) {
                continue;
            }
            max = std::min<std::int64_t>(max, MaxCol);
            std::string attributes;
            // A column's own format, or the table's (which Excel then writes on it too).
            std::string style =
                StyleIdOfFormat(input, static_cast<std::int64_t>(Number(col, "style", 0)));
            if (!style.empty() || !layout.TableStyleId.empty()) {
                // A column with no style of its own, under a table that has one, is written as
                // "Default".
                attributes += " ss:StyleID=\"" + (style.empty() ? "Default" : style) + "\"";
            }
            const bool hidden = AttributeOn(col, "hidden");
            if (hidden) {
                attributes += " ss:Hidden=\"1\"";
            }
            if (!AttributeOn(col, "bestFit")) {
                attributes += " ss:AutoFitWidth=\"0\"";
            }
            // Widths compare as Excel measures them: in whole pixels of the default font.
            const double width = Number(col, "width", defaultWidth);
            const std::string points = ColumnWidthPoints(width, digit, input.Macintosh);
            // A hidden column never carries a width. A visible one carries it only when its point
            // text differs from the default.
            const bool ownWidth = !hidden && points != defaultPoints;
            if (ownWidth) {
                attributes += " ss:Width=\"" + points + "\"";
            }
            if (style != layout.TableStyleId) {
                // Ranges whose style differs from the table's are recorded under their first
                // column for InheritedStyle.
                layout.ColumnStyles[min] = {max, style};
            }
            if (style == layout.TableStyleId && !hidden && !ownWidth) {
                continue; // a column in the default width and style: nothing to say
            }
            std::string element = "<Column";
            if (min != last + 1) {
                element += " ss:Index=\"" + std::to_string(min) + "\"";
            }
            element += attributes;
            if (max > min) {
                // Span counts the extra columns, so min 6 and max 8 give ss:Span="2".
                element += " ss:Span=\"" + std::to_string(max - min) + "\"";
            }
            element += "/>";
            layout.Columns += element;
            last = max;
        }
    }
}

void ReadMerges(const XmlNode& root, SheetLayout& layout) {
    for (const XmlNode* merges : root.ChildrenNamed("mergeCells")) {
        for (const XmlNode* merge : merges->ChildrenNamed("mergeCell")) {
            // A ref without a colon, or with a corner that does not parse, is skipped. Reversed
            // corners are swapped, and single-cell areas are dropped because they merge nothing.
            const std::string_view ref = merge->AttributeOr("ref", "");
            const std::size_t colon = ref.find(':');
            MergeArea area;
            if (colon == std::string_view::npos ||
                !ParseCellReference(ref.substr(0, colon), area.Top, area.Left) ||
                !ParseCellReference(ref.substr(colon + 1), area.Bottom, area.Right)) {
                continue;
            }
            if (area.Bottom < area.Top) {
                std::swap(area.Bottom, area.Top);
            }
            if (area.Right < area.Left) {
                std::swap(area.Right, area.Left);
            }
            if (area.Bottom == area.Top && area.Right == area.Left) {
                continue;
            }
            layout.Merges.push_back(area);
        }
    }
}

void ReadHyperlinks(const XmlNode& root, const WorksheetInput& input, SheetLayout& layout) {
    for (const XmlNode* links : root.ChildrenNamed("hyperlinks")) {
        for (const XmlNode* link : links->ChildrenNamed("hyperlink")) {
            std::string_view ref = link->AttributeOr("ref", "");
            // Only the first cell of the ref gets the link. The target is the relationship's URL
            // with "#location" appended. Links with neither part are dropped, and for a repeated
            // cell emplace keeps the first.
            ref = ref.substr(0, ref.find(':'));
            std::int64_t row = 0;
            std::int64_t col = 0;
            if (!ParseCellReference(ref, row, col)) {
                continue;
            }
            std::string target;
            if (const auto id = link->Attribute("id")) {
                const auto found = input.HyperlinkTargets.find(std::string(*id));
                if (found != input.HyperlinkTargets.end()) {
                    target = found->second;
                }
            }
            if (const auto location = link->Attribute("location")) {
                target += "#";
                target += *location;
            }
            if (!target.empty()) {
                layout.Hyperlinks.emplace(std::make_pair(row, col), target);
            }
        }
    }
}

void ReadOptions(const XmlNode& root, const WorksheetInput& input, SheetLayout& layout) {
    std::string& out = layout.Options;
    // The order of the child elements follows the order they are appended here. Zoom appears only
    // between 10 and 400 and not at 100. Selected and the display flags come from the first
    // sheetView only.
    out = "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">";
    out += PageSetupOptions(root);
    const XmlNode* views = root.Child("sheetViews");
    const XmlNode* view = views ? views->Child("sheetView") : nullptr;
    if (view) {
        const double zoom = Number(view, "zoomScale", 100);
        if (zoom != 100 && zoom >= 10 && zoom <= 400) {
            out += "<Zoom>" + ExcelNumberText(zoom) + "</Zoom>";
        }
        if (AttributeOn(view, "tabSelected")) {
            out += "<Selected/>";
        }
    }
    if (input.Hidden) {
        out += "<Visible>SheetHidden</Visible>";
    }
    if (view) {
        if (!AttributeOn(view, "showGridLines", true)) {
            out += "<DoNotDisplayGridlines/>";
        }
        if (!AttributeOn(view, "showZeros", true)) {
            out += "<DoNotDisplayZeros/>";
        }
        if (const XmlNode* pane = view->Child("pane")) {
            // A pane without a state counts as a split. Frozen states add FreezePanes, and the
            // split sizes are written whenever they are positive.
            const std::string_view state = pane->AttributeOr("state", "split");
            if (state == "frozen" || state == "frozenSplit") {
                out += "<FreezePanes/><FrozenNoSplit/>";
            }
            const double ySplit = Number(pane, "ySplit", 0);
            const double xSplit = Number(pane, "xSplit", 0);
            if (ySplit > 0) {
                out += "<SplitHorizontal>" + ExcelNumberText(ySplit) + "</SplitHorizontal>";
            }
            if (xSplit > 0) {
                out += "<SplitVertical>" + ExcelNumberText(xSplit) + "</SplitVertical>";
            }
        }
    }
    // Object and scenario protection are always written as off.
    out += "<ProtectObjects>False</ProtectObjects><ProtectScenarios>False</ProtectScenarios>";
    out += "</WorksheetOptions>";
}

// The top-left cell of the first area of an sqref: conditional and validation formulas are
// written relative to it.
std::pair<std::int64_t, std::int64_t> FirstCell(std::string_view sqref) {
    // Skips leading spaces, then takes the first space-separated area and its first corner. For
    // example, "C3:D5 F1" gives (3,3). Anything that does not parse gives (1,1).
    while (!sqref.empty() && sqref.front() == ' ') {
        sqref.remove_prefix(1);
    }
    std::string_view first = sqref.substr(0, sqref.find(' '));
    first = first.substr(0, first.find(':'));
    std::int64_t row = 1;
    std::int64_t col = 1;
    if (!ParseCellReference(first, row, col)) {
        return {1, 1};
    }
    return {row, col};
}

// The first area of an sqref with absolute references ("$U$1:$U$10"); empty when it is not
// a reference.
std::string AbsoluteFirstArea(std::string_view sqref) {
    // The loop also runs once past the last colon, so the final corner is parsed. For example,
    // "U1:U10" becomes "$U$1:$U$10". An empty area fails on its empty piece and gives "".
    while (!sqref.empty() && sqref.front() == ' ') {
        sqref.remove_prefix(1);
    }
    const std::string_view area = sqref.substr(0, sqref.find(' '));
    std::string out;
    std::size_t at = 0;
    while (at <= area.size()) {
        const std::size_t colon = std::min(area.find(':', at), area.size());
        std::int64_t row = 0;
        std::int64_t col = 0;
        if (!ParseCellReference(area.substr(at, colon - at), row, col)) {
            return {};
        }
        if (!out.empty()) {
            out += ':';
        }
        out += '$' + loss::ColumnLetters(col) + '$' + std::to_string(row);
        at = colon + 1;
    }
    return out;
}

// The formula Excel writes for a rule that the 2003 format has no type for: above or below
// the average (or some standard deviations from it), duplicate and unique values. As Excel
// writes them, they test the cell A1, taken relative to the area's first cell. Empty for any
// other rule.
std::string FormulaOfRule(const XmlNode& rule, std::string_view sqref) {
    // With stdDev, for example stdDev 2 over $A$1:$A$5 below average, the result is
    // "(A1-AVERAGE($A$1:$A$5))<=STDEVP($A$1:$A$5)*(-2)". A missing aboveAverage counts as above.
    const std::string_view type = rule.AttributeOr("type", "");
    if (type != "aboveAverage" && type != "duplicateValues" && type != "uniqueValues") {
        return {};
    }
    const std::string range = AbsoluteFirstArea(sqref);
    if (range.empty()) {
        return {};
    }
    if (type != "aboveAverage") {
        return "AND(COUNTIF(" + range + ", A1)" + (type == "duplicateValues" ? ">1" : "=1") +
               ",NOT(ISBLANK(A1)))";
    }
    const bool above = AttributeOn(&rule, "aboveAverage", true);
    const std::string_view deviations = rule.AttributeOr("stdDev", "");
    if (!deviations.empty() && deviations != "0") {
        return "(A1-AVERAGE(" + range + "))" + (above ? ">=" : "<=") + "STDEVP(" + range + ")*(" +
               (above ? "" : "-") + std::string(deviations) + ")";
    }
    const bool equal = AttributeOn(&rule, "equalAverage", false);
    return std::string("A1") + (above ? ">" : "<") + (equal ? "=" : "") + "AVERAGE( IF(ISERROR(" +
           range + "), \"\", IF(ISBLANK(" + range + "), \"\", " + range + ")))";
}

const char* QualifierOf(std::string_view op) {
    // Returns null for an unknown operator, which makes ReadConditionalFormats skip the rule.
    static const std::pair<std::string_view, const char*> names[] = {
        {"between", "Between"},
        {"notBetween", "NotBetween"},
        {"equal", "Equal"},
        {"notEqual", "NotEqual"},
        {"greaterThan", "Greater"},
        {"lessThan", "Less"},
        {"greaterThanOrEqual", "GreaterOrEqual"},
        {"lessThanOrEqual", "LessOrEqual"}};
    for (const auto& [key, name] : names) {
        if (key == op) {
            return name;
        }
    }
    return nullptr;
}

void AppendTextElement(std::string& out, std::string_view name, std::string_view text) {
    out += '<';
    out += name;
    out += '>';
    AppendXmlEscaped(out, text, XmlEscaping::Text);
    out += "</";
    out += name;
    out += '>';
}

void ReadConditionalFormats(const XmlNode& root, const WorksheetInput& input, SheetLayout& layout) {
    // Excel names the worksheet in every reference of a conditional format's formulas.
    FormulaContext formulas;
    if (input.Formulas) {
        // The shared context is copied, so setting CurrentSheet and qualification here leaves the
        // caller's context unchanged.
        formulas = *input.Formulas;
    }
    formulas.CurrentSheet = input.Name;
    formulas.QualifyReferences = true;
    for (const XmlNode* block : root.ChildrenNamed("conditionalFormatting")) {
        const std::string_view sqref = block->AttributeOr("sqref", "");
        const std::string range = SqrefToR1C1(sqref);
        // A block whose sqref gives no R1C1 range is skipped whole. Its rules' formulas are
        // translated relative to the first cell of that sqref.
        if (range.empty()) {
            continue;
        }
        const auto [firstRow, firstCol] = FirstCell(sqref);
        const std::int64_t row = firstRow;
        const std::int64_t col = firstCol;
        std::string& out = layout.Trailing;
        out += "<ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">";
        AppendTextElement(out, "Range", range);
        for (const XmlNode* rule : block->ChildrenNamed("cfRule")) {
            const std::string_view type = rule->AttributeOr("type", "");
            std::vector<std::string> values;
            for (const XmlNode* formula : rule->ChildrenNamed("formula")) {
                values.push_back(formula->Text);
            }
            const char* qualifier = nullptr;
            if (type == "cellIs") {
                qualifier = QualifierOf(rule->AttributeOr("operator", ""));
                // A cellIs rule needs a known operator and at least one formula. Other types use
                // their own formulas when present, and FormulaOfRule only when they have none.
                if (!qualifier || values.empty()) {
                    continue;
                }
            } else if (values.empty()) {
                values.push_back(FormulaOfRule(*rule, sqref));
                if (values.front().empty()) {
                    continue; // data bars, colour scales, icon sets, top and bottom ranks
                }
            }
            out += "<Condition>";
            if (qualifier) {
                AppendTextElement(out, "Qualifier", qualifier);
            }
            const auto value = [&](const std::string& formula) {
                std::string text = FormulaToR1C1(formula, row, col, formulas);
                // The translated formula may start with "=", which Value elements do not hold.
                if (!text.empty() && text.front() == '=') {
                    text.erase(0, 1);
                }
                return text;
            };
            AppendTextElement(out, "Value1", value(values[0]));
            // Value2 is written only for cellIs rules with a second formula, such as between.
            if (qualifier && values.size() > 1) {
                AppendTextElement(out, "Value2", value(values[1]));
            }
            // A missing dxfId reads as -1. An index outside DifferentialStyles, or an empty style
            // there, writes no Format.
            const auto dxf = static_cast<std::int64_t>(Number(rule, "dxfId", -1));
            if (input.Styles && dxf >= 0 &&
                static_cast<std::uint64_t>(dxf) < input.Styles->DifferentialStyles.size()) {
                const std::string& css =
                    input.Styles->DifferentialStyles[static_cast<std::size_t>(dxf)];
                if (!css.empty()) {
                    out += "<Format Style='";
                    AppendXmlEscaped(out, css, XmlEscaping::Text);
                    out += "'/>";
                }
            }
            out += "</Condition>";
        }
        out += "</ConditionalFormatting>";
    }
}

void ReadValidationAndFilter(const XmlNode& root, SheetLayout& layout) {
    // Each validation keeps only its range and type. These elements and the autofilter go to
    // Trailing ahead of the conditional formats that ReadSheetLayout adds afterwards.
    std::string& out = layout.Trailing;
    for (const XmlNode* validations : root.ChildrenNamed("dataValidations")) {
        for (const XmlNode* validation : validations->ChildrenNamed("dataValidation")) {
            const std::string range = SqrefToR1C1(validation->AttributeOr("sqref", ""));
            if (range.empty()) {
                continue;
            }
            out += "<DataValidation xmlns=\"urn:schemas-microsoft-com:office:excel\">";
            AppendTextElement(out, "Range", range);
            if (const auto type = validation->Attribute("type")) {
                AppendTextElement(out, "Type", *type);
            }
            out += "</DataValidation>";
        }
    }
    if (const XmlNode* filter = root.Child("autoFilter")) {
        const std::string range = SqrefToR1C1(filter->AttributeOr("ref", ""));
        if (!range.empty()) {
            out += "<AutoFilter x:Range=\"";
            AppendXmlEscaped(out, range, XmlEscaping::Text);
            out += "\" xmlns=\"urn:schemas-microsoft-com:office:excel\"></AutoFilter>";
        }
    }
}

} // namespace

namespace {

constexpr std::string_view kSheetData = "sheetData";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first place of `needle` in `xml` at or after `from`, or npos.
std::size_t FindText(std::string_view xml, std::string_view needle, std::size_t from) {
    // A start at or past the end finds nothing, which also keeps the pointer arithmetic within the
    // text.
    if (from >= xml.size()) {
        return std::string_view::npos;
    }
    const void* found = memmem(xml.data() + from, xml.size() - from, needle.data(), needle.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - xml.data())
                 : std::string_view::npos;
}

} // namespace

SheetDataTag FindSheetDataStart(std::string_view xml, std::size_t from) {
    SheetDataTag tag;
    // A match is a start tag when the name is followed by '>', '/' or a blank and directly
    // preceded by "<" or "<prefix:". "</sheetData>" fails at TagStart. A name at the very end of
    // the text is not accepted, since what follows it is still unknown.
    for (std::size_t at = FindText(xml, kSheetData, from); at != std::string_view::npos;
         at = FindText(xml, kSheetData, at + 1)) {
        const std::size_t after = at + kSheetData.size();
        if (after < xml.size() && (xml[after] == '>' || xml[after] == '/' || IsBlank(xml[after]))) {
            tag.Begin = TagStart(xml, at, false);
            if (tag.Begin != std::string_view::npos) {
                break;
            }
        }
    }
    if (tag.Begin == std::string_view::npos) {
        return tag;
    }
    // End stays unset while the tag's '>' has not arrived. SelfClosing is read from the character
    // before that '>'.
    const std::size_t close = xml.find('>', tag.Begin);
    if (close != std::string_view::npos) {
        tag.End = close + 1;
        tag.SelfClosing = xml[close - 1] == '/';
    }
    return tag;
}

SheetDataTag FindSheetDataEnd(std::string_view xml, std::size_t from) {
    SheetDataTag tag;
    for (std::size_t at = FindText(xml, kSheetData, from); at != std::string_view::npos;
         at = FindText(xml, kSheetData, at + 1)) {
        std::size_t after = at + kSheetData.size();
        // Blanks may stand between the name and '>', as in "</sheetData >".
        while (after < xml.size() && IsBlank(xml[after])) {
            ++after;
        }
        if (after < xml.size() && xml[after] == '>') {
            tag.Begin = TagStart(xml, at, true);
            if (tag.Begin != std::string_view::npos) {
                tag.End = after + 1;
                return tag;
            }
        }
    }
    return tag;
}

namespace {

// The place after the last </sheetData> end tag (any prefix) that starts at or after
// `from`, or npos.
std::size_t FindLastSheetDataEnd(std::string_view xml, std::size_t from) {
    // Each search resumes after the previous end tag, so the result is the end of the final one.
    std::size_t last = std::string_view::npos;
    for (SheetDataTag tag = FindSheetDataEnd(xml, from); tag.Begin != std::string_view::npos;
         tag = FindSheetDataEnd(xml, tag.End)) {
        last = tag.End;
    }
    return last;
}

// An end tag split between two pieces of a part is found again in this many bytes kept.
constexpr std::size_t kCarry = 256;

} // namespace

void SkeletonReader::Add(std::string_view piece) {
    // In Head, searching resumes kCarry bytes before the end of the text, so a name split between
    // pieces is still found. Once the start tag is complete, the head is cut at its "<" and the
    // text after it goes to the Data state, or becomes the tail if the element is self-closing.
    switch (mState) {
    case State::Head: {
        mHead.append(piece);
        const SheetDataTag tag = FindSheetDataStart(mHead, mSearchFrom);
        if (tag.Begin == std::string_view::npos) {
            mSearchFrom = mHead.size() > kCarry ? mHead.size() - kCarry : 0;
            return;
        }
        if (tag.End == std::string_view::npos) {
            mSearchFrom = tag.Begin; // the start tag goes on in the next piece
            return;
        }
        std::string rest = mHead.substr(tag.End);
        mHead.resize(tag.Begin);
        if (tag.SelfClosing) {
            mState = State::AfterSelfClosed;
            mRest = std::move(rest);
        } else {
            mState = State::Data;
            Add(rest);
        }
        return;
    }
    case State::Data: {
        // Only a tail of kCarry bytes is kept while inside the cell data. Once an end tag appears,
        // everything up to and including the last one is dropped.
        mRest.append(piece);
        const std::size_t end = FindLastSheetDataEnd(mRest, 0);
        if (end != std::string_view::npos) {
            mState = State::AfterEnd;
            mRest.erase(0, end);
        } else if (mRest.size() > kCarry) {
            mRest.erase(0, mRest.size() - kCarry);
        }
        return;
    }
    case State::AfterEnd: {
        // A later end tag moves the cut again. The search restarts kCarry bytes before the earlier
        // text so that a tag split across pieces is found.
        const std::size_t from = mRest.size() > kCarry ? mRest.size() - kCarry : 0;
        mRest.append(piece);
        // The last end tag counts, as for a whole text.
        const std::size_t end = FindLastSheetDataEnd(mRest, from);
        if (end != std::string_view::npos) {
            mRest.erase(0, end);
        }
        return;
    }
    case State::AfterSelfClosed:
        mRest.append(piece);
        return;
    }
}

std::string SkeletonReader::Finish() {
    // Without an end to the cell data only the text before it is left, which does not parse:
    // the part is reported as not well-formed.
    return mState == State::Data ? std::move(mHead) : std::move(mHead) + mRest;
}

// upper_bound finds the first range starting after col, and the range before it covers col if col
// is at most its Max. With {3: {5, "s1"}}, column 4 gives "s1" and column 6 gives the table's
// style.
const std::string& SheetLayout::InheritedStyle(std::int64_t col) const {
    const auto after = ColumnStyles.upper_bound(col);
    if (after != ColumnStyles.begin() && col <= std::prev(after)->second.Max) {
        return std::prev(after)->second.Id;
    }
    return TableStyleId;
}

double MaxDigitWidth(double fontSize, bool macintosh) {
    // Non-positive, NaN or oversized font sizes count as 11. On Macintosh, 12 points or less gives
    // 6, otherwise half the size rounded down. Elsewhere, 11 or less gives 7, and 14 gives
    // floor(9.1+0.5) = 9.
    if (!(fontSize > 0) || fontSize > 400) {
        fontSize = 11;
    }
    if (macintosh) {
        return fontSize <= 12 ? 6 : std::floor(fontSize / 2);
    }
    if (fontSize <= 11) {
        return 7;
    }
    return std::floor(fontSize * 0.65 + 0.5);
}

SheetLayout ReadSheetLayout(std::string_view skeleton, const WorksheetInput& input,
                            LossReport* losses) {
    // The call order matters. ReadColumns must set TableStyleId and start TableAttributes before
    // the default row height is appended. Validations and the autofilter are written to Trailing
    // before the conditional formats. The row height defaults to 15.
    const XmlNode root = ParseXmlTree(skeleton, input.PartName);
    SheetLayout layout;
    if (const XmlNode* protection = root.Child("sheetProtection")) {
        layout.Protected = AttributeOn(protection, "sheet");
    }
    const XmlNode* format = root.Child("sheetFormatPr");
    layout.DefaultRowHeight = Number(format, "defaultRowHeight", 15);
    ReadColumns(root, input, layout);
    layout.TableAttributes +=
        " ss:DefaultRowHeight=\"" + ExcelNumberText(layout.DefaultRowHeight) + "\"";
    ReadMerges(root, layout);
    ReadHyperlinks(root, input, layout);
    ReadOptions(root, input, layout);
    layout.PageBreaks = PageBreaksElement(root);
    ReadValidationAndFilter(root, layout);
    ReadConditionalFormats(root, input, layout);
    if (losses) {
        NoteWorksheetLosses(root, *losses);
    }
    return layout;
}

void WriteSheetNames(std::string& out, const WorksheetInput& input) {
    // Sheets without local names get no Names element at all.
    if (input.LocalNames.empty()) {
        return;
    }
    out += "<Names>";
    for (const auto& [name, refersTo] : input.LocalNames) {
        out += "<NamedRange ss:Name=\"";
        AppendXmlEscaped(out, name, XmlEscaping::Text);
        out += "\" ss:RefersTo=\"";
        AppendXmlEscaped(out, refersTo, XmlEscaping::Text);
        out += "\"/>";
    }
    out += "</Names>";
}

void WriteTableStart(std::string& out, const SheetLayout& layout) {
    // The Table element is left open, followed by the Column elements.
    out += "<Table x:FullColumns=\"1\" x:FullRows=\"1\"";
    out += layout.TableAttributes;
    out += '>';
    out += layout.Columns;
}

void WriteSheetTail(std::string& out, const SheetLayout& layout, const WorksheetInput&) {
    // Options, page breaks and the trailing elements are appended in that order.
    out += layout.Options;
    out += layout.PageBreaks;
    out += layout.Trailing;
}

bool WorksheetIsProtected(std::string_view xml) {
    // Only the element's own attributes matter; it stands after the cell data.
    const std::size_t at = xml.rfind("sheetProtection");
    if (at == std::string_view::npos || TagStart(xml, at, false) == std::string_view::npos) {
        return false;
    }
    const std::size_t close = xml.find('>', at);
    const std::string_view tag =
        xml.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
    return tag.find(" sheet=\"1\"") != std::string_view::npos ||
           tag.find(" sheet=\"true\"") != std::string_view::npos;
}

} // namespace vellorin::xlsx
