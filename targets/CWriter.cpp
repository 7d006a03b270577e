#include "Quoting.h"
#include "Writers.h"

#include <algorithm>
#include <cmath>

namespace vellorin::targets {
namespace {

constexpr Language kC = Language::C;
// Statements per function: a compiler reads many small functions far faster than one huge.
constexpr std::size_t kCellsPerFunction = 2000;

std::string Str(std::string_view text) {
    return QuoteText(kC, text);
}

std::string Num(double value) {
    const std::string text = NumberLiteral(kC, value);
    return text.empty() ? "0" : text;
}

std::string Int(std::int64_t value) {
    return std::to_string(value);
}

// "#RRGGBB" as the 0xRRGGBB the library takes.
std::string Colour(const std::string& colour) {
    std::string hex = colour.size() == 7 && colour[0] == '#' ? colour.substr(1) : "000000";
    for (char& c : hex) {
        if (c >= 'a' && c <= 'f') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            c = '0';
        }
    }
    return "0x" + hex;
}

std::string AlignName(const std::string& align) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"left", "LXW_ALIGN_LEFT"},
        {"center", "LXW_ALIGN_CENTER"},
        {"right", "LXW_ALIGN_RIGHT"},
        {"fill", "LXW_ALIGN_FILL"},
        {"justify", "LXW_ALIGN_JUSTIFY"},
        {"center_across", "LXW_ALIGN_CENTER_ACROSS"},
        {"distributed", "LXW_ALIGN_DISTRIBUTED"},
        {"top", "LXW_ALIGN_VERTICAL_TOP"},
        {"vcenter", "LXW_ALIGN_VERTICAL_CENTER"},
        {"bottom", "LXW_ALIGN_VERTICAL_BOTTOM"},
        {"vjustify", "LXW_ALIGN_VERTICAL_JUSTIFY"},
        {"vdistributed", "LXW_ALIGN_VERTICAL_DISTRIBUTED"}};
    for (const auto& [name, constant] : names) {
        if (name == align) {
            return std::string(constant);
        }
    }
    return "LXW_ALIGN_NONE";
}

std::string CriteriaName(const std::string& criteria, std::string_view prefix) {
    static const std::pair<std::string_view, std::string_view> names[] = {
        {"between", "BETWEEN"},
        {"not between", "NOT_BETWEEN"},
        {"==", "EQUAL_TO"},
        {"!=", "NOT_EQUAL_TO"},
        {">", "GREATER_THAN"},
        {"<", "LESS_THAN"},
        {">=", "GREATER_THAN_OR_EQUAL_TO"},
        {"<=", "LESS_THAN_OR_EQUAL_TO"}};
    for (const auto& [name, constant] : names) {
        if (name == criteria) {
            return std::string(prefix) + std::string(constant);
        }
    }
    return std::string(prefix) + "BETWEEN";
}

class CProgram {
public:
    CProgram(const Plan& plan, const CodeSink& sink) : mPlan(plan), mOut(sink) {}

