/*
 * Turns a Plan into a Python program that rebuilds the workbook with XlsxWriter, passing every
 * line through ProgramOut to the sink. PythonProgram::Write emits the header, the workbook with
 * its default font, and one add_format variable for each entry of Formats and DiffFormats. It then
 * writes each sheet and the defined names, and closes the workbook. Formats are referred to by
 * 1-based index, with 0 meaning none, so the format variables must come before any sheet that
 * names them. Each sheet writes its settings, breaks, columns, rows and merges, then links, cells,
 * conditional formats, validations and comments, in that order.
 */
#include "Quoting.h"
#include "Writers.h"

namespace vellorin::targets {
namespace {

constexpr Language kPy = Language::Python;

// Every text literal goes through QuoteText, so escapes follow its Python rules.
std::string Str(std::string_view text) {
    return QuoteText(kPy, text);
}

// NumberLiteral gives an empty string for infinities and NaN, which have no literal; such values
// are written as 0 so the call stays valid Python.
std::string Num(double value) {
    const std::string text = NumberLiteral(kPy, value);
    return text.empty() ? "0" : text;
}

std::string Int(std::int64_t value) {
    return std::to_string(value);
}

// The properties of a format as XlsxWriter's dictionary, in a fixed order.
std::string FormatProperties(const FormatTraits& f, const Plan& plan) {
    // Each key is added only when the format sets it, and the font name and size only when they
    // differ from the plan's default. A format that sets nothing therefore yields an empty string
    // and add_format({}).
    std::string out;
    // Puts a separator before every entry but the first; `value` arrives already written as a
    // Python literal.
    const auto add = [&out](std::string_view key, const std::string& value) {
        out += out.empty() ? "" : ", ";
        out += '"';
        out += key;
        out += "\": ";
        out += value;
    };
    if (!f.FontName.empty() && f.FontName != plan.DefaultFontName) {
        add("font_name", Str(f.FontName));
    }
    if (f.FontSize > 0 && f.FontSize != plan.DefaultFontSize) {
        add("font_size", Num(f.FontSize));
    }
    if (!f.FontName.empty() && f.FontFamily != plan.DefaultFontFamily) {
        add("font_family", Int(f.FontFamily));
    }
    if (f.Bold) {
        add("bold", "True");
    }
    if (f.Italic) {
        add("italic", "True");
    }
    if (f.Underline) {
        add("underline", Int(f.Underline));
    }
    if (f.Strike) {
        add("font_strikeout", "True");
    }
    if (f.Outline) {
        add("font_outline", "True");
    }
    if (f.Shadow) {
        add("font_shadow", "True");
    }
    if (f.Script) {
        add("font_script", Int(f.Script));
    }
    if (!f.FontColour.empty()) {
        add("font_color", Str(f.FontColour));
    }
    if (f.Pattern) {
        add("pattern", Int(f.Pattern));
    }
    if (!f.BgColour.empty()) {
        add("bg_color", Str(f.BgColour));
    }
    if (!f.FgColour.empty()) {
        add("fg_color", Str(f.FgColour));
    }
    // The four sides are handled alike. A side's colour is written only when that side has a
    // style, so a side with style 0 adds no keys at all.
    const std::pair<std::string_view, const BorderLine*> sides[] = {
        {"top", &f.Top}, {"bottom", &f.Bottom}, {"left", &f.Left}, {"right", &f.Right}};
    for (const auto& [side, line] : sides) {
        if (line->Style) {
            add(side, Int(line->Style));
            if (!line->Colour.empty()) {
                add(std::string(side) + "_color", Str(line->Colour));
            }
        }
    }
    // The diagonal is written only when a direction is set, and its style goes with it even when
    // that style is 0.
    if (f.DiagonalType) {
        add("diag_type", Int(f.DiagonalType));
        add("diag_border", Int(f.Diagonal.Style));
        if (!f.Diagonal.Colour.empty()) {
            add("diag_color", Str(f.Diagonal.Colour));
        }
    }
    if (!f.Align.empty()) {
        add("align", Str(f.Align));
    }
    if (!f.VAlign.empty()) {
        add("valign", Str(f.VAlign));
    }
    if (f.Wrap) {
        add("text_wrap", "True");
    }
    if (f.Indent) {
        add("indent", Int(f.Indent));
    }
    if (f.Rotation) {
        add("rotation", Int(f.Rotation));
    }
    if (f.Shrink) {
        add("shrink", "True");
    }
    // A built-in number format index wins over a format string, so at most one num_format key is
    // written.
    if (f.NumFormatIndex) {
        add("num_format", Int(f.NumFormatIndex));
    } else if (!f.NumFormat.empty()) {
        add("num_format", Str(f.NumFormat));
    }
    // Unlocked is the inverse of XlsxWriter's locked flag, which is on by default, so only the off
    // case needs writing.
    if (f.Unlocked) {
        add("locked", "False");
    }
    if (f.Hidden) {
        add("hidden", "True");
    }
    return out;
}

// Writes one program from a plan. The plan is held by reference and must outlive the object, and
// mOut hands finished text to the sink in pieces.
class PythonProgram {
public:
    PythonProgram(const Plan& plan, const CodeSink& sink) : mPlan(plan), mOut(sink) {}

