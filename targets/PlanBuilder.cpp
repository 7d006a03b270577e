/*
 * Turns parsed worksheets of the 2003 text into a Plan for the writer libraries, with workbook
 * defaults first, then one SheetPlan per sheet, then the defined names. BuildPlan makes a fresh
 * Builder for each call, and the Builder walks the sheets in order while keeping caches that map
 * style indexes and format traits to 1-based format numbers, where 0 means no format. Every format
 * a sheet's cells need is registered before those cells are planned, because the lazy cell cursor
 * works from copies of the caches taken at that point. Anything dropped, cut or changed along the
 * way is tallied by kind in Losses and handed to the LossReport once, at the end of Build.
 */
#include "PlanBuilder.h"

#include "FormulaA1.h"
#include "LossKinds.h"
#include "PlanStyles.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

namespace vellorin::targets {
namespace {

// Kinds of the library report beyond the engine's, in the order they are listed after them.
constexpr std::string_view kCutTexts = "cut-texts";
constexpr std::string_view kErrorValues = "error-values";
constexpr std::string_view kNumberPrecision = "number-precision";
constexpr std::string_view kUnwritableNumbers = "unwritable-numbers";
constexpr std::string_view kFormulaResults = "formula-results";
constexpr std::string_view kPanes = "panes";
constexpr std::string_view kPageSetup = "page-setup";
constexpr std::string_view kSheetOptions = "sheet-options";
constexpr std::string_view kHyperlinks = "hyperlinks";
constexpr std::string_view kDataValidation = "data-validation";
constexpr std::string_view kPastEdge = "past-the-edge";
constexpr std::string_view kMissingStyles = "missing-styles";
constexpr std::string_view kConditionalFormatDetails = "conditional-format-details";

// The longest header or footer and URL the libraries write.
constexpr std::size_t kMaxHeaderFooter = 255;
constexpr std::size_t kMaxUrl = 2079;

// Compares byte by byte with bit 0x20 set on both sides, so ASCII letters match whatever their
// case ("landscape" equals "Landscape"). Strings of different lengths never match.
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if ((a[i] | 0x20) != (b[i] | 0x20)) {
            return false;
        }
    }
    return true;
}

// Collects loss entries by kind until Finish. With a null report every call does nothing, and
// Active tells callers when counting is not worth doing at all.
class Losses {
public:
    explicit Losses(LossReport* report) : mReport(report) {}
    bool Active() const { return mReport != nullptr; }
    // A count of zero or less is ignored, so sheets with nothing left out add no entries. An empty
    // place adds to the count without a place. Once MaxLossPlaces places are held, further places
    // only set More.
    void Note(std::string_view kind, std::string place, std::int64_t count = 1) {
        if (!mReport || count <= 0) {
            return;
        }
        auto& entry = mEntries[std::string(kind)];
        entry.Kind = std::string(kind);
        entry.Count += count;
        if (!place.empty()) {
            if (entry.Places.size() < MaxLossPlaces) {
                entry.Places.push_back(std::move(place));
            } else {
                entry.More = true;
            }
        }
    }
    // Whether places are still wanted for `kind` (a place costs a name).
    bool WantsPlace(std::string_view kind) const {
        // A kind not noted yet still wants places. Callers check this first so they can skip
        // building a cell name that would only be thrown away.
        const auto it = mEntries.find(std::string(kind));
        return it == mEntries.end() || it->second.Places.size() < MaxLossPlaces;
    }
    // Entries are handed over in the map's order, which is sorted by kind name. Finish must run
    // after the last Note, because later notes would not reach the report.
    void Finish() {
        if (!mReport) {
            return;
        }
        for (auto& [kind, entry] : mEntries) {
            mReport->Add(entry);
        }
    }

private:
    LossReport* mReport;
    std::map<std::string, LossEntry> mEntries;
};

std::string Place(std::int64_t row, std::int64_t col) {
    return CellName(row, col);
}

// from_chars accepts neither leading spaces nor a '+', so both are stripped first. A value too
// large for a double comes back as infinity rather than nullopt, and the number check in Make then
// rejects it as unwritable.
std::optional<double> ParseDouble(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        return std::numeric_limits<double>::infinity();
    }
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

// True when the libraries' "%.16G" reads back as the same double.
bool SurvivesSixteenDigits(double value) {
    // 0.1 prints as "0.1" and reads back equal. 0.1+0.2, which is 0.30000000000000004, prints as
    // "0.3000000000000000" and reads back as 0.3, so it counts as a precision loss.
    char text[40];
    std::snprintf(text, sizeof text, "%.16G", value);
    return std::strtod(text, nullptr) == value;
}

// "2003-01-31T10:30:00.000" as its parts.
std::optional<DateTime> ParseDateTime(std::string_view text) {
    DateTime d;
    int second = 0;
    int milli = 0;
    // Reads exactly `size` digits at a fixed offset and fails if the text is too short or the
    // digits stop early. The separators at offsets 4, 7, 10, 13, 16 and 19 are never checked.
    const auto number = [&](std::size_t at, std::size_t size, int& out) {
        if (at + size > text.size()) {
            return false;
        }
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + size, out);
        return error == std::errc() && end == text.data() + at + size;
    };
    if (!number(0, 4, d.Year) || !number(5, 2, d.Month) || !number(8, 2, d.Day)) {
        return std::nullopt;
    }
    // The time is read only when at least 19 characters are present, so a date alone
    // ("2003-01-31") gives midnight.
    if (text.size() >= 19 &&
        (!number(11, 2, d.Hour) || !number(14, 2, d.Minute) || !number(17, 2, second))) {
        return std::nullopt;
    }
    if (text.size() >= 23) {
        // A failed millisecond read is ignored, and the seconds stay whole.
        number(20, 3, milli);
    }
    d.Second = second + milli / 1000.0;
    // Years before 1900 are rejected except 1899-12-31, which is serial 0 in SerialOf.
    if (d.Month < 1 || d.Month > 12 || d.Day < 1 || d.Day > 31 || d.Hour > 23 || d.Minute > 59 ||
        second > 59 || (d.Year < 1900 && !(d.Year == 1899 && d.Month == 12 && d.Day == 31))) {
        return std::nullopt;
    }
    return d;
}

// Excel's serial number of a date (the 1900 system, with its 29 February 1900).
double SerialOf(const DateTime& d) {
    // Counts days since 1970-01-01 in the Gregorian calendar, using years that start in March so
    // that a leap day falls at the end of its year. Only the difference between two calls is used.
    const auto days = [](int y, int m, int day) {
        y -= m <= 2 ? 1 : 0;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
        const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe - 719468;
    };
    double serial = days(d.Year, d.Month, d.Day) - days(1899, 12, 31);
    // Excel's serial 60 is the day it counts as 29 February 1900. So 1900-02-28 stays 59, while
    // 1900-03-01, which is 60 days after 1899-12-31, becomes 61. A time of 12:00 then adds 0.5.
    if (serial > 59) {
        serial += 1;
    }
    return serial + (d.Hour * 3600 + d.Minute * 60 + d.Second) / 86400.0;
}