    void Write() {
        Line("/*");
        for (const std::string& line :
             HeaderLines(mPlan, "libxlsxwriter",
                         "cc -std=c99 -Wall -Werror PROGRAM.c $(pkg-config --cflags --libs "
                         "xlsxwriter) -o PROGRAM && ./PROGRAM [OUT.xlsx]")) {
            Line(" * " + line);
        }
        Line(" */");
        Line("#include <stdio.h>");
        Line("");
        Line("#include <xlsxwriter.h>");
        const bool ownFont = !mPlan.DefaultFontName.empty() &&
                             (mPlan.DefaultFontName != "Calibri" || mPlan.DefaultFontSize != 11 ||
                              mPlan.DefaultFontFamily != 2);
        if (!mPlan.Formats.empty() || !mPlan.DiffFormats.empty()) {
            Line("");
            Line("/* One format for each distinct style. */");
            for (const NamedFormat& format : mPlan.Formats) {
                Line("static lxw_format *" + format.Name + ";");
            }
            for (const NamedFormat& format : mPlan.DiffFormats) {
                Line("static lxw_format *" + format.Name + ";");
            }
        }
        const bool anyFormat = !mPlan.Formats.empty() || !mPlan.DiffFormats.empty();
        if (ownFont && anyFormat) {
            Line("");
            Line("/* A new format, in the workbook's default font. */");
            Line("static lxw_format *new_format(lxw_workbook *workbook)");
            Line("{");
            Line("    lxw_format *format = workbook_add_format(workbook);");
            Line("    format_set_font_name(format, " + Str(mPlan.DefaultFontName) + ");");
            Line("    format_set_font_size(format, " + Num(mPlan.DefaultFontSize) + ");");
            if (mPlan.DefaultFontFamily != 2) {
                Line("    format_set_font_family(format, " + Int(mPlan.DefaultFontFamily) + ");");
            }
            Line("    return format;");
            Line("}");
        }
        if (!mPlan.Formats.empty() || !mPlan.DiffFormats.empty()) {
            Line("");
            Line("static void add_formats(lxw_workbook *workbook)");
            Line("{");
            bool first = true;
            for (const auto* list : {&mPlan.Formats, &mPlan.DiffFormats}) {
                for (const NamedFormat& format : *list) {
                    if (!first) {
                        Line("");
                    }
                    first = false;
                    Line("    " + format.Name + " = " +
                         (ownFont ? "new_format(workbook);" : "workbook_add_format(workbook);"));
                    FormatCalls(format.Name, format.Traits);
                }
            }
            Line("}");
        }
        std::vector<std::string> sheetFunctions;
        for (std::size_t i = 0; i < mPlan.Sheets.size(); ++i) {
            sheetFunctions.push_back(Sheet(mPlan.Sheets[i], i));
        }
        Line("");
        Line("int main(int argc, char **argv)");
        Line("{");
        Line("    const char *output = argc > 1 ? argv[1] : " + Str(mPlan.OutputName) + ";");
        Line("    lxw_workbook *workbook = workbook_new(output);");
        Line("    lxw_error error;");
        Line("");
        Line("    if (!workbook) {");
        Line("        fprintf(stderr, \"cannot create %s\\n\", output);");
        Line("        return 1;");
        Line("    }");
        if (ownFont) {
            Line("    /* The workbook's first format is its default: its font is the one");
            Line("       column widths are measured in. */");
            Line("    format_set_font_name(STAILQ_FIRST(workbook->formats), " +
                 Str(mPlan.DefaultFontName) + ");");
            Line("    format_set_font_size(STAILQ_FIRST(workbook->formats), " +
                 Num(mPlan.DefaultFontSize) + ");");
            if (mPlan.DefaultFontFamily != 2) {
                Line("    format_set_font_family(STAILQ_FIRST(workbook->formats), " +
                     Int(mPlan.DefaultFontFamily) + ");");
            }
        }
        if (!mPlan.Formats.empty() || !mPlan.DiffFormats.empty()) {
            Line("    add_formats(workbook);");
        }
        for (std::size_t i = 0; i < mPlan.Sheets.size(); ++i) {
            Line("    " + sheetFunctions[i] + "(workbook_add_worksheet(workbook, " +
                 Str(mPlan.Sheets[i].Name) + "));");
        }
        for (const DefinedName& name : mPlan.Names) {
            Line("    workbook_define_name(workbook, " + Str(name.Name) + ", " + Str(name.Formula) +
                 ");");
        }
        Line("");
        Line("    error = workbook_close(workbook);");
        Line("    if (error != LXW_NO_ERROR) {");
        Line("        fprintf(stderr, \"cannot write %s: %s\\n\", output, lxw_strerror(error));");
        Line("        return 1;");
        Line("    }");
        Line("    return 0;");
        Line("}");
        mOut.Flush();
    }

private:
    void Line(std::string_view text) {
        mOut << text;
        mOut.Line();
    }

    std::string FormatArg(std::size_t format) const {
        return format == 0 ? "NULL" : mPlan.Formats[format - 1].Name;
    }