    // The order matters: formats come before sheets because cells name the format variables, and
    // close comes last because the workbook file is written only then.
    void Write() {
        for (const std::string& line :
             HeaderLines(mPlan, "XlsxWriter", "python3 PROGRAM [OUT.xlsx]")) {
            Line("# " + line);
        }
        // datetime is imported only when the plan says some cell is a date, because Cell writes
        // datetime.datetime(...) for those cells.
        if (mPlan.UsesDates) {
            Line("import datetime");
        }
        Line("import sys");
        Line("");
        Line("import xlsxwriter");
        Line("");
        // The generated program takes an output path as its first argument and falls back to the
        // plan's output name.
        Line("output = sys.argv[1] if len(sys.argv) > 1 else " + Str(mPlan.OutputName));
        Line("workbook = xlsxwriter.Workbook(output, {");
        // These two options stop XlsxWriter from turning strings that look like formulas or links
        // into formulas or links, so text cells stay text.
        Line("    \"strings_to_formulas\": False,");
        Line("    \"strings_to_urls\": False,");
        // XlsxWriter's own default is Calibri 11.
        if (!mPlan.DefaultFontName.empty() &&
            (mPlan.DefaultFontName != "Calibri" || mPlan.DefaultFontSize != 11)) {
            Line(
                "    \"default_format_properties\": {\"font_name\": " + Str(mPlan.DefaultFontName) +
                ", \"font_size\": " + Num(mPlan.DefaultFontSize) + "},");
        }
        Line("})");
        // Format index n in the sheets refers to Formats[n - 1]; conditional formats index
        // DiffFormats the same way.
        if (!mPlan.Formats.empty()) {
            Line("");
            Line("# One format for each distinct style.");
            for (const NamedFormat& format : mPlan.Formats) {
                Line(format.Name + " = workbook.add_format({" +
                     FormatProperties(format.Traits, mPlan) + "})");
            }
        }
        if (!mPlan.DiffFormats.empty()) {
            Line("");
            Line("# The formats of conditional formats.");
            for (const NamedFormat& format : mPlan.DiffFormats) {
                Line(format.Name + " = workbook.add_format({" +
                     FormatProperties(format.Traits, mPlan) + "})");
            }
        }
        for (const SheetPlan& sheet : mPlan.Sheets) {
            Sheet(sheet);
        }
        if (!mPlan.Names.empty()) {
            Line("");
            Line("# Defined names.");
            for (const DefinedName& name : mPlan.Names) {
                Line("workbook.define_name(" + Str(name.Name) + ", " + Str(name.Formula) + ")");
            }
        }
        Line("");
        Line("workbook.close()");
        // Hands on the last partial piece now rather than leaving it to the destructor.
        mOut.Flush();
    }

private:
    // Every output line passes through here; ProgramOut::Line passes text to the sink once about a
    // megabyte has gathered.
    void Line(std::string_view text) {
        mOut << text;
        mOut.Line();
    }

