#include "WorkbookScan.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

TEST(WorkbookScan, NormalisationDropsLineBreaksAndBlanksAtTags) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a\r\nb", "ab"},
        {"<a>   x y   </a>", "<a>x y</a>"},
        {"x  <a>", "x<a>"},
        {"<a> \r\n  <b>", "<a><b>"},
        {"a \n <b>", "a<b>"},
        {">\t x", ">\t x"},
        {"a  b", "a  b"},
        {"  ", "  "},
        {"> ", ">"},
        {" <", "<"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormaliseWorkbookText(c.in), c.out) << c.in;
    }
}

TEST(WorkbookScan, CutsWorksheetsInOrderAndFindsStyles) {
    const WorkbookScan scan = ScanWorkbook(
        "<Workbook>\r\n <Styles>\r\n  <Style ss:ID=\"s1\"/>\r\n </Styles>\r\n"
        " <Worksheet ss:Name=\"One\">\r\n  <Table/>\r\n </Worksheet>\r\n between \r\n"
        " <WORKSHEET ss:Name=\"Two\"></WORKSHEET>\r\n <WorksheetOptions x=\"1\"/>\r\n</Workbook>");
    ASSERT_EQ(scan.Sheets.size(), 2u);
    EXPECT_EQ(scan.Sheets[0], "<Worksheet ss:Name=\"One\"><Table/></Worksheet>");
    EXPECT_EQ(scan.Sheets[1], "<WORKSHEET ss:Name=\"Two\"></WORKSHEET>");
    EXPECT_EQ(scan.SheetNames, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(scan.RawStyles, "<Style ss:ID=\"s1\"/>");
    EXPECT_EQ(scan.RawFileText.find('\n'), std::string::npos);
}

TEST(WorkbookScan, UnclosedWorksheetYieldsItsMarkerAndScanningGoesOn) {
    const WorkbookScan scan =
        ScanWorkbook("<Worksheet ss:Name=\"A\"><Worksheet ss:Name=\"B\"><Table/>");
    ASSERT_EQ(scan.Sheets.size(), 2u);
    EXPECT_EQ(scan.Sheets[0], "<Worksheet ");
    EXPECT_EQ(scan.Sheets[1], "<Worksheet ");
    EXPECT_EQ(scan.SheetNames, (std::vector<std::string>{"", ""}));
}

TEST(WorkbookScan, StylesBlockNeedsItsEnd) {
    EXPECT_EQ(ScanWorkbook("<Styles><Style/>").RawStyles, "");
    EXPECT_EQ(ScanWorkbook("<styles>A</STYLES><Styles>B</Styles>").RawStyles, "A");
    EXPECT_EQ(ScanWorkbook("<Styles ><Style/></Styles>").RawStyles, "");
    EXPECT_TRUE(ScanWorkbook("").Sheets.empty());
}

TEST(WorkbookScan, DisplayNames) {
    const struct {
        const char* sheet;
        const char* name;
    } cases[] = {
        {"<Worksheet ss:Name=\"Sheet1\"></Worksheet>", "Sheet1"},
        {"<Worksheet ss:Protected=\"1\" ss:Name=\"Data\">", "Data"},
        {"<Worksheet ss:Name=\"Data\" ss:Protected=\"1\">", "Data ss:Protected=1"},
        {"<Worksheet ss:Name=\"Q&amp;A\">", "Q&amp;A"},
        {"<Worksheet SS:NAME=\"Upper\">", "Upper"},
        {"<Worksheet x=\"1\">", "<Worksheet x=1"},
        {"<Worksheet ss:Name=\"  padded\t\">", "padded"},
        {"<Worksheet ", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WorksheetDisplayName(c.sheet), c.name) << c.sheet;
    }
}

} // namespace
} // namespace vellorin