    void FormatCalls(const std::string& name, const FormatTraits& f) {
        const auto call = [&](std::string_view function, const std::string& args = "") {
            Line("    format_" + std::string(function) + "(" + name +
                 (args.empty() ? "" : ", " + args) + ");");
        };
        if (!f.FontName.empty() && f.FontName != mPlan.DefaultFontName) {
            call("set_font_name", Str(f.FontName));
        }
        if (f.FontSize > 0 && f.FontSize != mPlan.DefaultFontSize) {
            call("set_font_size", Num(f.FontSize));
        }
        if (!f.FontName.empty() && f.FontFamily != mPlan.DefaultFontFamily) {
            call("set_font_family", Int(f.FontFamily));
        }
        if (f.Bold) {
            call("set_bold");
        }
        if (f.Italic) {
            call("set_italic");
        }
        if (f.Underline) {
            const char* kinds[] = {"LXW_UNDERLINE_SINGLE", "LXW_UNDERLINE_DOUBLE",
                                   "LXW_UNDERLINE_SINGLE_ACCOUNTING",
                                   "LXW_UNDERLINE_DOUBLE_ACCOUNTING"};
            const int kind = f.Underline == 2    ? 1
                             : f.Underline == 33 ? 2
                             : f.Underline == 34 ? 3
                                                 : 0;
            call("set_underline", kinds[kind]);
        }
        if (f.Strike) {
            call("set_font_strikeout");
        }
        if (f.Outline) {
            call("set_font_outline");
        }
        if (f.Shadow) {
            call("set_font_shadow");
        }
        if (f.Script) {
            call("set_font_script", f.Script == 1 ? "LXW_FONT_SUPERSCRIPT" : "LXW_FONT_SUBSCRIPT");
        }
        if (!f.FontColour.empty()) {
            call("set_font_color", Colour(f.FontColour));
        }
        if (f.Pattern) {
            call("set_pattern", Int(f.Pattern));
        }
        if (!f.BgColour.empty()) {
            call("set_bg_color", Colour(f.BgColour));
        }
        if (!f.FgColour.empty()) {
            call("set_fg_color", Colour(f.FgColour));
        }
        const std::pair<std::string_view, const BorderLine*> sides[] = {
            {"top", &f.Top}, {"bottom", &f.Bottom}, {"left", &f.Left}, {"right", &f.Right}};
        for (const auto& [side, line] : sides) {
            if (line->Style) {
                call("set_" + std::string(side), Int(line->Style));
                if (!line->Colour.empty()) {
                    call("set_" + std::string(side) + "_color", Colour(line->Colour));
                }
            }
        }
        if (f.DiagonalType) {
            call("set_diag_type", Int(f.DiagonalType));
            call("set_diag_border", Int(f.Diagonal.Style));
            if (!f.Diagonal.Colour.empty()) {
                call("set_diag_color", Colour(f.Diagonal.Colour));
            }
        }
        if (!f.Align.empty()) {
            call("set_align", AlignName(f.Align));
        }
        if (!f.VAlign.empty()) {
            call("set_align", AlignName(f.VAlign));
        }
        if (f.Wrap) {
            call("set_text_wrap");
        }
        if (f.Indent) {
            call("set_indent", Int(f.Indent));
        }
        if (f.Rotation) {
            call("set_rotation", Int(f.Rotation));
        }
        if (f.Shrink) {
            call("set_shrink");
        }
        if (f.NumFormatIndex) {
            call("set_num_format_index", Int(f.NumFormatIndex));
        } else if (!f.NumFormat.empty()) {
            call("set_num_format", Str(f.NumFormat));
        }
        if (f.Unlocked) {
            call("set_unlocked");
        }
        if (f.Hidden) {
            call("set_hidden");
        }
    }

    static std::string Area(const CellArea& a) {
        return Int(a.FirstRow) + ", " + Int(a.FirstCol) + ", " + Int(a.LastRow) + ", " +
               Int(a.LastCol);
    }

    static std::string AreaList(const std::vector<CellArea>& areas) {
        std::string ranges;
        for (const CellArea& a : areas) {
            ranges += (ranges.empty() ? "" : " ") +
                      AreaName({a.FirstRow + 1, a.FirstCol + 1, a.LastRow + 1, a.LastCol + 1});
        }
        return ranges;
    }

    static std::string RowColOptions(bool hidden, int level) {
        if (!hidden && !level) {
            return "NULL";
        }
        return "&(lxw_row_col_options){" + Int(hidden ? 1 : 0) + ", " + Int(level) + ", 0}";
    }