    // Format indices are 1-based with 0 for none. For example, 0 gives None and 3 gives the name
    // of Formats[2].
    std::string FormatArg(std::size_t format) const {
        return format == 0 ? "None" : mPlan.Formats[format - 1].Name;
    }

    void Sheet(const SheetPlan& sheet) {
        Line("");
        Line("worksheet = workbook.add_worksheet(" + Str(sheet.Name) + ")");
        Settings(sheet.Settings);
        // Row breaks become set_h_pagebreaks and column breaks become set_v_pagebreaks, each
        // written as one list such as [10, 20]; an empty list writes no call.
        const std::pair<const char*, const std::vector<std::int64_t>*> breaks[] = {
            {"set_h_pagebreaks", &sheet.RowBreaks}, {"set_v_pagebreaks", &sheet.ColumnBreaks}};
        for (const auto& [function, list] : breaks) {
            if (!list->empty()) {
                std::string items;
                for (std::int64_t at : *list) {
                    items += (items.empty() ? "" : ", ") + Int(at);
                }
                Line(std::string("worksheet.") + function + "([" + items + "])");
            }
        }
        if (!sheet.Columns.empty()) {
            Line("");
            Line("# Columns: width in pixels, format, options.");
            for (const ColumnPlan& column : sheet.Columns) {
                // Width is in pixels. None keeps the default width while still applying the format
                // and options.
                std::string line = "worksheet.set_column_pixels(" + Int(column.First) + ", " +
                                   Int(column.Last) + ", " +
                                   (column.Pixels ? Int(*column.Pixels) : "None") + ", " +
                                   FormatArg(column.Format);
                std::string options = Options(column.Hidden, column.Level);
                line += options.empty() ? ")" : ", " + options + ")";
                Line(line);
            }
        }
        if (!sheet.Rows.empty()) {
            Line("");
            Line("# Rows: height in points, format, options.");
            for (const RowPlan& row : sheet.Rows) {
                // Height is in points here, unlike the column width; None leaves the default
                // height.
                std::string line = "worksheet.set_row(" + Int(row.Row) + ", " +
                                   (row.Height ? Num(*row.Height) : "None") + ", " +
                                   FormatArg(row.Format);
                std::string options = Options(row.Hidden, row.Level);
                line += options.empty() ? ")" : ", " + options + ")";
                Line(line);
            }
        }
        if (!sheet.Merges.empty()) {
            Line("");
            Line("# Merged ranges; their first cells are written with the other cells.");
            for (const MergePlan& merge : sheet.Merges) {
                // The range is merged with an empty string, and the first cell's value is written
                // later by Cells.
                Line("worksheet.merge_range(" + Area(merge.Area) + ", \"\", " +
                     FormatArg(MergeFormat(sheet, merge)) + ")");
            }
        }
        // Links come before Cells, so the cell writes that follow in the program set the linked
        // cells' values and formats.
        Links(sheet);
        Cells(sheet);
        Conditionals(sheet);
        Validations(sheet);
        Comments(sheet);
    }

    // The format of a merged range's first cell, which the other cells take.
    static std::size_t MergeFormat(const SheetPlan&, const MergePlan& merge) {
        return merge.Format;
    }

    // Gives zero-based indices in the order first row, first column, last row, last column.
    static std::string Area(const CellArea& a) {
        return Int(a.FirstRow) + ", " + Int(a.FirstCol) + ", " + Int(a.LastRow) + ", " +
               Int(a.LastCol);
    }

    // Returns a Python dict literal, or an empty string when neither option is set so callers can
    // leave out the argument. For example, hidden with level 2 gives {"hidden": True, "level": 2}.
    static std::string Options(bool hidden, int level) {
        std::string options;
        if (hidden) {
            options += "\"hidden\": True";
        }
        if (level) {
            options += std::string(options.empty() ? "" : ", ") + "\"level\": " + Int(level);
        }
        return options.empty() ? options : "{" + options + "}";
    }

