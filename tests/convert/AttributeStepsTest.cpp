// Where a value is read a fixed number of characters after its attribute's name, the
// characters stepped over are whole characters: a non-ASCII character standing where the
// "=" or the quote belongs is passed whole, so values land where they belong and the
// source stays UTF-8.

#include "LossReport.h"
#include "TWorksheet.h"
#include "TagReader.h"
#include "TestSupport.h"
#include "TextOps.h"
#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <string>

namespace vellorin {
namespace {

// é is C3 A9, € is E2 82 AC.
constexpr std::string_view kE = "\xC3\xA9";
constexpr std::string_view kEuro = "\xE2\x82\xAC";

std::string Workbook(std::string_view styles, std::string_view table) {
    return "<Styles>" + std::string(styles) + "</Styles><Worksheet ss:Name=\"A\"><Table>" +
           std::string(table) + "</Table></Worksheet>";
}

constexpr std::string_view kNumberRow = "<Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>";
constexpr std::string_view kStyledCell =
    "<Row><Cell ss:StyleID=\"s1\"><Data ss:Type=\"Number\">1</Data></Cell></Row>";

TEST(AttributeSteps, NonAsciiCharactersInPlaceOfEqualsOrQuoteAreSteppedWhole) {
    const std::string row = "<Row ss:Index" + std::string(kE) + "\"5\">" + std::string(kNumberRow);
    const auto style = [](std::string_view element) {
        return "<Style ss:ID=\"s1\">" + std::string(element) + "</Style>";
    };
    const struct {
        const char* name;
        std::string workbook;
        std::string line;
    } cases[] = {
        {"row index", Workbook("x", row), "xl.SetCellValue(1, 5, 1)"},
        {"column width",
         Workbook("x",
                  "<Column ss:Width=" + std::string(kE) + "30\"/><Row>" + std::string(kNumberRow)),
         "xl.SetColumnWidth(1, 30)"},
        {"number format",
         Workbook(style("<NumberFormat ss:Format" + std::string(kEuro) + "\"0.00\"/>"),
                  kStyledCell),
         "xl.StyleNumberFormat = \"0.00\""},
        {"horizontal alignment",
         Workbook(style("<Alignment ss:Horizontal" + std::string(kEuro) + "\"Center\"/>"),
                  kStyledCell),
         "xl.StyleHorizontal = xlAlignCenter"},
        {"interior colour",
         Workbook(style("<Interior ss:Color=" + std::string(kE) + "#\"/>"), kStyledCell),
         "xl.StyleInteriorColor = \"#\""},
        {"parent",
         Workbook("<Style ss:ID=\"p\"><Font ss:Bold=\"1\"/></Style><Style ss:ID=\"s1\" ss:Parent" +
                      std::string(kE) + "\"p\"><Interior ss:Color=\"#FF0000\"/></Style>",
                  kStyledCell),
         "xl.StyleBold = true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWorksheet sheet;
        test::Convert(sheet, c.workbook);
        const std::string source = sheet.SourceCode();
        EXPECT_NE(source.find(c.line + "\n"), std::string::npos) << source;
        EXPECT_TRUE(IsValidUtf8(source)) << source;
    }
}

TEST(AttributeSteps, StepsOverCharactersNotBytes) {
    const struct {
        std::string text;
        std::size_t from;
        std::size_t count;
        std::size_t expected;
    } cases[] = {
        {"ab", 0, 2, 2},
        {std::string(kE) + "\"x", 0, 2, 3},
        {std::string(kEuro) + "x", 0, 1, 3},
        {"\xF0\x9F\x98\x80y", 0, 1, 4},             // four-byte sequence
        {"\xC3\"x", 0, 2, 2},                       // a lead byte without its continuation
        {"\xA9\xA9x", 0, 1, 1},                     // a stray continuation byte
        {"\xE0\x80\x80x", 0, 1, 1},                 // an overlong form is no character
        {std::string(kEuro).substr(0, 2), 0, 1, 1}, // a sequence cut by the end
        {"a", 0, 5, 1},                             // never past the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SkipCharacters(c.text, c.from, c.count), c.expected) << c.text;
    }
    EXPECT_TRUE(IsValidUtf8(std::string("Gr") + std::string(kE) + "\xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("x\xA9"));
    EXPECT_FALSE(IsValidUtf8("0123456789abcdef\xC3"));
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80")); // a surrogate
}

// The report reads the attributes the converter reads the converter's way: a number
// format the source cuts is reported cut, however its "=" is spelled.
TEST(AttributeSteps, TheReportReadsAValueWhereTheConverterDoes) {
    const std::string format(structStyle::NumFormatCapacity + 10, '0');
    const std::string styles = "<Style ss:ID=\"s1\"><NumberFormat ss:Format" + std::string(kEuro) +
                               "\"" + format + "\"/></Style>";
    const WorkbookScan scan = ScanWorkbook(Workbook(styles, kStyledCell));
    ASSERT_EQ(scan.Sheets.size(), 1u);
    const std::string lines = LossReport::Compute(scan.Sheets[0], scan.RawStyles).Lines();
    EXPECT_NE(lines.find("cut-texts\t1\tA1"), std::string::npos) << lines;
}

} // namespace
} // namespace vellorin