    // Writes the worksheet's functions; returns the name of the one main calls.
    std::string Sheet(const SheetPlan& sheet, std::size_t index) {
        const std::string prefix = mPlan.Sheets.size() > 1
                                       ? "sheet_" + Int(static_cast<std::int64_t>(index + 1)) + "_"
                                       : "";
        // The cells, a function for each few thousand, ending with a whole row where one
        // ends nearby.
        std::vector<std::string> cellFunctions;
        if (sheet.Cells) {
            CellCursor next = sheet.Cells();
            CellPlan cell;
            std::size_t inFunction = 0;
            std::int64_t lastRow = -1;
            while (next(cell)) {
                const bool full = inFunction >= kCellsPerFunction ||
                                  (inFunction >= kCellsPerFunction / 2 && cell.Row != lastRow &&
                                   inFunction + 64 >= kCellsPerFunction);
                if (cellFunctions.empty() || full) {
                    if (!cellFunctions.empty()) {
                        Line("}");
                    }
                    std::string name = prefix + "write_rows_from_" + Int(cell.Row + 1);
                    if (!cellFunctions.empty() && cellFunctions.back().rfind(name, 0) == 0) {
                        name += "_" + Int(static_cast<std::int64_t>(cellFunctions.size() + 1));
                    }
                    cellFunctions.push_back(name);
                    Line("");
                    Line("static void " + name + "(lxw_worksheet *worksheet)");
                    Line("{");
                    inFunction = 0;
                }
                Cell(cell);
                ++inFunction;
                lastRow = cell.Row;
            }
            if (!cellFunctions.empty()) {
                Line("}");
            }
        }
        const std::string function = prefix.empty() ? "write_worksheet" : prefix + "write";
        Line("");
        Line("/* Worksheet " + CommentText(kC, "\"" + sheet.Name + "\"") + ". */");
        Line("static void " + function + "(lxw_worksheet *worksheet)");
        Line("{");
        Settings(sheet.Settings);
        const std::pair<const char*, const std::vector<std::int64_t>*> breaks[] = {
            {"set_h_pagebreaks(worksheet, (lxw_row_t[]){", &sheet.RowBreaks},
            {"set_v_pagebreaks(worksheet, (lxw_col_t[]){", &sheet.ColumnBreaks}};
        for (const auto& [function, list] : breaks) {
            if (!list->empty()) {
                std::string items;
                for (std::int64_t at : *list) {
                    items += Int(at) + ", ";
                }
                Line(std::string("    worksheet_") + function + items + "0});");
            }
        }
        if (!sheet.Columns.empty()) {
            Line("");
            Line("    /* Columns: width in pixels, format, options. */");
            for (const ColumnPlan& column : sheet.Columns) {
                if (column.Pixels) {
                    Line("    worksheet_set_column_pixels_opt(worksheet, " + Int(column.First) +
                         ", " + Int(column.Last) + ", " + Int(*column.Pixels) + ", " +
                         FormatArg(column.Format) + ", " +
                         RowColOptions(column.Hidden, column.Level) + ");");
                } else {
                    Line("    worksheet_set_column_opt(worksheet, " + Int(column.First) + ", " +
                         Int(column.Last) + ", LXW_DEF_COL_WIDTH, " + FormatArg(column.Format) +
                         ", " + RowColOptions(column.Hidden, column.Level) + ");");
                }
            }
        }
        if (!sheet.Rows.empty()) {
            Line("");
            Line("    /* Rows: height in points, format, options. */");
            for (const RowPlan& row : sheet.Rows) {
                Line("    worksheet_set_row_opt(worksheet, " + Int(row.Row) + ", " +
                     (row.Height ? Num(*row.Height) : "LXW_DEF_ROW_HEIGHT") + ", " +
                     FormatArg(row.Format) + ", " + RowColOptions(row.Hidden, row.Level) + ");");
            }
        }
        if (!sheet.Merges.empty()) {
            Line("");
            Line("    /* Merged ranges; their first cells are written with the other cells. */");
            for (const MergePlan& merge : sheet.Merges) {
                Line("    worksheet_merge_range(worksheet, " + Area(merge.Area) + ", \"\", " +
                     FormatArg(merge.Format) + ");");
            }
        }
        if (!sheet.Links.empty()) {
            Line("");
            Line("    /* Hyperlinks; the cells' own values and formats are written over them. */");
            for (const LinkPlan& link : sheet.Links) {
                Line("    worksheet_write_url_opt(worksheet, " + Int(link.Row) + ", " +
                     Int(link.Col) + ", " + Str(link.Url) + ", NULL, NULL, " +
                     (link.Tip.empty() ? "NULL" : Str(link.Tip)) + ");");
            }
        }
        if (!cellFunctions.empty()) {
            Line("");
            Line("    /* Cells, row by row. */");
            for (const std::string& name : cellFunctions) {
                Line("    " + name + "(worksheet);");
            }
        }
        Conditionals(sheet);
        Validations(sheet);
        Comments(sheet);
        Line("}");
        return function;
    }

