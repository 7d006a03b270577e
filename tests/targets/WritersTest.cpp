// The library programs: written from a plan that uses every statement the writers know, checked
// by the project's checker, then compiled and run against the installed libraries.

#include "Writers.h"
#include "PlanBuilder.h"
#include "ProgramRunner.h"
#include "Targets.h"
#include "WellFormed.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellorin::targets {
namespace {

// Runs one writer over the plan and joins every piece it hands to the sink, in order, into one
// program text.
std::string Written(void (*writer)(const Plan&, const CodeSink&), const Plan& plan) {
    std::string text;
    writer(plan, [&text](std::string_view piece) { text += piece; });
    return text;
}

Plan EveryStatement() {
    Plan plan;
    // The Python header checked below shows this name as Book ? ?=.xlsx: the folder part is
    // dropped and the two question marks are kept apart.
    plan.WorkbookName = "dir/Book ?\?=.xlsx";
    plan.Command = "vellorin-convert Book.xlsx --target c";
    plan.OutputName = "out.xlsx";
    plan.DefaultFontName = "Arial";
    plan.DefaultFontSize = 10;
    plan.DefaultFontFamily = 2;
    plan.UsesDates = true;
    FormatTraits bold;
    bold.FontName = "Arial";
    bold.FontSize = 10;
    bold.FontFamily = 2;
    bold.Bold = true;
    bold.Align = "center";
    bold.Top = {1, "#FF0000"};
    bold.Pattern = 1;
    bold.BgColour = "#FFFF00";
    bold.NumFormatIndex = 14;
    // Starts as a copy of bold, so only the fields set below differ from it.
    FormatTraits odd = bold;
    odd.FontName = "Times \"New\" Roman";
    odd.Underline = 34;
    odd.Script = 1;
    odd.DiagonalType = 3;
    odd.Diagonal = {4, ""};
    odd.VAlign = "vcenter";
    odd.Rotation = 270;
    odd.NumFormat = "0.00\\ \"?\?/\"";
    odd.NumFormatIndex = 0;
    odd.Unlocked = true;
    odd.Hidden = true;
    plan.Formats = {{"bold_center", bold}, {"odd", odd}};
    FormatTraits rule;
    rule.FontColour = "#9C0006";
    rule.BgColour = "#FFC7CE";
    plan.DiffFormats = {{"rule_red", rule}};

    SheetPlan sheet;
    sheet.Name = "It's \"odd\"";
    SheetSettings& s = sheet.Settings;
    s.Zoom = 125;
    s.HideGridlines = true;
    s.HideZeros = true;
    s.TabColour = "#00FF00";
    s.Frozen = true;
    s.PaneRow = 1;
    s.TopRow = 1;
    s.Landscape = true;
    s.Paper = 9;
    s.Scale = 80;
    s.StartPage = 2;
    s.DefaultRowHeight = 12.75;
    s.MarginLeft = 0.5;
    s.Header = "&L&A?\?/";
    s.Footer = "&CPage &P";
    s.MarginFooter = 0.2;
    s.CentreHorizontally = true;
    s.PrintHeadings = true;
    s.PrintArea = CellArea{0, 0, 9, 3};
    s.RepeatRows = std::pair<std::int64_t, std::int64_t>{0, 0};
    s.Autofilter = CellArea{0, 0, 5, 3};
    s.Protect = true;
    sheet.RowBreaks = {10};
    sheet.ColumnBreaks = {2};
    sheet.Columns = {{0, 0, 72, 1, false, 0}, {1, 3, std::nullopt, 0, true, 1}};
    sheet.Rows = {{0, 20.25, 1, false, 0}, {4, std::nullopt, 0, true, 2}};
    sheet.Merges = {{{6, 0, 6, 2}, 1}};
    std::vector<CellPlan> cells;
    // Appends a default cell and returns a reference to it. push_back may move the vector's
    // elements, so each returned reference must be used up before the next call, as every use
    // below is.
    const auto add = [&cells](std::int64_t row, std::int64_t col, CellKind kind) -> CellPlan& {
        cells.push_back({});
        cells.back().Row = row;
        cells.back().Col = col;
        cells.back().Kind = kind;
        return cells.back();
    };
    add(0, 0, CellKind::Text).Text = "Name";
    add(0, 1, CellKind::Text).Text = "Total \"all\" ?\?=";
    // Negative zero must keep its sign: the Python row written below contains -0.0.
    add(0, 2, CellKind::Number).Number = -0.0;
    add(0, 3, CellKind::Boolean).Boolean = true;
    add(1, 0, CellKind::Number).Number = 1e300;
    // A number cell that sets only a format and leaves its value at the default.
    add(1, 1, CellKind::Number).Format = 1;
    add(1, 2, CellKind::Blank).Format = 2;
    CellPlan& date = add(1, 3, CellKind::DateTime);
    // A leap day with fractional seconds, so the writers must handle both.
    date.Date = {2024, 2, 29, 13, 45, 30.5};
    date.Format = 1;
    CellPlan& rich = add(2, 0, CellKind::RichText);
    rich.Runs = {{1, "bold "}, {0, "plain\n"}, {2, "odd"}};
    CellPlan& formula = add(2, 1, CellKind::Formula);
    formula.Text = "=SUM(A1:A2)&\"x\"";
    formula.Result = ResultKind::Text;
    formula.ResultText = "1x";
    CellPlan& error = add(2, 2, CellKind::Formula);
    error.Text = "=#N/A";
    error.Result = ResultKind::Error;
    error.ResultText = "#N/A";
    CellPlan& array = add(3, 0, CellKind::ArrayFormula);
    array.Text = "=A1:A2*2";
    array.Array = {3, 0, 4, 0};
    array.Result = ResultKind::Number;
    array.ResultNumber = 2;
    add(4, 0, CellKind::Number).Number = 4;
    // Text exactly MaxCellText characters long, the most one library cell holds, so it must be
    // written without being cut.
    add(6, 0, CellKind::Text).Text = std::string(MaxCellText, 'x');
    sheet.Cells = CellsOf(std::move(cells));
    sheet.Conditionals = {
        {{{0, 0, 9, 0}, {0, 2, 9, 2}}, "cell", "between", "1", "$B$1", 1},
        {{{0, 1, 9, 1}}, "formula", "", "A1>2", "", 1},
    };
    ValidationPlan list;
    list.Areas = {{0, 5, 9, 5}};
    list.Validate = "list";
    list.List = {"a", "b\"c", "d"};
    list.InputTitle = "Pick";
    list.ErrorType = "warning";
    ValidationPlan whole;
    whole.Areas = {{0, 6, 9, 6}, {0, 8, 0, 8}};
    whole.Validate = "integer";
    whole.Criteria = ">=";
    whole.Value1 = "$A$1";
    whole.IgnoreBlank = false;
    sheet.Validations = {list, whole};
    sheet.Comments = {{0, 0, "Note */ ?\?/ \"x\"", "Ann", true}, {1, 1, "Plain", "", false}};
    // The internal link quotes the sheet name with a doubled apostrophe, the same way the defined
    // name below refers to the sheet.
    sheet.Links = {{0, 1, "https://example.org/?a=1&b=2", "Tip"},
                   {1, 0, "internal:'It''s \"odd\"'!A1", ""}};
    plan.Sheets.push_back(std::move(sheet));
    plan.Names = {{"Rate", "='It''s \"odd\"'!$A$2"}};
    return plan;
}

// Both programs must pass the project's checker. The finds that follow check that the output stays
// readable, not only valid.
TEST(Writers, EveryStatementIsWellFormedInBothLanguages) {
    const Plan plan = EveryStatement();
    const std::string python = Written(WritePython, plan);
    const std::string c = Written(WriteC, plan);
    const CheckResult pyCheck = CheckProgram(Language::Python, python);
    EXPECT_TRUE(pyCheck.Ok) << pyCheck.Problem << " at line " << pyCheck.Line;
    const CheckResult cCheck = CheckProgram(Language::C, c);
    EXPECT_TRUE(cCheck.Ok) << cCheck.Problem << " at line " << cCheck.Line;
    // Readable: the header names the workbook, each format is defined once, a row of plain
    // values is one call.
    EXPECT_NE(python.find("# Rebuilds worksheet \"It's \"odd\"\" of workbook \"Book ? ?=.xlsx\""),
              std::string::npos)
        << python;
    EXPECT_NE(python.find("bold_center = workbook.add_format({"), std::string::npos);
    EXPECT_NE(python.find(
                  "worksheet.write_row(0, 0, [\"Name\", \"Total \\\"all\\\" ?\?=\", -0.0, True])"),
              std::string::npos)
        << python;
    // In C the same text is written with ?\?=, so a C compiler sees no trigraph.
    EXPECT_NE(c.find("\"Total \\\"all\\\" ?\\?=\""), std::string::npos);
    // The C program keeps each format in a file-scope static pointer.
    EXPECT_NE(c.find("static lxw_format *bold_center;"), std::string::npos);
}

// True only when the configured Python runs and can import xlsxwriter; RunCommand returning a
// value is taken as success.
bool HasXlsxWriter() {
    return test::Usable(VELLORIN_PYTHON3) &&
           test::RunCommand(std::string(VELLORIN_PYTHON3) + " -c 'import xlsxwriter' 2>&1")
               .has_value();
}

bool HasLibXlsxWriter() {
    // True only when the configured C compiler is usable and pkg-config knows the xlsxwriter
    // package.
    return test::Usable(VELLORIN_CC) &&
           test::RunCommand("pkg-config --exists xlsxwriter 2>&1").has_value();
}

TEST(Writers, ThePythonProgramRunsWithXlsxWriter) {
    if (!HasXlsxWriter()) {
        GTEST_SKIP() << "python3-xlsxwriter is not installed";
    }
    test::ScratchFolder folder;
    const std::string program = folder.Write("build.py", Written(WritePython, EveryStatement()));
    const std::string output = folder.Path() + "/made.xlsx";
    // -W error turns any Python warning raised by the program into a failure. The output path is
    // passed as the program's first argument, and both paths are quoted for the shell.
    ASSERT_TRUE(test::RunCommand(std::string(VELLORIN_PYTHON3) + " -W error '" + program + "' '" +
                                 output + "' 2>&1"));
    EXPECT_TRUE(std::filesystem::exists(output));
}

TEST(Writers, TheCProgramCompilesWithoutWarningsAndRuns) {
    if (!HasLibXlsxWriter()) {
        GTEST_SKIP() << "libxlsxwriter-dev is not installed";
    }
    test::ScratchFolder folder;
    const std::string program = folder.Write("build.c", Written(WriteC, EveryStatement()));
    const std::string binary = folder.Path() + "/build";
    const std::string output = folder.Path() + "/made.xlsx";
    // -Werror makes any warning fail the build. pkg-config supplies the header and library flags.
    ASSERT_TRUE(test::RunCommand(std::string(VELLORIN_CC) + " -std=c99 -Wall -Werror -o '" +
                                 binary + "' '" + program +
                                 "' $(pkg-config --cflags --libs xlsxwriter) 2>&1"));
    ASSERT_TRUE(test::RunCommand("'" + binary + "' '" + output + "' 2>&1"));
    EXPECT_TRUE(std::filesystem::exists(output));
}

// Target lookup is case-sensitive: "Python" finds nothing while "python" does.
TEST(Targets, TheTableNamesEachTargetOnce) {
    ASSERT_EQ(Targets().size(), 3u);
    EXPECT_EQ(DefaultTarget().Name, "basic");
    const std::pair<const char*, const char*> expected[] = {
        {"basic", "txt"}, {"python", "py"}, {"c", "c"}};
    for (const auto& [name, extension] : expected) {
        const Target* target = FindTarget(name);
        ASSERT_NE(target, nullptr) << name;
        EXPECT_EQ(target->Extension, extension);
    }
    EXPECT_EQ(FindTarget("Python"), nullptr);
    EXPECT_EQ(FindTarget("python")->Caption, "Python XlsxWriter");
    EXPECT_EQ(FindTarget("c")->Caption, "C libxlsxwriter");
}

// A 2003 XML sheet with a column width of 54, a header row in style b, a formula in R1C1 notation
// whose ampersand is stored as the &amp; entity, and an error value.
const char* kSheet = "<Worksheet ss:Name=\"Data\"><Table><Column ss:Width=\"54\"/>"
                     "<Row><Cell ss:StyleID=\"b\"><Data ss:Type=\"String\">A</Data></Cell>"
                     "<Cell ss:StyleID=\"b\"><Data ss:Type=\"String\">B</Data></Cell></Row>"
                     "<Row><Cell><Data ss:Type=\"String\">x</Data></Cell>"
                     "<Cell ss:Formula=\"=R[-1]C&amp;RC[-1]\"><Data "
                     "ss:Type=\"String\">Bx</Data></Cell>"
                     "<Cell><Data ss:Type=\"Error\">#N/A</Data></Cell></Row>"
                     "</Table></Worksheet>";

TEST(Targets, ABasicSourceIsTheEngineSource) {
    const std::string styles = "<Style ss:ID=\"b\"><Font ss:Bold=\"1\"/></Style>";
    std::string basic;
    // The basic target copies the formula text as stored, entity included, and numbers rows and
    // columns from 1: the cell in the second row and second column is (2, 2).
    WriteSheetCode(DefaultTarget(), {kSheet, styles, nullptr}, {},
                   [&basic](std::string_view piece) { basic += piece; });
    EXPECT_NE(basic.find("xl.SetCellFormula(2, 2, \"=R[-1]C&amp;RC[-1]\")"), std::string::npos)
        << basic;
    std::string python;
    WriteSheetCode(*FindTarget("python"), {kSheet, styles, nullptr}, {"Book.xml", "cmd", "", ""},
                   [&python](std::string_view piece) { python += piece; });
    EXPECT_NE(python.find("bold = workbook.add_format({\"bold\": True})"), std::string::npos)
        << python;
    EXPECT_NE(python.find("worksheet.write_row(0, 0, [\"A\", \"B\"], bold)"), std::string::npos);
    // The Python target turns R1C1 into A1 form relative to B2: R[-1]C is B1 and RC[-1] is A2. The
    // stored value Bx is passed as the cached result.
    EXPECT_NE(python.find("worksheet.write_formula(1, 1, \"=B1&A2\", None, \"Bx\")"),
              std::string::npos);
    // A width of 54 points becomes 72 pixels at 4/3 pixels per point.
    EXPECT_NE(python.find("worksheet.set_column_pixels(0, 0, 72, None)"), std::string::npos);
    const LossReport report = TargetReport(*FindTarget("python"), {kSheet, styles, nullptr}, {});
    // Each report line holds a kind, a count and the cells, separated by tabs; here the single
    // error value sits at C2.
    EXPECT_EQ(report.Lines(), "error-values\t1\tC2\n");
}

} // namespace
} // namespace vellorin::targets