    // Each setting is written only when the model sets it. Optional values are tested for
    // presence, not value, so a set zoom of 0 is still written.
    void Settings(const SheetSettings& s) {
        if (s.Zoom) {
            Line("worksheet.set_zoom(" + Int(*s.Zoom) + ")");
        }
        if (s.HideGridlines || s.PrintGridlines) {
            // 0 shows them on the screen and on paper, 2 hides both (XlsxWriter has no way
            // to show them on paper only).
            Line("worksheet.hide_gridlines(" + Int(s.HideGridlines ? 2 : 0) + ")");
        }
        if (s.HideZeros) {
            Line("worksheet.hide_zero()");
        }
        if (s.RightToLeft) {
            Line("worksheet.right_to_left()");
        }
        if (s.HideHeadings) {
            Line("worksheet.hide_row_col_headers()");
        }
        if (!s.TabColour.empty()) {
            Line("worksheet.set_tab_color(" + Str(s.TabColour) + ")");
        }
        // Frozen panes win over split panes when both are set.
        if (s.Frozen) {
            Line("worksheet.freeze_panes(" + Int(s.PaneRow) + ", " + Int(s.PaneCol) + ", " +
                 Int(s.TopRow) + ", " + Int(s.LeftCol) + ")");
        } else if (s.Split) {
            Line("worksheet.split_panes(" + Num(s.SplitY) + ", " + Num(s.SplitX) + ", " +
                 Int(s.TopRow) + ", " + Int(s.LeftCol) + ")");
        }
        if (s.Landscape) {
            Line("worksheet.set_landscape()");
        }
        if (s.Paper) {
            Line("worksheet.set_paper(" + Int(s.Paper) + ")");
        }
        if (s.Scale) {
            Line("worksheet.set_print_scale(" + Int(*s.Scale) + ")");
        }
        if (s.StartPage) {
            Line("worksheet.set_start_page(" + Int(*s.StartPage) + ")");
        }
        if (s.DefaultRowHeight) {
            Line("worksheet.set_default_row(" + Num(*s.DefaultRowHeight) + ")");
        }
        if (s.FitWidth || s.FitHeight) {
            // A missing dimension is passed as 0, which fit_to_pages takes as no limit in that
            // direction.
            Line("worksheet.fit_to_pages(" + Int(s.FitWidth.value_or(0)) + ", " +
                 Int(s.FitHeight.value_or(0)) + ")");
        }
        if (s.MarginLeft || s.MarginRight || s.MarginTop || s.MarginBottom) {
            // Setting any one margin writes all four. Unset margins get 0.7 inches left and right
            // and 0.75 inches top and bottom.
            Line("worksheet.set_margins(left=" + Num(s.MarginLeft.value_or(0.7)) + ", right=" +
                 Num(s.MarginRight.value_or(0.7)) + ", top=" + Num(s.MarginTop.value_or(0.75)) +
                 ", bottom=" + Num(s.MarginBottom.value_or(0.75)) + ")");
        }
        if (!s.Header.empty() || s.MarginHeader) {
            // A header margin set on its own still writes a header call, with empty header text.
            Line("worksheet.set_header(" + Str(s.Header) +
                 ", {\"margin\": " + Num(s.MarginHeader.value_or(0.3)) + "})");
        }
        if (!s.Footer.empty() || s.MarginFooter) {
            Line("worksheet.set_footer(" + Str(s.Footer) +
                 ", {\"margin\": " + Num(s.MarginFooter.value_or(0.3)) + "})");
        }
        if (s.CentreHorizontally) {
            Line("worksheet.center_horizontally()");
        }
        if (s.CentreVertically) {
            Line("worksheet.center_vertically()");
        }
        if (s.PrintHeadings) {
            Line("worksheet.print_row_col_headers()");
        }
        if (s.PrintArea) {
            Line("worksheet.print_area(" + Area(*s.PrintArea) + ")");
        }
        if (s.RepeatRows) {
            Line("worksheet.repeat_rows(" + Int(s.RepeatRows->first) + ", " +
                 Int(s.RepeatRows->second) + ")");
        }
        if (s.RepeatColumns) {
            Line("worksheet.repeat_columns(" + Int(s.RepeatColumns->first) + ", " +
                 Int(s.RepeatColumns->second) + ")");
        }
        if (s.Autofilter) {
            Line("worksheet.autofilter(" + Area(*s.Autofilter) + ")");
        }
        if (s.Protect) {
            Line("worksheet.protect()");
        }
        if (s.Hidden) {
            Line("worksheet.hide()");
        }
        if (s.Selected) {
            Line("worksheet.activate()");
        }
    }

