#include "ConvertChecks.h"

#include "CheckThat.h"

#include "FileText.h"
#include "LossReport.h"
#include "ProgramChecks.h"
#include "TWorksheet.h"
#include "TextOps.h"
#include "WorkbookScan.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace vellorin::fuzz {

namespace {

constexpr std::string_view kPreamble = "dim fn As FolderItem = GetExcelFileName(\"Untitled\")\n"
                                       "if fn = nil then exit sub\n"
                                       "\n"
                                       "dim xl As new xlWorkbook\n";
constexpr std::string_view kClosing = "SaveExcelFile(xl, True)\n";

// A workbook may hold thousands of worksheets, each converted with the whole styles text;
// the first ones and the last one are enough to reach every path, and every conversion
// costs the fuzzer executions.
constexpr std::size_t kConvertedSheets = 3;

bool IsFlag(std::string_view value) {
    return value == "Y" || value == "N";
}

void CheckRecords(const TWorksheet& sheet) {
    for (const structCell& cell : sheet.CellRecords()) {
        CheckThat(cell.Type.size() <= structCell::TypeCapacity, "cell Type within capacity");
        CheckThat(cell.Data.size() <= structCell::DataCapacity, "cell Data within capacity");
        CheckThat(cell.Formula.size() <= structCell::FormulaCapacity,
                  "cell Formula within capacity");
        CheckThat(cell.Style.size() <= structCell::StyleCapacity, "cell Style within capacity");
        CheckThat(cell.Formula.empty() || cell.Data.empty(), "a formula cell has no value");
    }
    for (const structStyle& style : sheet.StyleRecords()) {
        CheckThat(style.Name.size() <= structStyle::NameCapacity, "style Name within capacity");
        CheckThat(style.Horiz.size() <= structStyle::HorizCapacity, "Horiz within capacity");
        CheckThat(style.Vert.size() <= structStyle::VertCapacity, "Vert within capacity");
        CheckThat(IsFlag(style.Bold), "Bold is Y or N");
        CheckThat(style.Borders.empty() || style.Borders.size() == 7, "Borders has four flags");
        CheckThat(style.IntColor.size() <= structStyle::IntColorCapacity,
                  "IntColor within capacity");
        CheckThat(style.NumFormat.size() <= structStyle::NumFormatCapacity,
                  "NumFormat within capacity");
        CheckThat(style.NewName.size() >= 9 && style.NewName.rfind("KXS", 0) == 0,
                  "generated style names are KXS and at least six digits");
        CheckThat(!(style.Horiz.empty() && style.Vert.empty() && style.Borders.empty() &&
                    style.IntColor.empty() && style.NumFormat.empty()),
                  "a style that sets nothing else is left-aligned");
    }
    const auto& columns = sheet.ColumnRecords();
    CheckThat(columns.size() <= static_cast<std::size_t>(MaxWorksheetColumn),
              "at most one record per worksheet column");
    for (const structColumn& column : columns) {
        CheckThat(column.Col >= 1 && column.Col <= MaxWorksheetColumn,
                  "column records lie inside the worksheet");
    }
    for (const structConFormat& format : sheet.ConFormatRecords()) {
        CheckThat(format.Range.size() <= structConFormat::RangeCapacity, "Range within capacity");
    }
    for (const structCond& cond : sheet.Conditions) {
        CheckThat(cond.ConFormatIndex >= 0 && static_cast<std::size_t>(cond.ConFormatIndex) <
                                                  sheet.ConFormatRecords().size(),
                  "a condition belongs to a block");
        CheckThat(cond.Qualifier >= 0 && cond.Qualifier <= 8, "qualifier codes are 0 to 8");
        CheckThat(cond.Value1.size() <= structCond::ValueCapacity &&
                      cond.Value2.size() <= structCond::ValueCapacity &&
                      cond.Backcolor.size() <= structCond::BackcolorCapacity,
                  "condition texts within capacity");
    }
}

// The generated source frames its statements, and is UTF-8 whenever its texts were.
void CheckSource(const TWorksheet& sheet, bool textsAreUtf8) {
    const std::string source = sheet.SourceCode();
    CheckThat(!textsAreUtf8 || IsValidUtf8(source), "UTF-8 texts give a UTF-8 source");
    CheckThat(source.rfind(kPreamble, 0) == 0, "the source starts with the preamble");
    CheckThat(source.size() >= kClosing.size() &&
                  source.compare(source.size() - kClosing.size(), kClosing.size(), kClosing) == 0,
              "the source ends with SaveExcelFile");
}

// The loss report of the same texts ends, and each of its lines has three fields.
void CheckReport(std::string_view sheet, std::string_view styles) {
    const LossReport report = LossReport::Compute(sheet, styles);
    for (const LossEntry& entry : report.Entries()) {
        CheckThat(entry.Count > 0, "a reported kind has a count");
        CheckThat(entry.Places.size() <= MaxLossPlaces, "at most five places per kind");
    }
    const std::string lines = report.Lines();
    std::size_t tabs = 0;
    for (const char c : lines) {
        tabs += c == '\t';
    }
    CheckThat(tabs == 2 * report.Entries().size(), "report lines have three fields");
}

void CheckNormalised(std::string_view text) {
    CheckThat(text.find('\r') == npos && text.find('\n') == npos, "no line breaks remain");
    CheckThat(text.find(" <") == npos && text.find("> ") == npos, "no blanks next to tags");
}

} // namespace