// Maps a qualifier of the 2003 text, in any case, to the libraries' criteria word. An unknown
// qualifier gives an empty string, which callers treat as not found.
std::string Criteria(std::string_view qualifier) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"Between", "between"},   {"NotBetween", "not between"},
        {"Equal", "=="},          {"NotEqual", "!="},
        {"Greater", ">"},         {"Less", "<"},
        {"GreaterOrEqual", ">="}, {"LessOrEqual", "<="}};
    for (const auto& [name, criteria] : names) {
        if (Same(qualifier, name)) {
            return std::string(criteria);
        }
    }
    return {};
}

// The model's ranges are 1-based and the plan's areas are 0-based, so B3:C4 (3,2,4,3) becomes
// (2,1,3,2).
CellArea ZeroBased(const model::CellRange& range) {
    return {range.FirstRow - 1, range.FirstColumn - 1, range.LastRow - 1, range.LastColumn - 1};
}

// A formula of the 2003 text ("=R1C1+1" or "R1C1+1") in A1 without its "=".
std::string BareA1(std::string_view r1c1, std::int64_t row, std::int64_t col) {
    std::string a1 = FormulaToA1(r1c1, row, col);
    // Strips a leading '=' whatever the input had, so "=R1C1+1" and "R1C1+1" come out alike for
    // rules and validations.
    if (!a1.empty() && a1.front() == '=') {
        a1.erase(0, 1);
    }
    return a1;
}

// The areas after the sheet prefix of a RefersTo ("=Sheet1!R1:R2,Sheet1!C1").
std::vector<CellArea> AreasOfRefersTo(std::string_view refersTo) {
    std::vector<CellArea> areas;
    if (!refersTo.empty() && refersTo.front() == '=') {
        refersTo.remove_prefix(1);
    }
    std::size_t pos = 0;
    // Using <= makes the text after a trailing comma, or an empty text, still count as one item.
    // AreaOf decides whether that item counts as an area.
    while (pos <= refersTo.size()) {
        // Commas inside a quoted sheet name do not split.
        std::size_t end = pos;
        bool quoted = false;
        while (end < refersTo.size() && (quoted || refersTo[end] != ',')) {
            // Each quote flips the state, so a doubled quote inside a name flips it twice and
            // leaves the name still quoted.
            quoted = refersTo[end] == '\'' ? !quoted : quoted;
            ++end;
        }
        std::string_view item = refersTo.substr(pos, end - pos);
        // The last '!' is used so that a sheet name containing '!' inside quotes is still stripped
        // whole. The item is then read from the default cell (1,1), and its 1-based area is
        // shifted to 0-based.
        const std::size_t bang = item.rfind('!');
        if (bang != std::string_view::npos) {
            item.remove_prefix(bang + 1);
        }
        if (auto area = AreaOf(item)) {
            areas.push_back(
                {area->FirstRow - 1, area->FirstCol - 1, area->LastRow - 1, area->LastCol - 1});
        }
        pos = end + 1;
    }
    return areas;
}

std::string QuotedSheet(std::string_view name) {
    // A name stays bare only when it is non-empty, does not start with a digit, and holds only
    // ASCII letters, digits, '_', '.' or non-ASCII bytes. "My Sheet" becomes 'My Sheet', "Bob's"
    // becomes 'Bob''s', and "2003" becomes '2003'.
    bool plain = !name.empty() && !(name.front() >= '0' && name.front() <= '9');
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '.' || u >= 0x80)) {
            plain = false;
        }
    }
    if (plain) {
        return std::string(name);
    }
    std::string out = "'";
    for (char c : name) {
        out += c;
        if (c == '\'') {
            out += '\'';
        }
    }
    return out + "'";
}

// The standard 56-colour palette behind the 2003 text's colour indexes.
std::string PaletteColour(std::int32_t index) {
    static constexpr std::array<std::string_view, 56> palette = {
        "#000000", "#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF",
        "#800000", "#008000", "#000080", "#808000", "#800080", "#008080", "#C0C0C0", "#808080",
        "#9999FF", "#993366", "#FFFFCC", "#CCFFFF", "#660066", "#FF8080", "#0066CC", "#CCCCFF",
        "#000080", "#FF00FF", "#FFFF00", "#00FFFF", "#800080", "#800000", "#008080", "#0000FF",
        "#00CCFF", "#CCFFFF", "#CCFFCC", "#FFFF99", "#99CCFF", "#FF99CC", "#CC99FF", "#FFCC99",
        "#3366FF", "#33CCCC", "#99CC00", "#FFCC00", "#FF9900", "#FF6600", "#666699", "#969696",
        "#003366", "#339966", "#003300", "#333300", "#993300", "#993366", "#333399", "#333333"};
    // Indexes of 8 and above are shifted down by 8, so index 10 reads entry 2. Indexes below 8 are
    // used directly. Anything outside the table gives an empty string.
    const std::int32_t at = index >= 8 ? index - 8 : index;
    return at >= 0 && at < 56 ? std::string(palette[static_cast<std::size_t>(at)]) : "";
}

// The pixels the library must be given so that a width of `points` reads back the same,
// in a workbook whose default font has digits `digit` pixels wide: the libraries measure
// in Calibri 11's 7-pixel digits, readers in the workbook's own.
int PixelsForWidth(double points, int digit) {
    // A reader gives a width in whole pixels of the workbook's digit, as points (pixels *
    // 0.75), and the engine keeps the whole points. The libraries take whole pixels of
    // Calibri's 7-pixel digit: among those, the ones read back nearest the width whose
    // points keep its whole part.
    const auto readBack = [digit](int pixels7) {
        if (digit == 7) {
            return static_cast<double>(pixels7);
        }
        // Turns a width of Calibri 7-pixel digits into character units, truncated to 1/256, then
        // back into pixels of the workbook's digit, the same way DefaultColumnPixels does. For
        // digit 8, 56 gives width 8.0 and then trunc((2048 + 16) / 256 * 8) = 64 pixels.
        const double width = std::trunc(pixels7 / 7.0 * 256) / 256;
        return std::trunc((256 * width + std::trunc(128.0 / digit)) / 256 * digit);
    };
    const double exact = points / 0.75;
    // With digit 8 and 48 points, exact is 64 pixels and the guess is lround(64 * 7 / 8) = 56,
    // which reads back as exactly 64. The search around the guess catches truncation that pushes
    // the result off by a pixel.
    const int guess = static_cast<int>(std::lround(exact * 7 / digit));
    int best = std::max(0, guess);
    double bestScore = 1e300;
    for (int p = std::max(0, guess - 8); p <= guess + 8; ++p) {
        const double pixels = readBack(p);
        const bool keepsWhole = std::floor(pixels * 0.75) == std::floor(points);
        // A candidate whose read-back points lose the whole part of `points` gets a 1000 penalty,
        // so it is chosen only when no candidate within ±8 keeps it. Ties keep the earlier,
        // smaller p.
        const double score = std::fabs(pixels - exact) + (keepsWhole ? 0 : 1000);
        if (score < bestScore) {
            bestScore = score;
            best = p;
        }
    }
    return best;
}