    // Only these kinds can share a write_row, which picks each cell's type from its Python value.
    static bool Plain(const CellPlan& cell) {
        return cell.Kind == CellKind::Number || cell.Kind == CellKind::Text ||
               cell.Kind == CellKind::Boolean;
    }

    // Other kinds fall into the text case; this is called only for plain cells.
    static std::string Value(const CellPlan& cell) {
        switch (cell.Kind) {
        case CellKind::Number:
            return Num(cell.Number);
        case CellKind::Boolean:
            return cell.Boolean ? "True" : "False";
        default:
            return Str(cell.Text);
        }
    }

    // Cells come from a cursor that fills one cell per call and returns false at the end, so a
    // sheet's cells are never all held at once. A sheet without a cursor writes no cells.
    void Cells(const SheetPlan& sheet) {
        if (!sheet.Cells) {
            return;
        }
        CellCursor next = sheet.Cells();
        // A run of plain values side by side with one format is one write_row: cells are
        // held until the run ends.
        std::vector<CellPlan> run;
        CellPlan cell;
        bool any = false;
        // For example, two numbers at (4, 0) and (4, 1) and text at (4, 2), all with format 1,
        // give one write_row(4, 0, [...], name). A single held cell falls back to Cell.
        const auto flush = [&] {
            if (run.size() >= 2) {
                std::string line =
                    "worksheet.write_row(" + Int(run[0].Row) + ", " + Int(run[0].Col) + ", [";
                for (std::size_t j = 0; j < run.size(); ++j) {
                    line += (j == 0 ? "" : ", ") + Value(run[j]);
                }
                line += "]";
                line += run[0].Format ? ", " + FormatArg(run[0].Format) + ")" : ")";
                Line(line);
            } else if (run.size() == 1) {
                Cell(run[0]);
            }
            run.clear();
        };
        while (next(cell)) {
            if (!any) {
                Line("");
                Line("# Cells, row by row.");
                any = true;
            }
            // A cell extends the run only if it is plain, on the same row, directly right of the
            // last held cell and has the same format. Any other cell closes the run first.
            if (!run.empty() && Plain(cell) && cell.Row == run.back().Row &&
                cell.Col == run.back().Col + 1 && cell.Format == run.back().Format) {
                run.push_back(std::move(cell));
                continue;
            }
            // The run is flushed before a non-plain cell is written, which keeps every cell in
            // cursor order in the program.
            flush();
            if (Plain(cell)) {
                run.push_back(std::move(cell));
            } else {
                Cell(cell);
            }
        }
        // The last run is still held when the cursor ends.
        flush();
    }

    // Adds the format argument only when the cell has a format.
    std::string Tail(const CellPlan& cell) const {
        return cell.Format ? ", " + FormatArg(cell.Format) + ")" : ")";
    }

    // Gives an empty string when the formula has no cached value; error results are written as
    // their text.
    std::string Result(const CellPlan& cell) const {
        switch (cell.Result) {
        case ResultKind::Number:
            return Num(cell.ResultNumber);
        case ResultKind::Boolean:
            return cell.ResultBoolean ? "True" : "False";
        case ResultKind::Text:
        case ResultKind::Error:
            return Str(cell.ResultText);
        case ResultKind::None:
            break;
        }
        return {};
    }