void ConvertWorkbookBytes(std::string_view bytes) {
    std::string text;
    try {
        text = WorkbookTextFromBytes(std::string(bytes));
    } catch (const std::runtime_error&) {
        return; // an encoding that cannot be decoded is reported, not converted
    }
    const WorkbookScan scan = ScanWorkbook(text);
    CheckNormalised(scan.RawFileText);
    CheckThat(WorksheetNamesOfRawText(text) == scan.SheetNames,
              "listing the raw text names the worksheets the scan finds");
    CheckThat(scan.Sheets.size() == scan.SheetNames.size(), "one name per worksheet");

    // The command-line converter finds the same worksheets without copying them.
    const std::vector<SheetRange> ranges = FindWorksheets(scan.RawFileText);
    CheckThat(ranges.size() == scan.Sheets.size(), "both scans find the same worksheets");
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const std::string_view range =
            std::string_view(scan.RawFileText)
                .substr(ranges[i].Begin, ranges[i].End - ranges[i].Begin);
        CheckThat(range == scan.Sheets[i], "both scans cut the same worksheet text");
        CheckThat(StartsWithNoCase(range, "<Worksheet "), "a worksheet starts with its tag");
        CheckThat(WorksheetDisplayName(range) == scan.SheetNames[i], "names are stable");
    }
    CheckThat(FindStyles(scan.RawFileText) == scan.RawStyles, "both scans find the styles");

    const bool utf8 = IsValidUtf8(text);
    TWorksheet sheet;
    for (std::size_t i = 0; i < scan.Sheets.size(); ++i) {
        if (i >= kConvertedSheets && i + 1 != scan.Sheets.size()) {
            continue;
        }
        sheet.Convert(scan.Sheets[i], scan.RawStyles);
        CheckRecords(sheet);
        CheckSource(sheet, utf8);
        CheckReport(scan.Sheets[i], scan.RawStyles);
        CheckPrograms(scan.Sheets[i], scan.RawStyles);
    }
}

void ConvertWorksheetAndStyles(std::string_view bytes) {
    const std::size_t split = bytes.find(WorksheetStylesSeparator);
    const std::string_view worksheet = bytes.substr(0, split);
    const std::string_view styles =
        split == npos ? std::string_view() : bytes.substr(split + WorksheetStylesSeparator.size());

    TWorksheet sheet;
    sheet.SetSheet(std::string(worksheet)); // no parse yet without styles
    CheckThat(sheet.CellRecords().empty(), "no parse without a styles text");
    sheet.Convert(std::string(worksheet), std::string(styles));
    CheckRecords(sheet);
    CheckSource(sheet, IsValidUtf8(worksheet) && IsValidUtf8(styles));
    CheckReport(worksheet, styles);
    CheckPrograms(worksheet, styles);

    // A second parse without Reset appends every cell and block once more.
    const std::vector<structCell> cells = sheet.CellRecords();
    const std::vector<structConFormat> formats = sheet.ConFormatRecords();
    sheet.SetSheet(std::string(worksheet));
    const std::vector<structCell> twice = sheet.CellRecords();
    const std::vector<structConFormat> formatsTwice = sheet.ConFormatRecords();
    const bool parsed = !styles.empty() && !worksheet.empty();
    CheckThat(twice.size() == (parsed ? 2 : 1) * cells.size(), "a second parse appends cells");
    CheckThat(formatsTwice.size() == (parsed ? 2 : 1) * formats.size(),
              "a second parse appends blocks");
    for (std::size_t i = 0; parsed && i < cells.size(); ++i) {
        CheckThat(twice[i] == cells[i] && twice[cells.size() + i] == cells[i],
                  "appended cells repeat the first parse");
    }
    CheckRecords(sheet);
}

} // namespace vellorin::fuzz