namespace vellorin::targets {
namespace {

TEST(Targets, TheWholeWorkbookIsOneProgramWithItsNames) {
    const std::string styles = "<Style ss:ID=\"Default\" ss:Name=\"Normal\"/>";
    const std::string first =
        "<Worksheet ss:Name=\"One\"><Table><Row><Cell ss:Formula=\"=Two!R1C1*2\">"
        "<Data ss:Type=\"Number\">84</Data></Cell></Row></Table></Worksheet>";
    const std::string second = "<Worksheet ss:Name=\"Two\"><Table><Row><Cell><Data "
                               "ss:Type=\"Number\">42</Data></Cell></Row></Table></Worksheet>";
    // The workbook text before its first sheet, which carries the named range.
    const std::string head = "<Workbook><Names><NamedRange ss:Name=\"Answer\" "
                             "ss:RefersTo=\"=Two!R1C1\"/></Names>";
    std::string python;
    WriteWorkbookCode(*FindTarget("python"), {{first, styles, nullptr}, {second, styles, nullptr}},
                      {"Book.xml", "vellorin-convert Book.xml --all --target python", "", head},
                      [&python](std::string_view piece) { python += piece; });
    // With more than one sheet, the header speaks of every worksheet rather than naming one.
    EXPECT_NE(python.find("# Rebuilds every worksheet of workbook \"Book.xml\""), std::string::npos)
        << python;
    EXPECT_NE(python.find("worksheet = workbook.add_worksheet(\"One\")"), std::string::npos);
    EXPECT_NE(python.find("worksheet = workbook.add_worksheet(\"Two\")"), std::string::npos);
    // A reference to another sheet is turned into absolute A1 form: Two!R1C1 becomes Two!$A$1.
    EXPECT_NE(python.find("worksheet.write_formula(0, 0, \"=Two!$A$1*2\", None, 84)"),
              std::string::npos);
    EXPECT_NE(python.find("workbook.define_name(\"Answer\", \"=Two!$A$1\")"), std::string::npos);
    // When no output path is given, the program falls back to the workbook's name with .xlsx in
    // place of .xml.
    EXPECT_NE(python.find("else \"Book.xlsx\""), std::string::npos);
    EXPECT_TRUE(CheckProgram(Language::Python, python));
    std::string c;
    WriteWorkbookCode(*FindTarget("c"), {{first, styles, nullptr}, {second, styles, nullptr}},
                      {"Book.xml", "cmd", "", head}, [&c](std::string_view piece) { c += piece; });
    EXPECT_TRUE(CheckProgram(Language::C, c));
    // The C program writes each sheet in its own function, numbered from 1, and passes it the
    // newly added worksheet.
    EXPECT_NE(c.find("sheet_2_write(workbook_add_worksheet(workbook, \"Two\"));"),
              std::string::npos)
        << c;
    // Running the program is only checked where xlsxwriter is installed; the text checks above run
    // everywhere.
    if (HasXlsxWriter()) {
        test::ScratchFolder folder;
        const std::string program = folder.Write("book.py", python);
        EXPECT_TRUE(test::RunCommand(std::string(VELLORIN_PYTHON3) + " -W error '" + program +
                                     "' '" + folder.Path() + "/book.xlsx' 2>&1"));
    }
}

} // namespace
} // namespace vellorin::targets