    void Cell(const CellPlan& cell) {
        const std::string at = Int(cell.Row) + ", " + Int(cell.Col);
        switch (cell.Kind) {
        case CellKind::Blank:
            Line("worksheet.write_blank(" + at + ", None" + Tail(cell));
            break;
        case CellKind::Number:
            Line("worksheet.write_number(" + at + ", " + Num(cell.Number) + Tail(cell));
            break;
        case CellKind::Text:
            Line("worksheet.write_string(" + at + ", " + Str(cell.Text) + Tail(cell));
            break;
        case CellKind::Boolean:
            Line("worksheet.write_boolean(" + at + ", " + Value(cell) + Tail(cell));
            break;
        case CellKind::DateTime: {
            const DateTime& d = cell.Date;
            const auto whole = static_cast<int>(d.Second);
            // Fractional seconds become rounded microseconds. For example, 5.25 s gives second 5
            // and 250000 microseconds, and the microsecond argument is left out when it is 0.
            const auto micro = static_cast<int>((d.Second - whole) * 1e6 + 0.5);
            Line("worksheet.write_datetime(" + at + ", datetime.datetime(" + Int(d.Year) + ", " +
                 Int(d.Month) + ", " + Int(d.Day) + ", " + Int(d.Hour) + ", " + Int(d.Minute) +
                 ", " + Int(whole) + (micro ? ", " + Int(micro) : "") + ")" + Tail(cell));
            break;
        }
        case CellKind::RichText: {
            std::string line = "worksheet.write_rich_string(" + at;
            // write_rich_string takes an optional format before each fragment, so a run with
            // format 0 is written without one.
            for (const RichRun& run : cell.Runs) {
                if (run.Format) {
                    line += ", " + FormatArg(run.Format);
                }
                line += ", " + Str(run.Text);
            }
            Line(line + Tail(cell));
            break;
        }
        case CellKind::Formula:
        case CellKind::ArrayFormula: {
            // An array formula is placed by its whole area rather than by one cell.
            std::string line = cell.Kind == CellKind::Formula
                                   ? "worksheet.write_formula(" + at
                                   : "worksheet.write_array_formula(" + Area(cell.Array);
            line += ", " + Str(cell.Text);
            const std::string result = Result(cell);
            // The cached result comes after the format as a positional argument, so the format
            // slot is filled, with None when the cell has no format.
            if (!result.empty()) {
                line += ", " + FormatArg(cell.Format) + ", " + result + ")";
            } else {
                line += Tail(cell);
            }
            Line(line);
            break;
        }
        }
    }

    // Joins range names with spaces, shifting every index up by one for AreaName; the result is
    // used for multi_range.
    std::string AreaList(const std::vector<CellArea>& areas) const {
        std::string ranges;
        for (const CellArea& a : areas) {
            ranges += (ranges.empty() ? "" : " ") +
                      AreaName({a.FirstRow + 1, a.FirstCol + 1, a.LastRow + 1, a.LastCol + 1});
        }
        return ranges;
    }

    void Conditionals(const SheetPlan& sheet) {
        if (sheet.Conditionals.empty()) {
            return;
        }
        Line("");
        Line("# Conditional formats.");
        for (const ConditionalPlan& rule : sheet.Conditionals) {
            if (rule.Areas.empty()) {
                continue;
            }
            // Formula rules pass their formula as the criteria, with "=" in front. Other types
            // pass a criteria with one value or, for between and not between, a minimum and a
            // maximum.
            std::string options = "{\"type\": " + Str(rule.Type);
            if (rule.Type == "formula") {
                options += ", \"criteria\": " + Str("=" + rule.Value1);
            } else {
                options += ", \"criteria\": " + Str(rule.Criteria);
                if (rule.Criteria == "between" || rule.Criteria == "not between") {
                    options +=
                        ", \"minimum\": " + Str(rule.Value1) + ", \"maximum\": " + Str(rule.Value2);
                } else {
                    options += ", \"value\": " + Str(rule.Value1);
                }
            }
            if (rule.Format) {
                // rule.Format is a 1-based index into DiffFormats, not Formats.
                options += ", \"format\": " + mPlan.DiffFormats[rule.Format - 1].Name;
            }
            // The first area is the call's range; when there are more areas, multi_range lists all
            // of them, the first included.
            if (rule.Areas.size() > 1) {
                options += ", \"multi_range\": " + Str(AreaList(rule.Areas));
            }
            options += "}";
            Line("worksheet.conditional_format(" + Area(rule.Areas.front()) + ", " + options + ")");
        }
    }

