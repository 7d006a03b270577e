// A sheet's page setup records become the PageSetup, FitToPage, Print and PageBreaks
// elements Excel writes for them in a 2003 file.

#include "XlsFixture.h"
#include "XlsWorkbook.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vellorin::test {
namespace {

constexpr const char* OptionsStart =
    "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">";
constexpr const char* OptionsEnd =
    "<ProtectObjects>False</ProtectObjects><ProtectScenarios>False</ProtectScenarios>"
    "</WorksheetOptions>";

std::string Flag(std::uint16_t type, std::uint16_t value) {
    return Record(type, U16(value));
}

// SETUP: paper, scale, first page, pages wide and high, flags, resolutions, header and footer
// margins, copies.
std::string Setup(std::uint16_t paper, std::uint16_t scale, std::uint16_t firstPage,
                  std::uint16_t wide, std::uint16_t high, std::uint16_t flags,
                  std::uint16_t resolution, std::uint16_t verticalResolution, double header,
                  double footer, std::uint16_t copies) {
    return Record(0x00A1, U16(paper) + U16(scale) + U16(firstPage) + U16(wide) + U16(high) +
                              U16(flags) + U16(resolution) + U16(verticalResolution) + F64(header) +
                              F64(footer) + U16(copies));
}

// The records in the order Excel writes them, before the cells.
std::string Records(const std::string& pageRecords) {
    return pageRecords + Record(0x0200, U32(0) + U32(1) + U16(0) + U16(1) + U16(0)) +
           Record(0x0203, U16(0) + U16(0) + U16(1) + F64(1));
}

struct PageCase {
    const char* name;
    std::string records;
    std::string tail; // the text from the worksheet options to the end of the worksheet
};

void PrintTo(const PageCase& c, std::ostream* out) {
    *out << c.name;
}

class PageSetupRecords : public testing::TestWithParam<PageCase> {};

TEST_P(PageSetupRecords, AreWrittenAsExcelWritesThem) {
    xls::XlsWorkbook workbook(
        CompoundFileWith(WorkbookStream({{"Data", Records(GetParam().records)}})), "book.xls");
    const std::string text = workbook.Worksheet(0).Sheet.Text;
    const std::size_t at = text.find(OptionsStart);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at), GetParam().tail + "</Worksheet>");
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, PageSetupRecords,
    testing::Values(
        // Landscape A4 at 80%, centred, from page 3, black and white draft quality with
        // gridlines and headings, fitted one page wide, with a break before row 6 and one
        // before column C, both across the whole sheet.
        PageCase{"Everything",
                 Flag(0x002A, 1) + Flag(0x002B, 1) + Flag(0x0081, 0x04C1 | 0x0100) +
                     Record(0x001B, U16(1) + U16(5) + U16(0) + U16(255)) +
                     Record(0x001A, U16(1) + U16(2) + U16(0) + U16(65535)) +
                     Record(0x0014, BiffText("&C&\"Arial\"Title")) +
                     Record(0x0015, BiffText("Page &P")) + Flag(0x0083, 1) + Flag(0x0084, 1) +
                     Record(0x0026, F64(0.25)) + Record(0x0029, F64(0.5)) +
                     Setup(9, 80, 3, 1, 0, 0x0080 | 0x0008 | 0x0010, 0xFFFC, 600, 0.25, 0.5, 1),
                 std::string(OptionsStart) +
                     "<PageSetup><Layout x:Orientation=\"Landscape\" x:CenterHorizontal=\"1\" "
                     "x:CenterVertical=\"1\" x:StartPageNumber=\"3\"/><Header "
                     "x:Margin=\"0.25\" x:Data=\"&amp;C&amp;&quot;Arial&quot;Title\"/>"
                     "<Footer x:Data=\"Page &amp;P\"/><PageMargins x:Bottom=\"0.5\" "
                     "x:Left=\"0.25\"/></PageSetup><FitToPage/><Print><FitHeight>0</FitHeight>"
                     "<BlackAndWhite/><DraftQuality/><ValidPrinterInfo/>"
                     "<PaperSizeIndex>9</PaperSizeIndex><Scale>80</Scale>"
                     "<HorizontalResolution>-4</HorizontalResolution>"
                     "<VerticalResolution>600</VerticalResolution><Gridlines/><RowColHeadings/>"
                     "</Print>" +
                     OptionsEnd +
                     "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><ColBreaks>"
                     "<ColBreak><Column>2</Column></ColBreak></ColBreaks><RowBreaks><RowBreak>"
                     "<Row>5</Row></RowBreak></RowBreaks></PageBreaks>"},
        // Without valid printer settings the paper, scale, orientation, resolutions and
        // copies SETUP holds are left alone; its page number is not one of them.
        PageCase{"NoPrinterSettings",
                 Setup(3, 320, 1, 1, 1, 0x0004 | 0x0002 | 0x0080, 4197, 36912, 0.5, 0.5, 43624),
                 std::string(OptionsStart) +
                     "<PageSetup><Layout x:StartPageNumber=\"1\"/></PageSetup>" + OptionsEnd},
        // Every record at its default: nothing to write.
        PageCase{"NothingSet",
                 Flag(0x002A, 0) + Flag(0x002B, 0) + Flag(0x0081, 0x04C1) + Record(0x0014, "") +
                     Record(0x0015, "") + Flag(0x0083, 0) + Flag(0x0084, 0) +
                     Record(0x0026, F64(0.75)) + Record(0x0027, F64(0.75)) +
                     Record(0x0028, F64(1)) + Record(0x0029, F64(1)) +
                     Setup(1, 100, 1, 1, 1, 0x0004 | 0x0040, 600, 600, 0.5, 0.5, 1),
                 std::string(OptionsStart) + OptionsEnd}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellorin::test