namespace vellorin::targets {
namespace {

// Values no library cell can hold are cut or left out as Excel would, and counted.
TEST(Targets, WhatALibraryCannotHoldIsCutAndReported) {
    const std::string styles = "<Style ss:ID=\"Default\" ss:Name=\"Normal\"/>";
    // Four values no library cell can hold: 40000 characters of text, a number with more digits
    // than are kept, 1E+999, which no double can hold, and row index 1048577, one past the last of
    // Excel's 1048576 rows.
    const std::string sheet =
        "<Worksheet ss:Name=\"Big\"><Table><Row><Cell><Data ss:Type=\"String\">" +
        std::string(40000, 'x') +
        "</Data></Cell><Cell><Data ss:Type=\"Number\">0.30000000000000004"
        "</Data></Cell><Cell><Data ss:Type=\"Number\">1E+999</Data></Cell>"
        "</Row><Row ss:Index=\"1048577\"><Cell><Data ss:Type=\"Number\">1"
        "</Data></Cell></Row></Table></Worksheet>";
    const LossReport report = TargetReport(*FindTarget("c"), {sheet, styles, nullptr});
    const std::string lines = report.Lines();
    EXPECT_NE(lines.find("cut-texts\t1\tA1 (40000 characters)\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("number-precision\t1\tB1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("unwritable-numbers\t1\tC1\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("past-the-edge\t"), std::string::npos) << lines;
    for (const char* name : {"python", "c"}) {
        std::string program;
        WriteSheetCode(*FindTarget(name), {sheet, styles, nullptr}, {},
                       [&program](std::string_view piece) { program += piece; });
        // Both writers cut the long text to exactly MaxCellText characters, no more and no fewer.
        EXPECT_EQ(program.find(std::string(MaxCellText + 1, 'x')), std::string::npos);
        EXPECT_NE(program.find(std::string(MaxCellText, 'x')), std::string::npos);
        EXPECT_TRUE(
            CheckProgram(std::string(name) == "c" ? Language::C : Language::Python, program));
    }
}

} // namespace
} // namespace vellorin::targets