// The width of a column that sets none, in pixels, as a reader of an .xlsx without a
// default column width takes it: eight digits and the padding.
double DefaultColumnPixels(int digit) {
    // For digit 7: (56 + 5) / 7 * 256 = 2230.86, truncated to 2230/256, then trunc((2230 + 18) /
    // 256 * 7) = 61 pixels.
    const double width = std::trunc((8.0 * digit + 5) / digit * 256) / 256;
    return std::trunc((256 * width + std::trunc(128.0 / digit)) / 256 * digit);
}

int DigitWidth(double fontSize) {
    // Sizes of 11 or less, non-positive, NaN or above 400 all give Calibri 11's 7 pixels.
    // Otherwise the digit width is rounded from 0.65 × size, so 12 points gives floor(8.3) = 8.
    if (!(fontSize > 0) || fontSize > 400 || fontSize <= 11) {
        return 7;
    }
    return static_cast<int>(std::floor(fontSize * 0.65 + 0.5));
}

// Lives for one BuildPlan call. mPlan points into the Plan that Build returns, so it is valid only
// during Build.
class Builder {
public:
    Builder(const PlanRequest& request, LossReport* report)
        : mRequest(request), mLosses(report), mNames(request.Lang) {
        // These words are reserved in mNames before any format or rule name is made from it.
        mNames.Reserve("datetime");
        mNames.Reserve("new_format");
        mNames.Reserve("add_formats");
        mNames.Reserve("error");
        mNames.Reserve("runs");
        mNames.Reserve("list");
    }