    void Validations(const SheetPlan& sheet) {
        if (sheet.Validations.empty()) {
            return;
        }
        Line("");
        Line("# Data validation.");
        for (const ValidationPlan& v : sheet.Validations) {
            if (v.Areas.empty()) {
                continue;
            }
            std::string options = "{\"validate\": " + Str(v.Validate);
            // A list is written inline when the model holds its items, and otherwise as a formula
            // reference with "=" in front.
            if (v.Validate == "list") {
                if (!v.List.empty()) {
                    options += ", \"source\": [";
                    for (std::size_t i = 0; i < v.List.size(); ++i) {
                        options += (i ? ", " : "") + Str(v.List[i]);
                    }
                    options += "]";
                } else {
                    options += ", \"source\": " + Str("=" + v.Value1);
                }
            } else if (v.Validate == "custom") {
                options += ", \"value\": " + Str("=" + v.Value1);
            } else if (v.Validate != "any") {
                options += ", \"criteria\": " + Str(v.Criteria);
                if (v.Criteria == "between" || v.Criteria == "not between") {
                    options += ", \"minimum\": " + Str("=" + v.Value1) +
                               ", \"maximum\": " + Str("=" + v.Value2);
                } else {
                    options += ", \"value\": " + Str("=" + v.Value1);
                }
            }
            // Flags are written only when they differ from XlsxWriter's usual defaults:
            // ignore_blank, dropdown, show_input and show_error only when False, and error_type
            // only when it is not stop.
            if (!v.IgnoreBlank) {
                options += ", \"ignore_blank\": False";
            }
            if (!v.Dropdown) {
                options += ", \"dropdown\": False";
            }
            if (!v.InputTitle.empty()) {
                options += ", \"input_title\": " + Str(v.InputTitle);
            }
            if (!v.InputMessage.empty()) {
                options += ", \"input_message\": " + Str(v.InputMessage);
            }
            if (!v.ShowInput) {
                options += ", \"show_input\": False";
            }
            if (!v.ErrorTitle.empty()) {
                options += ", \"error_title\": " + Str(v.ErrorTitle);
            }
            if (!v.ErrorMessage.empty()) {
                options += ", \"error_message\": " + Str(v.ErrorMessage);
            }
            if (!v.ErrorType.empty() && v.ErrorType != "stop") {
                options += ", \"error_type\": " + Str(v.ErrorType);
            }
            if (!v.ShowError) {
                options += ", \"show_error\": False";
            }
            options += "}";
            // XlsxWriter 3.0.2 takes one range per call.
            for (const CellArea& area : v.Areas) {
                Line("worksheet.data_validation(" + Area(area) + ", " + options + ")");
            }
        }
    }

    void Comments(const SheetPlan& sheet) {
        if (sheet.Comments.empty()) {
            return;
        }
        Line("");
        Line("# Comments.");
        for (const CommentPlan& c : sheet.Comments) {
            // The options dict is left out entirely when there is neither an author nor
            // visibility.
            std::string options;
            if (!c.Author.empty()) {
                options += "\"author\": " + Str(c.Author);
            }
            if (c.Visible) {
                options += std::string(options.empty() ? "" : ", ") + "\"visible\": True";
            }
            Line("worksheet.write_comment(" + Int(c.Row) + ", " + Int(c.Col) + ", " + Str(c.Text) +
                 (options.empty() ? ")" : ", {" + options + "})"));
        }
    }

    void Links(const SheetPlan& sheet) {
        if (sheet.Links.empty()) {
            return;
        }
        Line("");
        Line("# Hyperlinks; the cells' own values and formats are written over them below.");
        for (const LinkPlan& link : sheet.Links) {
            // The link is written with None for both string and format, leaving the cell's value
            // and format to Cells.
            std::string line = "worksheet.write_url(" + Int(link.Row) + ", " + Int(link.Col) +
                               ", " + Str(link.Url) + ", None, None";
            line += link.Tip.empty() ? ")" : ", " + Str(link.Tip) + ")";
            Line(line);
        }
    }

    const Plan& mPlan;
    ProgramOut mOut;
};

} // namespace

// ProgramOut keeps a reference to sink, so the sink must live until this call returns.
void WritePython(const Plan& plan, const CodeSink& sink) {
    PythonProgram(plan, sink).Write();
}

} // namespace vellorin::targets
