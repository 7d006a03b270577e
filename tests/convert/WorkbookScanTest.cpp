#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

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

// Worksheets of some megabytes are copied out a slice at a time when progress is told.
TEST(WorkbookScan, ProgressRisesToTheEndAndLeavesTheScanAsItWas) {
    std::string rows;
    for (int row = 0; row < 60000; ++row) {
        rows += " <Row>\r\n  <Cell><Data ss:Type=\"Number\">" + std::to_string(row) +
                "</Data></Cell>\r\n </Row>\r\n";
    }
    const std::string text = "<Styles><Style ss:ID=\"s1\"/></Styles>\r\n"
                             "<Worksheet ss:Name=\"A\"><Table>" +
                             rows + "</Table></Worksheet>\r\n<Worksheet ss:Name=\"B\"><Table>" +
                             rows + "</Table></Worksheet>";
    std::vector<double> told;
    const WorkbookScan toldScan =
        ScanWorkbook(text, [&told](double fraction) { told.push_back(fraction); });
    const WorkbookScan plain = ScanWorkbook(text);
    EXPECT_EQ(toldScan.Sheets, plain.Sheets);
    EXPECT_EQ(toldScan.SheetNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(toldScan.RawStyles, plain.RawStyles);
    EXPECT_EQ(toldScan.RawFileText, plain.RawFileText);
    ASSERT_GE(told.size(), 4u);
    EXPECT_LT(told.front(), 0.5);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), 1.0);
}

TEST(WorkbookScan, UnclosedWorksheetYieldsItsMarkerAndScanningGoesOn) {
    const WorkbookScan scan =
        ScanWorkbook("<Worksheet ss:Name=\"A\"><Worksheet ss:Name=\"B\"><Table/>");
    ASSERT_EQ(scan.Sheets.size(), 2u);
    EXPECT_EQ(scan.Sheets[0], "<Worksheet ");
    EXPECT_EQ(scan.Sheets[1], "<Worksheet ");
    EXPECT_EQ(scan.SheetNames, (std::vector<std::string>{"", ""}));
}

std::vector<std::string> NamesAfterNormalising(std::string_view raw) {
    const std::string text = NormaliseWorkbookText(raw);
    std::vector<std::string> names;
    for (const SheetRange& range : FindWorksheets(text)) {
        names.push_back(WorksheetDisplayName(
            std::string_view(text).substr(range.Begin, range.End - range.Begin)));
    }
    return names;
}

TEST(WorkbookScan, ListingTheRawTextNamesWhatNormalisingWouldFind) {
    const char* cases[] = {
        "<Worksheet ss:Name=\"A\"></Worksheet><worksheet ss:Name=\"b\"></WORKSHEET>",
        // Line breaks inside the markers vanish; blanks before a tag take the open
        // marker's space with them.
        "<\r\nWork\r\nsheet\n ss:Name=\"A\"></\r\nWorksheet\n>",
        "<Worksheet\r\n ss:Name=\"A\">x<\n/Worksheet>",
        "<Worksheet  \r\n <Table/></Worksheet><Worksheet ss:Name=\"B\"></Worksheet>",
        "<Worksheet \r\n\r\n",
        "<Worksheet",
        "<Worksheet ",
        "</Worksheet>",
        // A name with blanks and breaks inside its tag; a tag that never ends.
        "<Worksheet ss:Name=\"  Two\r\n words \" ></Worksheet>",
        "<Worksheet ss:Name=\"open</Worksheet>",
        // Unclosed: the first open is an entry of its own and later opens are found inside.
        "<Worksheet ss:Name=\"A\"><Worksheet ss:Name=\"B\"><Worksheet x>",
        "<Worksheet ss:Name=\"A\"></Worksheet><Worksheet ss:Name=\"B\"><Worksheet y>",
        "<WorksheetOptions/><Worksheet ss:Name=\"A\"><WorksheetOptions></WorksheetOptions>"
        "</Worksheet>",
        "<<Worksheet <<\r\n/Worksheet></Worksheet>",
    };
    for (const char* c : cases) {
        EXPECT_EQ(WorksheetNamesOfRawText(c), NamesAfterNormalising(c)) << c;
    }
    // Random texts from the pieces that matter, long enough for the wide scan.
    const char* pieces[] = {"<",
                            "/",
                            "W",
                            "w",
                            "orksheet",
                            "Worksheet",
                            " ",
                            "\r\n",
                            "\n",
                            ">",
                            "ss:Name=\"",
                            "\"",
                            "x",
                            "<Worksheet ss:Name=\"N\">",
                            "</Worksheet>",
                            "  ",
                            "<\r\n"};
    std::uint64_t seed = 7;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = 1 + round % 60;
        for (int i = 0; i < count; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            text += pieces[(seed >> 33) % std::size(pieces)];
        }
        ASSERT_EQ(WorksheetNamesOfRawText(text), NamesAfterNormalising(text)) << text;
    }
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