    // The default font must be set before any sheet is planned, because FormatFor describes
    // formats relative to the plan's default font name and size. mPlan must also be set before
    // Sheet runs.
    Plan Build(const std::vector<const model::WorksheetModel*>& sheets) {
        Plan plan;
        plan.WorkbookName = mRequest.WorkbookName;
        plan.Command = mRequest.Command;
        plan.WholeWorkbook = mRequest.WholeWorkbook;
        if (!sheets.empty() && sheets.front()->Workbook) {
            mWorkbook = sheets.front()->Workbook.get();
            mDefaultFont = mWorkbook->DefaultFont;
        }
        plan.DefaultFontName = DefaultFontName(mDefaultFont);
        plan.DefaultFontSize = DefaultFontSize(mDefaultFont);
        plan.DefaultFontFamily = FontFamilyNumber(mDefaultFont.Family);
        mPlan = &plan;
        for (const model::WorksheetModel* sheet : sheets) {
            plan.Sheets.push_back(Sheet(*sheet));
        }
        plan.OutputName = mRequest.OutputName;
        // Without a requested name, a whole-workbook plan, or one with no sheets, is named after
        // the workbook file, and otherwise after the first sheet. For example, sheet "Q1/Q2" gives
        // "Q1_Q2.xlsx".
        if (plan.OutputName.empty()) {
            plan.OutputName =
                FileStem(mRequest.WholeWorkbook || sheets.empty() ? WorkbookStem()
                                                                  : sheets.front()->Name) +
                ".xlsx";
        }
        // Names run after every sheet is planned, and Finish runs last so that the losses noted by
        // Names and by all sheets reach the report.
        Names(sheets, plan);
        mLosses.Finish();
        return plan;
    }

private:
    std::string WorkbookStem() const {
        std::string name = mRequest.WorkbookName;
        // "C:\\dir\\Book1.xml" gives "Book1". A leading dot, as in ".xml", is kept because dot
        // must be past position 0. An empty result falls back to "workbook".
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) {
            name.erase(0, slash + 1);
        }
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) {
            name.erase(dot);
        }
        return name.empty() ? "workbook" : name;
    }

    static std::string FileStem(std::string name) {
        for (char& c : name) {
            // Path separators and control bytes would break the output path, so they become '_'.
            // Other bytes, including non-ASCII ones, are kept.
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
                c = '_';
            }
        }
        return name.empty() ? "worksheet" : name;
    }

    std::size_t FormatFor(const FormatTraits& traits) {
        // Equal traits share one format. Numbers start at 1 because the size is taken before the
        // push, which leaves 0 free to mean no format.
        const auto [it, added] = mFormatIndex.try_emplace(traits, mPlan->Formats.size() + 1);
        if (added) {
            // C shares one name space with the C library the header pulls in (time, index,
            // ...): its formats are named fmt_...
            const std::string prefix = mRequest.Lang == Language::C ? "fmt " : "";
            mPlan->Formats.push_back({mNames.Make(prefix + Describe(traits, mPlan->DefaultFontName,
                                                                    mPlan->DefaultFontSize),
                                                  "format"),
                                      traits});
        }
        return it->second;
    }

    // The format of a style index, made on first use; 0 for none.
    std::size_t StyleFormat(const model::WorksheetModel& sheet, std::int32_t style) {
        if (style == model::kNoStyle) {
            return 0;
        }
        // Misses are cached too, as 0, so an index the sheet cannot resolve is looked up only once
        // per sheet.
        const auto known = mStyleFormats.find(style);
        if (known != mStyleFormats.end()) {
            return known->second;
        }
        const model::Style* resolved = sheet.StyleAt(style);
        const std::size_t format =
            resolved ? FormatFor(FormatOf(resolved->Properties, mDefaultFont)) : 0;
        mStyleFormats.emplace(style, format);
        return format;
    }

    std::size_t DiffFormat(const model::StyleProperties& style) {
        const FormatTraits traits = DiffFormatOf(style);
        // Conditional rule formats have their own index and numbering, separate from cell formats.
        // They are described without a default font, so every font trait they set is spelled out.
        const auto [it, added] = mDiffIndex.try_emplace(traits, mPlan->DiffFormats.size() + 1);
        if (added) {
            mPlan->DiffFormats.push_back(
                {mNames.Make("rule " + Describe(traits, "", 0), "rule"), traits});
        }
        return it->second;
    }

    SheetPlan Sheet(const model::WorksheetModel& sheet) {
        SheetPlan plan;
        plan.Name = sheet.Name;
        mStyleFormats.clear(); // style indexes belong to the workbook, but be safe per sheet
        Settings(sheet, plan);
        Columns(sheet, plan);
        Rows(sheet, plan);
        // CellFormats must come before PlanCells, since it sets mInherited and fills the format
        // caches that PlanCells copies. Merges, conditionals and the rest may add formats after
        // it, and only the cells need the snapshot.
        CellFormats(sheet);
        for (const model::CellRange& merge : sheet.Merges) {
            MergePlan m{ZeroBased(merge), 0};
            m.Format = MergeFormat(sheet, merge);
            plan.Merges.push_back(m);
        }
        Links(sheet, plan);
        Conditionals(sheet, plan);
        Validations(sheet, plan);
        Comments(sheet, plan);
        PlanCells(sheet, plan);
        NoteLeftOut(sheet);
        return plan;
    }

    std::size_t MergeFormat(const model::WorksheetModel& sheet, const model::CellRange& merge) {
        // Binary search, which needs sheet.Cells sorted by (row, column). A merge takes the format
        // of its top-left cell's own style and ignores any row or column style. With no cell there
        // it gets 0.
        const auto at = std::lower_bound(
            sheet.Cells.begin(), sheet.Cells.end(), std::pair{merge.FirstRow, merge.FirstColumn},
            [](const model::Cell& cell, const std::pair<std::int32_t, std::int32_t>& key) {
                return std::pair{cell.Row, cell.Column} < key;
            });
        if (at == sheet.Cells.end() || at->Row != merge.FirstRow ||
            at->Column != merge.FirstColumn) {
            return 0;
        }
        return StyleFormat(sheet, at->Style);
    }

    void Settings(const model::WorksheetModel& sheet, SheetPlan& plan) {
        SheetSettings& s = plan.Settings;
        const model::SheetView& v = sheet.View;
        // A zoom of 0 or 100 leaves the library's default. Any other zoom is held to 10..400.
        if (v.Zoom > 0 && v.Zoom != 100) {
            s.Zoom = std::clamp(v.Zoom, 10, 400);
        }
        s.HideGridlines = v.HideGridlines;
        s.HideZeros = v.HideZeros;
        s.RightToLeft = v.RightToLeft;
        s.HideHeadings = v.HideHeadings;
        if (v.HideHeadings && mRequest.Lang == Language::C) {
            mLosses.Note(kSheetOptions, "headings hidden");
        }
        if (v.TabColourIndex >= 0) {
            s.TabColour = PaletteColour(v.TabColourIndex);
        }
        // Frozen panes take the split values as whole row and column counts. A split that is not
        // frozen has no plan field, so it is only noted.
        if (v.FrozenPanes || v.FrozenNoSplit) {
            s.Frozen = true;
            s.PaneRow = static_cast<std::int64_t>(v.SplitHorizontal);
            s.PaneCol = static_cast<std::int64_t>(v.SplitVertical);
            s.TopRow = v.TopRowBottomPane;
            s.LeftCol = v.LeftColumnRightPane;
        } else if (v.SplitHorizontal > 0 || v.SplitVertical > 0) {
            mLosses.Note(kPanes, "split");
        }
        // Selection and hiding are carried only for whole-workbook plans. A selected sheet is
        // never hidden.
        if (mRequest.WholeWorkbook) {
            s.Selected = v.Selected;
            s.Hidden = (v.Hidden || v.VeryHidden) && !v.Selected;
        }
        if (v.VeryHidden) {
            mLosses.Note(kSheetOptions, "very hidden");
        }
        const model::PageSetup& p = sheet.Page;
        s.Landscape = Same(p.Orientation, "Landscape");
        s.CentreHorizontally = p.CenterHorizontal;
        s.CentreVertically = p.CenterVertical;
        const auto margin = [](double inches) {
            return inches >= 0 ? std::optional<double>(inches) : std::nullopt;
        };
        s.MarginLeft = margin(p.MarginLeft);
        s.MarginRight = margin(p.MarginRight);
        s.MarginTop = margin(p.MarginTop);
        s.MarginBottom = margin(p.MarginBottom);
        s.MarginHeader = margin(p.HeaderMargin);
        s.MarginFooter = margin(p.FooterMargin);
        s.Header = HeaderFooter(p.Header, "header");
        s.Footer = HeaderFooter(p.Footer, "footer");
        if (p.FitToPage) {
            s.FitWidth = p.FitWidth;
            s.FitHeight = p.FitHeight;
        }
        // Only paper codes 1..118 are passed on, and other codes leave the library's default.
        if (p.PaperSize > 0 && p.PaperSize <= 118) {
            s.Paper = p.PaperSize;
        }
        if (p.Scale > 0 && p.Scale != 100) {
            s.Scale = std::clamp(p.Scale, 10, 400);
        }
        if (p.StartPageNumber > 0) {
            // StartPage is capped at 32767.
            s.StartPage = std::min(p.StartPageNumber, 32767);
        }
        s.PrintGridlines = p.PrintGridlines;
        if (p.PrintGridlines && v.HideGridlines && mRequest.Lang == Language::Python) {
            mLosses.Note(kPageSetup, "gridlines printed but hidden");
        }
        s.PrintHeadings = p.PrintHeadings;
        if (p.BlackAndWhite) {
            mLosses.Note(kPageSetup, "blackandwhite");
        }
        if (p.DraftQuality) {
            mLosses.Note(kPageSetup, "draftquality");
        }
        // Only the first area of a print area with several areas is kept.
        if (!p.PrintArea.empty()) {
            const auto areas = AreasOfRefersTo(p.PrintArea);
            if (!areas.empty()) {
                s.PrintArea = areas.front();
            }
        }
        if (!p.PrintTitles.empty()) {
            for (const CellArea& area : AreasOfRefersTo(p.PrintTitles)) {
                // An area spanning every column is taken as repeated rows. One spanning every row
                // is taken as repeated columns. Any other area is ignored, and a later match
                // overwrites an earlier one.
                if (area.FirstCol == 0 && area.LastCol == MaxCol - 1) {
                    s.RepeatRows = std::pair{area.FirstRow, area.LastRow};
                } else if (area.FirstRow == 0 && area.LastRow == MaxRow - 1) {
                    s.RepeatColumns = std::pair{area.FirstCol, area.LastCol};
                }
            }
        }
        for (std::int32_t row : p.RowBreaks) {
            // Breaks at 0 or past the last row or column are dropped, and at most 1023 of each
            // kind are kept.
            if (row > 0 && row < MaxRow && plan.RowBreaks.size() < 1023) {
                plan.RowBreaks.push_back(row);
            }
        }
        for (std::int32_t col : p.ColumnBreaks) {
            if (col > 0 && col < MaxCol && plan.ColumnBreaks.size() < 1023) {
                plan.ColumnBreaks.push_back(col);
            }
        }
        if (!sheet.AutoFilter.Empty()) {
            s.Autofilter = ZeroBased(sheet.AutoFilter);
        }
        s.Protect = sheet.Protection.Protected;
    }

    std::string HeaderFooter(const std::string& text, std::string_view what) {
        bool cut = false;
        // Headers and footers are cut to 255. The loss place reports the original size in bytes.
        std::string kept = CellText(text, kMaxHeaderFooter, &cut);
        if (cut) {
            mLosses.Note(kPageSetup,
                         std::string(what) + " (" + std::to_string(text.size()) + " bytes)");
        }
        return kept;
    }

    void Columns(const model::WorksheetModel& sheet, SheetPlan& plan) {
        const int digit = DigitWidth(mPlan->DefaultFontSize);
        for (const model::Column& column : sheet.Columns) {
            if (column.First < 1 || column.First > MaxCol) {
                continue;
            }
            ColumnPlan c;
            c.First = column.First - 1;
            // Ranges running past the sheet are clamped to the last column. Ranges starting
            // outside it are skipped entirely.
            c.Last = std::min<std::int64_t>(column.Last, MaxCol) - 1;
            // A column without a width keeps the default one, which the library would
            // otherwise take for Calibri's.
            c.Pixels = PixelsForWidth(
                column.Width >= 0 ? column.Width : DefaultColumnPixels(digit) * 0.75, digit);
            c.Format = StyleFormat(sheet, column.Style);
            c.Hidden = column.Hidden;
            c.Level = std::clamp(column.OutlineLevel, 0, 7);
            // A column with nothing but a computed default width is not planned at all.
            if (column.Width >= 0 || c.Format || c.Hidden || c.Level) {
                plan.Columns.push_back(c);
            }
        }
    }

    void Rows(const model::WorksheetModel& sheet, SheetPlan& plan) {
        for (const model::Row& row : sheet.Rows) {
            if (row.Index < 1 || row.Index > MaxRow) {
                continue;
            }
            RowPlan r;
            r.Row = row.Index - 1;
            if (row.Height >= 0) {
                // Heights are capped at 409 points.
                r.Height = std::min(row.Height, 409.0);
            }
            r.Format = StyleFormat(sheet, row.Style);
            r.Hidden = row.Hidden;
            // Outline levels are held to 0..7.
            r.Level = std::clamp(row.OutlineLevel, 0, 7);
            if (r.Height || r.Format || r.Hidden || r.Level) {
                plan.Rows.push_back(r);
            }
        }
    }

    // Every format the cells use is defined before the first cell is written.
    void CellFormats(const model::WorksheetModel& sheet) {
        // Each cell's style is its own or else the inherited one. Runs of cells with the same
        // style skip the call, which StyleFormat would answer from its cache anyway.
        mInherited = std::make_shared<const Inherited>(InheritedOf(sheet));
        std::int32_t last = model::kNoStyle;
        for (const model::Cell& cell : sheet.Cells) {
            const std::int32_t style =
                cell.Style != model::kNoStyle ? cell.Style : mInherited->Of(cell);
            if (style != last) {
                StyleFormat(sheet, style);
                last = style;
            }
            if (cell.Type() == model::CellType::DateTime) {
                mPlan->UsesDates = true;
            }
        }
        // Fonts of rich-text runs are registered now, so that Make finds them in the copied index
        // later. A run whose font is missing would get format 0.
        for (const model::RichText& rich : sheet.RichTexts) {
            for (const model::TextRun& run : rich.Runs) {
                FormatFor(FontFormatOf(run.Font, mDefaultFont));
            }
        }
    }

    void Links(const model::WorksheetModel& sheet, SheetPlan& plan) {
        for (const model::Hyperlink& link : sheet.Hyperlinks) {
            std::string url = link.Address;
            // "#Sheet2!A1" becomes "internal:Sheet2!A1". An address with no "://" and no mailto
            // prefix, in any case, is treated as a file, as in "external:..\\b.xls".
            if (!url.empty() && url.front() == '#') {
                url = "internal:" + url.substr(1);
            } else if (url.find("://") == std::string::npos && !Same(url.substr(0, 7), "mailto:")) {
                url = "external:" + url;
            }
            // Links whose converted URL exceeds 2079 characters, or whose address is empty, are
            // dropped and noted at their cell.
            if (url.size() > kMaxUrl || link.Address.empty()) {
                mLosses.Note(kHyperlinks, Place(link.Row, link.Column));
                continue;
            }
            plan.Links.push_back(
                {link.Row - 1, link.Column - 1, url, CellText(link.ScreenTip, 255)});
        }
    }

    void Conditionals(const model::WorksheetModel& sheet, SheetPlan& plan) {
        for (const model::ConditionalFormat& block : sheet.ConditionalFormats) {
            if (block.Ranges.empty()) {
                continue;
            }
            std::vector<CellArea> areas;
            for (const model::CellRange& range : block.Ranges) {
                areas.push_back(ZeroBased(range));
            }
            // Relative references in every rule of a block are read from the top-left cell of the
            // block's first range.
            const std::int64_t row = block.Ranges.front().FirstRow;
            const std::int64_t col = block.Ranges.front().FirstColumn;
            for (const model::Condition& condition : block.Conditions) {
                ConditionalPlan rule;
                rule.Areas = areas;
                if (condition.Qualifier.empty()) {
                    rule.Type = "formula";
                    rule.Value1 = BareA1(condition.Value1, row, col);
                } else {
                    rule.Type = "cell";
                    rule.Criteria = Criteria(condition.Qualifier);
                    // An unknown qualifier drops only that rule. The block's other rules are still
                    // planned.
                    if (rule.Criteria.empty()) {
                        mLosses.Note(kConditionalFormatDetails, loss::RangeName(block.RangeText));
                        continue;
                    }
                    rule.Value1 = BareA1(condition.Value1, row, col);
                    rule.Value2 = BareA1(condition.Value2, row, col);
                }
                rule.Format = DiffFormat(condition.Format);
                plan.Conditionals.push_back(std::move(rule));
            }
        }
    }

    void Validations(const model::WorksheetModel& sheet, SheetPlan& plan) {
        static const std::pair<std::string_view, std::string_view> types[] = {
            {"Whole", "integer"}, {"Decimal", "decimal"},   {"List", "list"},    {"Date", "date"},
            {"Time", "time"},     {"TextLength", "length"}, {"Custom", "custom"}};
        for (const model::DataValidation& v : sheet.DataValidations) {
            if (v.Ranges.empty()) {
                continue;
            }
            ValidationPlan p;
            for (const model::CellRange& range : v.Ranges) {
                p.Areas.push_back(ZeroBased(range));
            }
            const std::int64_t row = v.Ranges.front().FirstRow;
            const std::int64_t col = v.Ranges.front().FirstColumn;
            p.Validate = "any";
            // The last matching type name wins. A type that matches none stays "any".
            for (const auto& [name, validate] : types) {
                if (Same(v.Type, name)) {
                    p.Validate = validate;
                }
            }
            if (p.Validate == "list") {
                const std::string& value = v.Value;
                // A literal list in quotes is split at every comma, with no quoting inside it, so
                // "\"a,b\"" gives {"a", "b"}. Anything else is a formula or range reference
                // converted to A1.
                if (!v.CellRangeList && value.size() >= 2 && value.front() == '"' &&
                    value.back() == '"') {
                    std::string items = value.substr(1, value.size() - 2);
                    std::size_t pos = 0;
                    while (pos <= items.size()) {
                        std::size_t end = items.find(',', pos);
                        if (end == std::string::npos) {
                            end = items.size();
                        }
                        p.List.push_back(items.substr(pos, end - pos));
                        pos = end + 1;
                    }
                    // A literal list longer than 255 characters drops the whole validation.
                    if (items.size() > 255) {
                        mLosses.Note(kDataValidation, loss::RangeName(v.RangeText));
                        continue;
                    }
                } else {
                    p.Value1 = BareA1(value, row, col);
                }
            } else if (p.Validate == "custom") {
                p.Value1 = BareA1(v.Value, row, col);
            } else if (p.Validate != "any") {
                p.Criteria = Criteria(v.Qualifier);
                if (p.Criteria.empty()) {
                    // Without a qualifier, a Min or Max implies "between", and otherwise "=="
                    // compares with Value.
                    p.Criteria = !v.Min.empty() || !v.Max.empty() ? "between" : "==";
                }
                if (p.Criteria == "between" || p.Criteria == "not between") {
                    p.Value1 = BareA1(v.Min, row, col);
                    p.Value2 = BareA1(v.Max, row, col);
                } else {
                    p.Value1 = BareA1(v.Value, row, col);
                }
            }
            p.IgnoreBlank = v.IgnoreBlank;
            p.Dropdown = !v.HideDropDown;
            p.ShowInput = !v.HideInput;
            p.InputTitle = CellText(v.InputTitle, 32);
            p.InputMessage = CellText(v.InputMessage, 255);
            p.ErrorTitle = CellText(v.ErrorTitle, 32);
            p.ErrorMessage = CellText(v.ErrorMessage, 255);
            // Only rules with neither a check nor a message are dropped, so an "any" rule that
            // only shows an input message is kept.
            if (p.Validate == "any" && p.InputTitle.empty() && p.InputMessage.empty() &&
                p.ErrorTitle.empty() && p.ErrorMessage.empty()) {
                // Checks nothing and says nothing: the libraries write no such rule.
                mLosses.Note(kDataValidation, loss::RangeName(v.RangeText));
                continue;
            }
            // Error styles other than Warn and Info, including none, become "stop".
            p.ErrorType = Same(v.ErrorStyle, "Warn")   ? "warning"
                          : Same(v.ErrorStyle, "Info") ? "information"
                                                       : "stop";
            plan.Validations.push_back(std::move(p));
        }
    }

    void Comments(const model::WorksheetModel& sheet, SheetPlan& plan) {
        for (const model::Comment& comment : sheet.Comments) {
            bool cut = false;
            // Comment text is cut to MaxCellText, with a loss noted. Authors are cut to 255
            // silently.
            CommentPlan c{comment.Row - 1, comment.Column - 1,
                          CellText(comment.Text, MaxCellText, &cut), CellText(comment.Author, 255),
                          comment.Shown};
            if (cut) {
                mLosses.Note(kCutTexts, Place(comment.Row, comment.Column) + " comment");
            }
            plan.Comments.push_back(std::move(c));
        }
    }

    // The cells are made as the writer asks for them, from the model, which outlives the
    // writing.
    void PlanCells(const model::WorksheetModel& sheet, SheetPlan& plan) {
        auto inherited = mInherited;
        // Counted once, here, so that the report does not depend on a writer's walk; a
        // plan made only to be written skips it.
        if (mLosses.Active()) {
            // The cursors step through Formulas and RichTexts in step with the cell index, which
            // requires both to be sorted by CellIndex. Each cell then finds its formula or rich
            // text in amortised constant time.
            std::size_t nextFormula = 0, nextRich = 0;
            CellPlan cell;
            for (std::size_t i = 0; i < sheet.Cells.size(); ++i) {
                while (nextFormula < sheet.Formulas.size() &&
                       sheet.Formulas[nextFormula].CellIndex < i) {
                    ++nextFormula;
                }
                while (nextRich < sheet.RichTexts.size() &&
                       sheet.RichTexts[nextRich].CellIndex < i) {
                    ++nextRich;
                }
                const model::Formula* formula = nextFormula < sheet.Formulas.size() &&
                                                        sheet.Formulas[nextFormula].CellIndex == i
                                                    ? &sheet.Formulas[nextFormula]
                                                    : nullptr;
                const model::RichText* rich =
                    nextRich < sheet.RichTexts.size() && sheet.RichTexts[nextRich].CellIndex == i
                        ? &sheet.RichTexts[nextRich]
                        : nullptr;
                MakeCell(sheet, i, formula, rich, cell, true);
            }
        }
        // Copies of the caches as they stand now, so the cursor does not depend on the Builder,
        // which is gone once BuildPlan returns.
        auto formats = std::make_shared<std::map<std::int32_t, std::size_t>>(mStyleFormats);
        auto fonts = std::make_shared<std::map<FormatTraits, std::size_t>>(mFormatIndex);
        const model::WorksheetModel* model = &sheet;
        const Language lang = mRequest.Lang;
        const model::FontProperties defaultFont = mDefaultFont;
        // Each call of plan.Cells makes a new State, so every cursor walks the cells from the
        // first. Cursors made from one plan share only the read-only copies.
        plan.Cells = [model, formats, fonts, lang, defaultFont, inherited] {
            struct State {
                std::size_t Next = 0, NextFormula = 0, NextRich = 0;
            };
            auto state = std::make_shared<State>();
            return CellCursor(
                [model, formats, fonts, lang, defaultFont, inherited, state](CellPlan& cell) {
                    const auto& cells = model->Cells;
                    // Cells for which Make returns false, namely blank cells without a format, are
                    // skipped inside one call. The cursor returns false only when the cells run
                    // out.
                    while (state->Next < cells.size()) {
                        const std::size_t i = state->Next++;
                        const model::Formula* formula = nullptr;
                        while (state->NextFormula < model->Formulas.size() &&
                               model->Formulas[state->NextFormula].CellIndex < i) {
                            ++state->NextFormula;
                        }
                        if (state->NextFormula < model->Formulas.size() &&
                            model->Formulas[state->NextFormula].CellIndex == i) {
                            formula = &model->Formulas[state->NextFormula];
                        }
                        const model::RichText* rich = nullptr;
                        while (state->NextRich < model->RichTexts.size() &&
                               model->RichTexts[state->NextRich].CellIndex < i) {
                            ++state->NextRich;
                        }
                        if (state->NextRich < model->RichTexts.size() &&
                            model->RichTexts[state->NextRich].CellIndex == i) {
                            rich = &model->RichTexts[state->NextRich];
                        }
                        CellMaker maker{*formats, *fonts, lang, defaultFont, *inherited};
                        if (maker.Make(*model, i, formula, rich, cell)) {
                            return true;
                        }
                    }
                    return false;
                });
        };
    }

    // The styles cells without their own take, as a reader of the .xlsx sees them: the
    // row's, else the column's. (The table's style has no place in an .xlsx.)
    struct Inherited {
        std::map<std::int32_t, std::int32_t> Rows;
        std::vector<std::int32_t> Columns; // by 1-based column

        // Columns is indexed by the 1-based column, so slot 0 is never set. A column past the
        // vector's end has no style.
        std::int32_t Of(const model::Cell& cell) const {
            const auto row = Rows.find(cell.Row);
            if (row != Rows.end()) {
                return row->second;
            }
            const auto col = static_cast<std::size_t>(cell.Column);
            return col < Columns.size() ? Columns[col] : model::kNoStyle;
        }
    };

    static Inherited InheritedOf(const model::WorksheetModel& sheet) {
        Inherited inherited;
        for (const model::Row& row : sheet.Rows) {
            if (row.Style != model::kNoStyle) {
                inherited.Rows[row.Index] = row.Style;
            }
        }
        for (const model::Column& column : sheet.Columns) {
            if (column.Style == model::kNoStyle || column.First < 1 || column.First > MaxCol) {
                continue;
            }
            // A column record for 2..4 with style 5 grows Columns to 5 slots and sets slots 2, 3
            // and 4. Later records overwrite earlier ones where they overlap.
            const auto last = static_cast<std::size_t>(std::min<std::int64_t>(column.Last, MaxCol));
            if (inherited.Columns.size() <= last) {
                inherited.Columns.resize(last + 1, model::kNoStyle);
            }
            for (auto c = static_cast<std::size_t>(column.First); c <= last; ++c) {
                inherited.Columns[c] = column.Style;
            }
        }
        return inherited;
    }

    // Holds references only. During planning they point at the Builder's live maps, and inside the
    // cursor at its copies, so a CellMaker must not outlive either.
    struct CellMaker {
        const std::map<std::int32_t, std::size_t>& Formats;
        const std::map<FormatTraits, std::size_t>& Fonts;
        Language Lang;
        const model::FontProperties& DefaultFont;
        const Inherited& Styles;

        bool Make(const model::WorksheetModel& sheet, std::size_t index,
                  const model::Formula* formula, const model::RichText* rich, CellPlan& cell,
                  Losses* losses = nullptr) const;
    };

    // Only the counting pass passes counting = true. The cell it fills is thrown away.
    void MakeCell(const model::WorksheetModel& sheet, std::size_t index,
                  const model::Formula* formula, const model::RichText* rich, CellPlan& cell,
                  bool counting) {
        CellMaker maker{mStyleFormats, mFormatIndex, mRequest.Lang, mDefaultFont, *mInherited};
        maker.Make(sheet, index, formula, rich, cell, counting ? &mLosses : nullptr);
    }

    // Counts of zero add nothing, because Note ignores them.
    void NoteLeftOut(const model::WorksheetModel& sheet) {
        const model::LeftOutCounts& left = sheet.LeftOut;
        mLosses.Note(kPastEdge, "rows", static_cast<std::int64_t>(left.RowsPastEdge));
        mLosses.Note(kPastEdge, "cells", static_cast<std::int64_t>(left.CellsPastEdge));
        mLosses.Note(kPastEdge, "columns", static_cast<std::int64_t>(left.ColumnsPastEdge));
        mLosses.Note(kPastEdge, "ranges", static_cast<std::int64_t>(left.RangesPastEdge));
        mLosses.Note(kMissingStyles, "", static_cast<std::int64_t>(left.UnknownStyles));
    }

    void Names(const std::vector<const model::WorksheetModel*>& sheets, Plan& plan) {
        // These built-in names are skipped because the print area, print titles and autofilter
        // come through the sheet settings instead.
        const auto made = [](std::string_view name) {
            return Same(name, "Print_Area") || Same(name, "Print_Titles") ||
                   Same(name, "_FilterDatabase");
        };
        for (const model::WorksheetModel* sheet : sheets) {
            for (const model::DefinedName& name : sheet->Names) {
                // Sheet-scoped names are written as 'Sheet'!Name, and their references are
                // converted as if seen from A1.
                if (!made(name.Name)) {
                    plan.Names.push_back({QuotedSheet(sheet->Name) + "!" + name.Name,
                                          FormulaToA1(name.RefersTo, 1, 1)});
                }
            }
        }
        if (!mWorkbook) {
            return;
        }
        for (const model::DefinedName& name : mWorkbook->Names) {
            if (made(name.Name)) {
                continue;
            }
            // A workbook name is kept for a whole-workbook plan, or when its RefersTo contains a
            // chosen sheet's name, quoted the same way and followed by '!'. For example,
            // "=Data!R1C1" is kept when sheet "Data" is planned.
            bool wanted = mRequest.WholeWorkbook;
            for (const model::WorksheetModel* sheet : sheets) {
                const std::string prefix = QuotedSheet(sheet->Name) + "!";
                wanted = wanted || name.RefersTo.find(prefix) != std::string::npos;
            }
            if (wanted) {
                plan.Names.push_back({name.Name, FormulaToA1(name.RefersTo, 1, 1)});
            }
        }
    }

    const PlanRequest& mRequest;
    Losses mLosses;
    Identifiers mNames;
    // Points to the Plan being built. It is set in Build before any sheet is planned.
    Plan* mPlan = nullptr;
    const model::WorkbookParts* mWorkbook = nullptr;
    model::FontProperties mDefaultFont;
    std::map<FormatTraits, std::size_t> mFormatIndex;
    std::map<FormatTraits, std::size_t> mDiffIndex;
    std::map<std::int32_t, std::size_t> mStyleFormats;
    // Rebuilt for each sheet in CellFormats. It is shared with that sheet's cursors, which keep it
    // alive after the Builder.
    std::shared_ptr<const Inherited> mInherited;
};

