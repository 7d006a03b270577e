// Where Excel writes a style in a 2003 worksheet: on the table, a column or a row, and on a
// cell only when the cell's style differs from the one it inherits.

#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

namespace vellorin::test {
namespace {

// The test package's cell formats: 0 Normal, 1 bold (s16), 2 and 3 dates (s17, s18).
std::string TableText(const std::string& before, const std::string& rows,
                      const std::string& firstFormat = "") {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(rows, before));
    if (!firstFormat.empty()) {
        std::string& styles = parts.Parts["xl/styles.xml"];
        const std::size_t at = styles.find("<cellXfs count=\"4\">") + 19;
        styles.replace(at, styles.find("/>", at) + 2 - at, firstFormat);
    }
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "in.xlsx");
    const std::string sheet = source.Sheet(0).Sheet;
    const std::size_t begin = sheet.find("<Table");
    return sheet.substr(begin, sheet.find("</Table>") - begin);
}

struct InheritanceCase {
    const char* name;
    std::string before; // before <sheetData>: <cols> and the like
    std::string rows;
    std::string firstFormat; // a first cell format other than Normal's, when set
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

class StyleInheritance : public testing::TestWithParam<InheritanceCase> {};

TEST_P(StyleInheritance, PutsEachStyleWhereExcelDoes) {
    const InheritanceCase& c = GetParam();
    const std::string table = TableText(c.before, c.rows, c.firstFormat);
    for (const std::string& text : c.present) {
        EXPECT_NE(table.find(text), std::string::npos) << text << "\nin " << table;
    }
    for (const std::string& text : c.absent) {
        EXPECT_EQ(table.find(text), std::string::npos) << text << "\nin " << table;
    }
}

const std::string OneCell = R"(<row r="1"><c r="A1"><v>1</v></c></row>)";

INSTANTIATE_TEST_SUITE_P(
    Sheets, StyleInheritance,
    testing::Values(
        // A base of 8 characters in Calibri 11 is 61 pixels, which Excel for Windows rounds up
        // to 64 (9.140625 characters, 48 points) as the default.
        InheritanceCase{"ColumnAtTheDefaultWidthIsLeftOut",
                        R"(<cols><col min="2" max="3" width="9.140625" customWidth="1"/></cols>)",
                        OneCell,
                        "",
                        {"ss:DefaultColumnWidth=\"48\""},
                        {"<Column"}},
        InheritanceCase{"ColumnOfTheBaseWidthAndPaddingIsNotTheDefault",
                        R"(<cols><col min="2" max="2" width="8.7109375" customWidth="1"/></cols>)",
                        OneCell,
                        "",
                        {"<Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"45.75\"/>"},
                        {}},
        InheritanceCase{"ColumnAtTheDefaultWidthWithAStyleKeepsIt",
                        R"(<cols><col min="2" max="2" width="9.140625" style="1"/></cols>)",
                        OneCell,
                        "",
                        {"<Column ss:Index=\"2\" ss:StyleID=\"s16\" ss:AutoFitWidth=\"0\"/>"},
                        {"ss:Width"}},
        // A record over every column that is not the user's own width is the default.
        InheritanceCase{"RecordOverEveryColumnIsTheDefaultWidth",
                        R"(<cols><col min="1" max="16384" width="12.7109375" style="1"/></cols>)",
                        OneCell,
                        "",
                        {"ss:DefaultColumnWidth=\"66.75\""},
                        {"<Column"}},
        InheritanceCase{"UsersOwnWidthOverEveryColumnIsListed",
                        R"(<cols><col min="1" max="16384" width="12.7109375" customWidth="1"/>)"
                        R"(</cols>)",
                        OneCell,
                        "",
                        {"ss:DefaultColumnWidth=\"48\"",
                         "<Column ss:AutoFitWidth=\"0\" ss:Width=\"66.75\" ss:Span=\"16383\"/>"},
                        {}},
        InheritanceCase{"RecordFromALaterColumnToTheLastIsListed",
                        R"(<cols><col min="3" max="16384" width="12.7109375"/></cols>)",
                        OneCell,
                        "",
                        {"<Column ss:Index=\"3\" ss:AutoFitWidth=\"0\" ss:Width=\"66.75\" "
                         "ss:Span=\"16381\"/>"},
                        {}},
        // Widths on the grid of 12 pixels a digit (144 dpi) but not of 7 are that machine's
        // pixels, half a point each: 3.33203125 characters are 40 pixels there, 20 points.
        InheritanceCase{"WidthsSavedAt144DpiAreItsPixels",
                        R"(<cols><col min="2" max="2" width="3.33203125" customWidth="1"/>)"
                        R"(<col min="3" max="3" width="20.58203125" customWidth="1"/></cols>)",
                        OneCell,
                        "",
                        {"<Column ss:Index=\"2\" ss:AutoFitWidth=\"0\" ss:Width=\"20\"/>"
                         "<Column ss:AutoFitWidth=\"0\" ss:Width=\"123.5\"/>"},
                        {}},
        InheritanceCase{"HiddenColumnAtTheDefaultWidth",
                        R"(<cols><col min="2" max="2" width="8.7109375" hidden="1"/></cols>)",
                        OneCell,
                        "",
                        {"<Column ss:Index=\"2\" ss:Hidden=\"1\" ss:AutoFitWidth=\"0\"/>"},
                        {}},
        InheritanceCase{"FormattedRowCarriesItsStyleAndItsCellsOnlyOthers",
                        "",
                        R"(<row r="1" s="1" customFormat="1"><c r="A1" s="1"><v>1</v></c>)"
                        R"(<c r="B1"><v>2</v></c><c r="C1" s="3"><v>3</v></c></row>)",
                        "",
                        {"<Row ss:StyleID=\"s16\"><Cell><Data ss:Type=\"Number\">1</Data></Cell>"
                         "<Cell ss:StyleID=\"Default\"><Data ss:Type=\"Number\">2</Data></Cell>"
                         "<Cell ss:StyleID=\"s18\">"},
                        {}},
        InheritanceCase{"CellsOfAStyledColumnLeaveItsStyleOut",
                        R"(<cols><col min="1" max="1" width="20" style="1"/></cols>)",
                        R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="1"><v>2</v></c>)"
                        R"(</row><row r="2"><c r="A2"><v>3</v></c></row>)",
                        "",
                        {"<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell>"
                         "<Cell ss:StyleID=\"s16\"><Data ss:Type=\"Number\">2</Data></Cell>",
                         "<Row><Cell ss:StyleID=\"Default\"><Data ss:Type=\"Number\">3</Data>"},
                        {}},
        InheritanceCase{
            "FirstFormatOtherThanNormalIsTheTablesAndColumnsStyle",
            R"(<cols><col min="2" max="2" width="20" customWidth="1"/></cols>)",
            R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1" s="0"><v>2</v></c></row>)",
            R"(<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1">)"
            R"(<alignment wrapText="1"/></xf>)",
            {"<Table x:FullColumns=\"1\" x:FullRows=\"1\" ss:StyleID=\"s15\"",
             "<Column ss:Index=\"2\" ss:StyleID=\"s15\" ss:AutoFitWidth=\"0\" ss:Width=\"",
             "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell><Cell><Data"},
            {}}),
    [](const testing::TestParamInfo<InheritanceCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace vellorin::test
