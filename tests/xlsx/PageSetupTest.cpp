// A worksheet's page setup becomes the PageSetup, FitToPage, Print and PageBreaks elements
// Excel writes for it in a 2003 file, and changes nothing in the generated source.

#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vellorin::test {
namespace {

const std::string Rows = R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                         R"(<row r="7"><c r="D7"><v>2</v></c></row>)";

constexpr const char* OptionsStart =
    "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">";
constexpr const char* OptionsEnd =
    "<ProtectObjects>False</ProtectObjects><ProtectScenarios>False</ProtectScenarios>"
    "</WorksheetOptions>";

// Landscape A4 at 80%, centred, from page 3, a quarter-inch left margin, a header and a footer
// in the odd pages' place, black and white draft quality with gridlines and headings, fitted
// one page wide, with a manual break before row 6 and column C and an automatic one.
const std::string EverythingBefore = R"(<sheetPr><pageSetUpPr fitToPage="1"/></sheetPr>)";
const std::string EverythingAfter =
    R"(<printOptions horizontalCentered="1" verticalCentered="1" headings="1" gridLines="1"/>)"
    R"(<pageMargins left="0.25" right="0.75" top="1" bottom="0.5" header="0.3" footer="0.5"/>)"
    R"(<pageSetup paperSize="9" scale="80" firstPageNumber="3" fitToHeight="0" )"
    R"(orientation="landscape" blackAndWhite="1" draft="1" useFirstPageNumber="1" )"
    R"(horizontalDpi="4294967292" verticalDpi="600" r:id="rId1"/>)"
    R"(<headerFooter><oddHeader>&amp;C&amp;"Arial"Title</oddHeader>)"
    R"(<oddFooter>Page &amp;P_x000D_</oddFooter><evenHeader>even</evenHeader></headerFooter>)"
    R"(<rowBreaks count="2" manualBreakCount="1"><brk id="5" max="16383" man="1"/>)"
    R"(<brk id="9" max="16383"/></rowBreaks>)"
    R"(<colBreaks count="1" manualBreakCount="1"><brk id="2" max="1048575" man="1"/></colBreaks>)";
const std::string EverythingOptions =
    std::string(OptionsStart) +
    "<PageSetup><Layout x:Orientation=\"Landscape\" x:CenterHorizontal=\"1\" "
    "x:CenterVertical=\"1\" x:StartPageNumber=\"3\"/><Header x:Margin=\"0.3\" "
    "x:Data=\"&amp;C&amp;&quot;Arial&quot;Title\"/><Footer x:Data=\"Page &amp;P&#13;\"/>"
    "<PageMargins x:Bottom=\"0.5\" x:Left=\"0.25\"/></PageSetup><FitToPage/><Print>"
    "<FitHeight>0</FitHeight><BlackAndWhite/><DraftQuality/><ValidPrinterInfo/>"
    "<PaperSizeIndex>9</PaperSizeIndex><Scale>80</Scale>"
    "<HorizontalResolution>-4</HorizontalResolution><VerticalResolution>600</VerticalResolution>"
    "<Gridlines/><RowColHeadings/></Print>" +
    OptionsEnd +
    "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><ColBreaks><ColBreak>"
    "<Column>2</Column></ColBreak></ColBreaks><RowBreaks><RowBreak><Row>5</Row></RowBreak>"
    "</RowBreaks></PageBreaks>";

std::string SheetText(const std::string& before, const std::string& after) {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(Rows, before, after));
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "book.xlsx");
    return source.Sheet(0).Sheet;
}

struct PageCase {
    const char* name;
    std::string before, after;
    std::string tail; // the text from the worksheet options to the end of the worksheet
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class PageSetupText : public testing::TestWithParam<PageCase> {};

TEST_P(PageSetupText, IsWrittenAsExcelWritesIt) {
    const PageCase& c = GetParam();
    const std::string text = SheetText(c.before, c.after);
    const std::size_t at = text.find(OptionsStart);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), c.tail + "</Worksheet>");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PageSetupText,
    testing::Values(
        PageCase{"Everything", EverythingBefore, EverythingAfter, EverythingOptions},
        // What a new sheet of Excel 2007 and later holds: its margins, and printer settings
        // whose resolutions are the printer's 600 dpi.
        PageCase{"NewSheetDefaults", "",
                 R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" )"
                 R"(footer="0.3"/><pageSetup orientation="portrait" r:id="rId1"/>)",
                 std::string(OptionsStart) +
                     "<PageSetup><Header x:Margin=\"0.3\"/><Footer x:Margin=\"0.3\"/>"
                     "<PageMargins x:Bottom=\"0.75\" x:Left=\"0.7\" x:Right=\"0.7\" "
                     "x:Top=\"0.75\"/></PageSetup><Print><ValidPrinterInfo/>"
                     "<HorizontalResolution>600</HorizontalResolution>"
                     "<VerticalResolution>600</VerticalResolution></Print>" +
                     OptionsEnd},
        // Excel saves a sheet without printer settings with zeros that say nothing: only
        // the page number is kept.
        PageCase{"NoPrinterSettings", "",
                 R"(<pageSetup paperSize="0" scale="0" orientation="portrait" )"
                 R"(usePrinterDefaults="0" useFirstPageNumber="1" horizontalDpi="0" )"
                 R"(verticalDpi="0" copies="0"/><headerFooter/>)",
                 std::string(OptionsStart) +
                     "<PageSetup><Layout x:StartPageNumber=\"1\"/></PageSetup>" + OptionsEnd},
        // The 2003 defaults, written out, and settings that are off: nothing to write.
        PageCase{"NothingSet", R"(<sheetPr><pageSetUpPr fitToPage="0"/></sheetPr>)",
                 R"(<printOptions gridLines="0"/><pageMargins left="0.75" right="0.75" )"
                 R"(top="1" bottom="1" header="0.5" footer="0.5"/>)"
                 R"(<headerFooter><oddHeader></oddHeader></headerFooter>)"
                 R"(<rowBreaks count="1"><brk id="4" max="16383"/></rowBreaks>)",
                 std::string(OptionsStart) + OptionsEnd}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(PageSetup, LeavesTheGeneratedSourceAsItIs) {
    // The breaks' Row elements follow the table: they must not be read as rows.
    WorkbookParts plain;
    plain.AddSheet("Data", WorksheetXml(Rows));
    WorkbookParts paged;
    paged.AddSheet("Data", WorksheetXml(Rows, EverythingBefore, EverythingAfter));
    EXPECT_EQ(ConvertBytes(paged.Zip()), ConvertBytes(plain.Zip()));
}

} // namespace
} // namespace vellorin::test