    void Settings(const SheetSettings& s) {
        const auto call = [&](std::string_view function, const std::string& args = "") {
            Line("    worksheet_" + std::string(function) + "(worksheet" +
                 (args.empty() ? "" : ", " + args) + ");");
        };
        if (s.Zoom) {
            call("set_zoom", Int(*s.Zoom));
        }
        if (s.HideGridlines || s.PrintGridlines) {
            call("gridlines", s.HideGridlines ? (s.PrintGridlines ? "LXW_SHOW_PRINT_GRIDLINES"
                                                                  : "LXW_HIDE_ALL_GRIDLINES")
                                              : "LXW_SHOW_ALL_GRIDLINES");
        }
        if (s.HideZeros) {
            call("hide_zero");
        }
        if (s.RightToLeft) {
            call("right_to_left");
        }
        if (!s.TabColour.empty()) {
            call("set_tab_color", Colour(s.TabColour));
        }
        if (s.Frozen) {
            call("freeze_panes_opt", Int(s.PaneRow) + ", " + Int(s.PaneCol) + ", " + Int(s.TopRow) +
                                         ", " + Int(s.LeftCol) + ", 0");
        } else if (s.Split) {
            call("split_panes_opt", Num(s.SplitY) + ", " + Num(s.SplitX) + ", " + Int(s.TopRow) +
                                        ", " + Int(s.LeftCol));
        }
        if (s.Landscape) {
            call("set_landscape");
        }
        if (s.Paper) {
            call("set_paper", Int(s.Paper));
        }
        if (s.Scale) {
            call("set_print_scale", Int(*s.Scale));
        }
        if (s.StartPage) {
            call("set_start_page", Int(*s.StartPage));
        }
        if (s.DefaultRowHeight) {
            call("set_default_row", Num(*s.DefaultRowHeight) + ", 0");
        }
        if (s.FitWidth || s.FitHeight) {
            call("fit_to_pages", Int(s.FitWidth.value_or(0)) + ", " + Int(s.FitHeight.value_or(0)));
        }
        if (s.MarginLeft || s.MarginRight || s.MarginTop || s.MarginBottom) {
            call("set_margins",
                 Num(s.MarginLeft.value_or(0.7)) + ", " + Num(s.MarginRight.value_or(0.7)) + ", " +
                     Num(s.MarginTop.value_or(0.75)) + ", " + Num(s.MarginBottom.value_or(0.75)));
        }
        if (!s.Header.empty() || s.MarginHeader) {
            call("set_header_opt", Str(s.Header) + ", &(lxw_header_footer_options){" +
                                       Num(s.MarginHeader.value_or(0.3)) + ", NULL, NULL, NULL}");
        }
        if (!s.Footer.empty() || s.MarginFooter) {
            call("set_footer_opt", Str(s.Footer) + ", &(lxw_header_footer_options){" +
                                       Num(s.MarginFooter.value_or(0.3)) + ", NULL, NULL, NULL}");
        }
        if (s.CentreHorizontally) {
            call("center_horizontally");
        }
        if (s.CentreVertically) {
            call("center_vertically");
        }
        if (s.PrintHeadings) {
            call("print_row_col_headers");
        }
        if (s.PrintArea) {
            call("print_area", Area(*s.PrintArea));
        }
        if (s.RepeatRows) {
            call("repeat_rows", Int(s.RepeatRows->first) + ", " + Int(s.RepeatRows->second));
        }
        if (s.RepeatColumns) {
            call("repeat_columns",
                 Int(s.RepeatColumns->first) + ", " + Int(s.RepeatColumns->second));
        }
        if (s.Autofilter) {
            call("autofilter", Area(*s.Autofilter));
        }
        if (s.Protect) {
            call("protect", "NULL, NULL");
        }
        if (s.Hidden) {
            call("hide");
        }
        if (s.Selected) {
            call("activate");
        }
    }

    std::string Tail(const CellPlan& cell) const { return ", " + FormatArg(cell.Format) + ");"; }