bool Builder::CellMaker::Make(const model::WorksheetModel& sheet, std::size_t index,
                              const model::Formula* formula, const model::RichText* rich,
                              CellPlan& cell, Losses* losses) const {
    const model::Cell& source = sheet.Cells[index];
    // Resets the cell first, because callers reuse one CellPlan for many cells.
    cell = CellPlan{};
    cell.Row = source.Row - 1;
    cell.Col = source.Column - 1;
    // A style without an entry in the cache gives 0. That happens only when the cache was not
    // filled for it before the snapshot.
    const std::int32_t style = source.Style != model::kNoStyle ? source.Style : Styles.Of(source);
    if (style != model::kNoStyle) {
        const auto it = Formats.find(style);
        cell.Format = it == Formats.end() ? 0 : it->second;
    }
    const std::string_view value = sheet.ValueOf(source);
    const auto place = [&] { return Place(source.Row, source.Column); };
    const auto text = [&](std::string_view raw) {
        bool cut = false;
        std::string kept = CellText(raw, MaxCellText, &cut);
        // Places are added while still wanted. After that a cut is still counted, but without a
        // place, so the count stays exact.
        if (cut && losses && losses->WantsPlace(kCutTexts)) {
            losses->Note(kCutTexts,
                         place() + " (" + std::to_string(Utf16Length(raw)) + " characters)");
        } else if (cut && losses) {
            losses->Note(kCutTexts, "");
        }
        return kept;
    };
    const auto number = [&](std::string_view raw, double& out) {
        const auto parsed = ParseDouble(raw);
        // Unparsable text and values out of double range, which ParseDouble returns as infinity,
        // are both noted as unwritable.
        if (!parsed || !std::isfinite(*parsed)) {
            if (losses) {
                losses->Note(kUnwritableNumbers,
                             losses->WantsPlace(kUnwritableNumbers) ? place() : "");
            }
            return false;
        }
        out = *parsed;
        if (losses && !SurvivesSixteenDigits(out)) {
            losses->Note(kNumberPrecision, losses->WantsPlace(kNumberPrecision) ? place() : "");
        }
        return true;
    };
    if (formula) {
        const std::string_view r1c1 = sheet.TextOf(formula->Text);
        bool cut = false;
        // The formula is converted from the cell's own 1-based position and cut to 8192
        // characters.
        cell.Text = CellText(FormulaToA1(r1c1, source.Row, source.Column), 8192, &cut);
        if (cut && losses) {
            losses->Note(kCutTexts, place() + " formula");
        }
        cell.Kind = CellKind::Formula;
        if (!formula->Array.Empty()) {
            cell.Kind = CellKind::ArrayFormula;
            cell.Array = ZeroBased(formula->Array);
        }
        // The cached result follows the cell's value type. A number or date that fails to parse
        // leaves no result.
        switch (source.Type()) {
        case model::CellType::Number:
            if (number(value, cell.ResultNumber)) {
                cell.Result = ResultKind::Number;
            }
            break;
        case model::CellType::DateTime:
            if (const auto date = ParseDateTime(value)) {
                cell.Result = ResultKind::Number;
                cell.ResultNumber = SerialOf(*date);
            }
            break;
        case model::CellType::String:
            cell.Result = ResultKind::Text;
            cell.ResultText = text(value);
            break;
        case model::CellType::Boolean:
            cell.Result = ResultKind::Boolean;
            cell.ResultBoolean = value == "1" || Same(value, "TRUE");
            // For C, Boolean and error results are noted as formula-result losses.
            if (losses && Lang == Language::C) {
                losses->Note(kFormulaResults, losses->WantsPlace(kFormulaResults) ? place() : "");
            }
            break;
        case model::CellType::Error:
            cell.Result = ResultKind::Error;
            cell.ResultText = std::string(value);
            if (losses && Lang == Language::C) {
                losses->Note(kFormulaResults, losses->WantsPlace(kFormulaResults) ? place() : "");
            }
            break;
        case model::CellType::Blank:
            break;
        }
        // For C, an array formula with a text result is noted as a loss too.
        if (cell.Kind == CellKind::ArrayFormula && Lang == Language::C &&
            cell.Result == ResultKind::Text && losses) {
            losses->Note(kFormulaResults, losses->WantsPlace(kFormulaResults) ? place() : "");
        }
        return true;
    }
    switch (source.Type()) {
    case model::CellType::Blank:
        // A blank cell is written only when it has a format. Otherwise Make returns false and the
        // cell is skipped.
        if (!cell.Format) {
            return false;
        }
        cell.Kind = CellKind::Blank;
        return true;
    case model::CellType::Number:
        // A number that cannot be written as one is kept as its text instead of being dropped.
        if (!number(value, cell.Number)) {
            cell.Kind = CellKind::Text;
            cell.Text = text(value);
            return true;
        }
        cell.Kind = CellKind::Number;
        return true;
    case model::CellType::String:
        if (rich && rich->Runs.size() >= 2) {
            cell.Kind = CellKind::RichText;
            std::size_t units = 0;
            for (const model::TextRun& run : rich->Runs) {
                // Empty runs are dropped, and runs stop once MaxCellText UTF-16 units are used.
                // Each run is cut to what remains.
                if (run.Text.empty() || units >= MaxCellText) {
                    continue;
                }
                std::string piece = CellText(run.Text, MaxCellText - units);
                units += Utf16Length(piece);
                const auto it = Fonts.find(FontFormatOf(run.Font, DefaultFont));
                cell.Runs.push_back({it == Fonts.end() ? 0 : it->second, std::move(piece)});
            }
            // Fewer than two runs left, as when "ab" and "" remain only as "ab", fall back to
            // plain text of the whole value.
            if (cell.Runs.size() >= 2) {
                return true;
            }
            cell.Runs.clear();
        }
        cell.Kind = CellKind::Text;
        cell.Text = text(value);
        return true;
    case model::CellType::Boolean:
        cell.Kind = CellKind::Boolean;
        // Only "1" or "TRUE", in any case, is true.
        cell.Boolean = value == "1" || Same(value, "TRUE");
        return true;
    case model::CellType::Error:
        // Neither library writes an error value alone: a formula that gives it stands in.
        cell.Kind = CellKind::Formula;
        // For example, "#N/A" becomes "=#N/A" with a cached error result of "#N/A".
        cell.Text = "=" + std::string(value);
        cell.Result = ResultKind::Error;
        cell.ResultText = std::string(value);
        if (losses) {
            losses->Note(kErrorValues, losses->WantsPlace(kErrorValues) ? place() : "");
        }
        return true;
    case model::CellType::DateTime:
        // A date that fails to parse or falls before 1899-12-31 is kept as its text.
        if (const auto date = ParseDateTime(value)) {
            cell.Kind = CellKind::DateTime;
            cell.Date = *date;
        } else {
            cell.Kind = CellKind::Text;
            cell.Text = text(value);
        }
        return true;
    }
    // Reached only by a value type with no case above, and such a cell is skipped.
    return false;
}

} // namespace

Plan BuildPlan(const std::vector<const model::WorksheetModel*>& sheets, const PlanRequest& request,
               LossReport* losses) {
    // A null losses pointer makes Losses inactive, which skips the per-cell counting pass in
    // PlanCells.
    return Builder(request, losses).Build(sheets);
}

} // namespace vellorin::targets