    void Cell(const CellPlan& cell) {
        const std::string at = "worksheet, " + Int(cell.Row) + ", " + Int(cell.Col);
        switch (cell.Kind) {
        case CellKind::Blank:
            Line("    worksheet_write_blank(" + at + Tail(cell));
            break;
        case CellKind::Number:
            Line("    worksheet_write_number(" + at + ", " + Num(cell.Number) + Tail(cell));
            break;
        case CellKind::Text:
            Line("    worksheet_write_string(" + at + ", " + Str(cell.Text) + Tail(cell));
            break;
        case CellKind::Boolean:
            Line("    worksheet_write_boolean(" + at + ", " + (cell.Boolean ? "1" : "0") +
                 Tail(cell));
            break;
        case CellKind::DateTime: {
            const DateTime& d = cell.Date;
            Line("    worksheet_write_datetime(" + at + ", &(lxw_datetime){" + Int(d.Year) + ", " +
                 Int(d.Month) + ", " + Int(d.Day) + ", " + Int(d.Hour) + ", " + Int(d.Minute) +
                 ", " + Num(d.Second == 0 ? 0.0 : d.Second) + "}" + Tail(cell));
            break;
        }
        case CellKind::RichText: {
            Line("    {");
            std::string runs;
            for (std::size_t i = 0; i < cell.Runs.size(); ++i) {
                const std::string run = "run" + Int(static_cast<std::int64_t>(i + 1));
                Line("        lxw_rich_string_tuple " + run + " = {" +
                     FormatArg(cell.Runs[i].Format) + ", " + Str(cell.Runs[i].Text) + "};");
                runs += "&" + run + ", ";
            }
            Line("        lxw_rich_string_tuple *runs[] = {" + runs + "NULL};");
            Line("        worksheet_write_rich_string(" + at + ", runs" + Tail(cell));
            Line("    }");
            break;
        }
        case CellKind::Formula:
        case CellKind::ArrayFormula: {
            const bool array = cell.Kind == CellKind::ArrayFormula;
            const std::string where = array ? "worksheet, " + Area(cell.Array) : at;
            const std::string function =
                array ? "worksheet_write_array_formula" : "worksheet_write_formula";
            switch (cell.Result) {
            case ResultKind::Number:
            case ResultKind::Boolean:
                Line("    " + function + "_num(" + where + ", " + Str(cell.Text) + ", " +
                     FormatArg(cell.Format) + ", " +
                     (cell.Result == ResultKind::Number ? Num(cell.ResultNumber)
                                                        : (cell.ResultBoolean ? "1" : "0")) +
                     ");");
                break;
            case ResultKind::Text:
            case ResultKind::Error:
                if (!array) {
                    Line("    worksheet_write_formula_str(" + where + ", " + Str(cell.Text) + ", " +
                         FormatArg(cell.Format) + ", " + Str(cell.ResultText) + ");");
                    break;
                }
                [[fallthrough]];
            case ResultKind::None:
                Line("    " + function + "(" + where + ", " + Str(cell.Text) + Tail(cell));
                break;
            }
            break;
        }
        }
    }

    void Conditionals(const SheetPlan& sheet) {
        if (sheet.Conditionals.empty()) {
            return;
        }
        Line("");
        Line("    /* Conditional formats. */");
        for (const ConditionalPlan& rule : sheet.Conditionals) {
            if (rule.Areas.empty()) {
                continue;
            }
            std::string fields;
            if (rule.Type == "formula") {
                fields = ".type = LXW_CONDITIONAL_TYPE_FORMULA, .value_string = " +
                         Str("=" + rule.Value1);
            } else {
                fields = ".type = LXW_CONDITIONAL_TYPE_CELL, .criteria = " +
                         CriteriaName(rule.Criteria, "LXW_CONDITIONAL_CRITERIA_");
                if (rule.Criteria == "between" || rule.Criteria == "not between") {
                    fields += ", .min_value_string = " + Str(rule.Value1) +
                              ", .max_value_string = " + Str(rule.Value2);
                } else {
                    fields += ", .value_string = " + Str(rule.Value1);
                }
            }
            if (rule.Format) {
                fields += ", .format = " + mPlan.DiffFormats[rule.Format - 1].Name;
            }
            if (rule.Areas.size() > 1) {
                fields += ", .multi_range = " + Str(AreaList(rule.Areas));
            }
            Line("    worksheet_conditional_format_range(worksheet, " + Area(rule.Areas.front()) +
                 ", &(lxw_conditional_format){" + fields + "});");
        }
    }

    void Validations(const SheetPlan& sheet) {
        if (sheet.Validations.empty()) {
            return;
        }
        Line("");
        Line("    /* Data validation. */");
        int lists = 0;
        for (const ValidationPlan& v : sheet.Validations) {
            if (v.Areas.empty()) {
                continue;
            }
            std::string fields;
            std::string listName;
            if (v.Validate == "list" && !v.List.empty()) {
                listName = "list" + Int(++lists);
                std::string items;
                for (const std::string& item : v.List) {
                    items += Str(item) + ", ";
                }
                Line("    {");
                Line("        char *" + listName + "[] = {" + items + "NULL};");
                fields = ".validate = LXW_VALIDATION_TYPE_LIST, .value_list = " + listName;
            } else if (v.Validate == "list") {
                fields = ".validate = LXW_VALIDATION_TYPE_LIST_FORMULA, .value_formula = " +
                         Str("=" + v.Value1);
            } else if (v.Validate == "custom") {
                fields = ".validate = LXW_VALIDATION_TYPE_CUSTOM_FORMULA, .value_formula = " +
                         Str("=" + v.Value1);
            } else if (v.Validate == "any") {
                fields = ".validate = LXW_VALIDATION_TYPE_ANY";
            } else {
                std::string type = v.Validate == "integer"   ? "INTEGER"
                                   : v.Validate == "decimal" ? "DECIMAL"
                                   : v.Validate == "date"    ? "DATE"
                                   : v.Validate == "time"    ? "TIME"
                                                             : "LENGTH";
                fields = ".validate = LXW_VALIDATION_TYPE_" + type + "_FORMULA, .criteria = " +
                         CriteriaName(v.Criteria, "LXW_VALIDATION_CRITERIA_");
                if (v.Criteria == "between" || v.Criteria == "not between") {
                    fields += ", .minimum_formula = " + Str("=" + v.Value1) +
                              ", .maximum_formula = " + Str("=" + v.Value2);
                } else {
                    fields += ", .value_formula = " + Str("=" + v.Value1);
                }
            }
            if (!v.IgnoreBlank) {
                fields += ", .ignore_blank = LXW_VALIDATION_OFF";
            }
            if (!v.Dropdown) {
                fields += ", .dropdown = LXW_VALIDATION_OFF";
            }
            if (!v.ShowInput) {
                fields += ", .show_input = LXW_VALIDATION_OFF";
            }
            if (!v.ShowError) {
                fields += ", .show_error = LXW_VALIDATION_OFF";
            }
            if (v.ErrorType == "warning") {
                fields += ", .error_type = LXW_VALIDATION_ERROR_TYPE_WARNING";
            } else if (v.ErrorType == "information") {
                fields += ", .error_type = LXW_VALIDATION_ERROR_TYPE_INFORMATION";
            }
            const std::pair<const char*, const std::string*> texts[] = {
                {"input_title", &v.InputTitle},
                {"input_message", &v.InputMessage},
                {"error_title", &v.ErrorTitle},
                {"error_message", &v.ErrorMessage}};
            for (const auto& [field, text] : texts) {
                if (!text->empty()) {
                    fields += std::string(", .") + field + " = " + Str(*text);
                }
            }
            const std::string indent = listName.empty() ? "    " : "        ";
            for (std::size_t i = 0; i < v.Areas.size(); ++i) {
                Line(indent + "worksheet_data_validation_range(worksheet, " + Area(v.Areas[i]) +
                     ", &(lxw_data_validation){" + fields + "});");
            }
            if (!listName.empty()) {
                Line("    }");
            }
        }
    }

    void Comments(const SheetPlan& sheet) {
        if (sheet.Comments.empty()) {
            return;
        }
        Line("");
        Line("    /* Comments. */");
        for (const CommentPlan& c : sheet.Comments) {
            std::string fields;
            if (c.Visible) {
                fields += ".visible = LXW_COMMENT_DISPLAY_VISIBLE";
            }
            if (!c.Author.empty()) {
                fields += std::string(fields.empty() ? "" : ", ") + ".author = " + Str(c.Author);
            }
            if (fields.empty()) {
                Line("    worksheet_write_comment(worksheet, " + Int(c.Row) + ", " + Int(c.Col) +
                     ", " + Str(c.Text) + ");");
            } else {
                Line("    worksheet_write_comment_opt(worksheet, " + Int(c.Row) + ", " +
                     Int(c.Col) + ", " + Str(c.Text) + ", &(lxw_comment_options){" + fields +
                     "});");
            }
        }
    }

    const Plan& mPlan;
    ProgramOut mOut;
};

} // namespace

void WriteC(const Plan& plan, const CodeSink& sink) {
    CProgram(plan, sink).Write();
}

} // namespace vellorin::targets
