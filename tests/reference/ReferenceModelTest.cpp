// The reference model checked on its own against sources and records worked out by hand
// for small workbooks, so that the differential test compares the engine with something
// trustworthy.

#include "ReferenceModel.h"
#include "GeneratedSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin::reference {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The whole source: the fixed preamble, then `body`.
std::string WithPreamble(const std::vector<std::string>& body) {
    return std::string(testsupport::SourcePreamble) + Lines(body);
}

const std::string WorkedExampleSource = WithPreamble({
    "' Column Widths",
    "xl.SetColumnWidth(1, 54)",
    "",
    "' Styles",
    "xl.AddStyle(\"KXS000000\")",
    "xl.StyleHorizontal = xlAlignCenter",
    "xl.StyleBold = true",
    "xl.StyleInteriorColor = \"#FFFF00\"",
    "xl.SetStyleBorders(true,true,false,false)",
    "",
    "' Cells",
    "xl.SetCellValue(1, 1, \"Total\")",
    "xl.SetCellMergeAcross(1, 1, 1)",
    "xl.SetCellStyleID(1, 1, \"KXS000000\")",
    "",
    "xl.SetCellValue(2, 2, 12.5)",
    "",
    "xl.SetCellFormula(2, 3, \"=R[-1]C*2\")",
    "",
    "' Conditional Formatting",
    "xl.AddConditionalFormat(\"R2C2:R3C2\")",
    "xl.AddConFormatCondition(3)",
    "xl.SetConFormatConditionBold",
    "xl.AddConFormatConditionValue(\"10\")",
    "xl.SetConFormatConditionBackColor(\"#FFC7CE\")",
    "xl.SetConFormatConditionBorder(false,false,false,false)",
    "",
    "SaveExcelFile(xl, True)",
});

const char* const WorkedExampleWorkbook = R"(<?xml version="1.0"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Styles>
  <Style ss:ID="Default" ss:Name="Normal">
   <Alignment ss:Vertical="Bottom"/>
  </Style>
  <Style ss:ID="s62">
   <Alignment ss:Horizontal="Center"/>
   <Borders>
    <Border ss:Position="Bottom" ss:LineStyle="Continuous" ss:Weight="1"/>
    <Border ss:Position="Top" ss:LineStyle="Continuous" ss:Weight="1"/>
   </Borders>
   <Font ss:Bold="1"/>
   <Interior ss:Color="#FFFF00" ss:Pattern="Solid"/>
  </Style>
 </Styles>
 <Worksheet ss:Name="Summary">
  <Table ss:ExpandedColumnCount="2" ss:ExpandedRowCount="3" x:FullColumns="1">
   <Column ss:AutoFitWidth="0" ss:Width="54.75"/>
   <Row ss:AutoFitHeight="0">
    <Cell ss:MergeAcross="1" ss:StyleID="s62"><Data ss:Type="String">Total</Data></Cell>
   </Row>
   <Row>
    <Cell><Data ss:Type="Number">0</Data></Cell>
    <Cell><Data ss:Type="Number">12.5</Data></Cell>
   </Row>
   <Row>
    <Cell ss:Index="2" ss:Formula="=R[-1]C*2"><Data ss:Type="Number">25</Data></Cell>
   </Row>
  </Table>
  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">
   <Selected/>
  </WorksheetOptions>
  <ConditionalFormatting xmlns="urn:schemas-microsoft-com:office:excel">
   <Range>R2C2:R3C2</Range>
   <Condition>
    <Qualifier>Greater</Qualifier>
    <Value1>10</Value1>
    <Format Style='color:#9C0006;background:#FFC7CE;font-weight:700'/>
   </Condition>
  </ConditionalFormatting>
 </Worksheet>
</Workbook>
)";

// A workbook around one worksheet body (the text between the worksheet's tags).
ConvertResult ConvertBody(const std::string& body,
                          const std::string& styles = "<Style ss:ID=\"Default\"/>") {
    const ScanResult scan =
        Scan("<Workbook><Styles>" + styles + "</Styles><Worksheet ss:Name=\"S\">" + body +
             "</Worksheet></Workbook>");
    return Convert(scan.Sheets.at(0), scan.RawStyles);
}

TEST(ReferenceSource, EmptyListsGiveTheThirteenLineSkeleton) {
    const std::string expected =
        WithPreamble({"' Column Widths", "' Styles", "' Cells", "SaveExcelFile(xl, True)"});
    EXPECT_EQ(RenderSource(Lists{}), expected);
    // Without a styles text the parse never runs.
    EXPECT_EQ(Convert("<Worksheet ss:Name=\"a\"><Table><Row><Cell><Data ss:Type=\"String\">x"
                      "</Data></Cell></Row></Table></Worksheet>",
                      "")
                  .Source,
              expected);
}

TEST(ReferenceSource, WorkedExampleFromRecords) {
    Lists lists;
    lists.Cols.push_back({1, 54, 0});
    structStyle style;
    style.Name = "s62";
    style.NewName = "KXS000000";
    style.Horiz = "Center";
    style.Bold = "Y";
    style.IntColor = "#FFFF00";
    style.Borders = "Y,Y,N,N";
    lists.Styles.push_back(style);
    lists.Cells.push_back({1, 1, "String", 1, "Total", "", "s62", 0});
    lists.Cells.push_back({2, 1, "Number", 0, "0", "", "", 0});
    lists.Cells.push_back({2, 2, "Number", 0, "12.5", "", "", 0});
    lists.Cells.push_back({3, 2, "Number", 0, "", "=R[-1]C*2", "", 0});
    lists.ConFormats.push_back({"R2C2:R3C2"});
    structCond cond;
    cond.Qualifier = 3;
    cond.Value1 = "10";
    cond.Backcolor = "#FFC7CE";
    cond.Bold = true;
    lists.Conditions.push_back(cond);
    EXPECT_EQ(RenderSource(lists), WorkedExampleSource);
}

TEST(ReferenceSource, WorkedExampleFromWorkbookText) {
    const ScanResult scan = Scan(WorkedExampleWorkbook);
    ASSERT_EQ(scan.Sheets.size(), 1u);
    EXPECT_EQ(scan.SheetNames.at(0), "Summary");
    EXPECT_EQ(Convert(scan.Sheets[0], scan.RawStyles).Source, WorkedExampleSource);
}

TEST(ReferenceSource, CellBlocks) {
    struct Case {
        structCell cell;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        // A cell without value keeps its merges and style.
        {{4, 2, "Number", 2, "0", "", "s9", 1},
         {"xl.SetCellMergeAcross(2, 4, 2)", "xl.SetCellMergeDown(2, 4, 1)",
          "xl.SetCellStyleID(2, 4, \"s9\")", ""}},
        {{1, 1, "Number", 0, "0", "", "", 0}, {}},
        {{1, 1, "String", 0, "", "", "", 0}, {""}},
        {{1, 1, "Boolean", 0, "1", "", "s21", 0}, {"xl.SetCellStyleID(1, 1, \"s21\")", ""}},
        {{1, 1, "string", 0, "a &amp; b", "", "", 0}, {"xl.SetCellValue(1, 1, \"a &amp; b\")", ""}},
        {{1, 1, "Number", 0, "-3.25E-2", "", "", 0}, {"xl.SetCellValue(1, 1, -3.25E-2)", ""}},
    };
    for (const auto& c : cases) {
        Lists lists;
        lists.Cells.push_back(c.cell);
        std::vector<std::string> body = {"' Column Widths", "' Styles", "' Cells"};
        body.insert(body.end(), c.lines.begin(), c.lines.end());
        body.push_back("SaveExcelFile(xl, True)");
        EXPECT_EQ(RenderSource(lists), WithPreamble(body)) << c.cell.Data;
    }
}

TEST(ReferenceSource, ConditionsAreGroupedUnderTheirBlock) {
    Lists lists;
    lists.ConFormats = {{"A"}, {"B"}};
    structCond c1;
    c1.ConFormatIndex = 1;
    c1.Value1 = "x";
    c1.Value2 = "y";
    c1.BorderTop = c1.BorderRight = true;
    structCond c0;
    c0.Value1 = "z";
    structCond lost;
    lost.ConFormatIndex = 5;
    lists.Conditions = {c1, c0, lost};
    const std::string source = RenderSource(lists);
    EXPECT_NE(source.find("' Conditional Formatting\n"
                          "xl.AddConditionalFormat(\"A\")\n"
                          "xl.AddConFormatCondition(0)\n"
                          "xl.AddConFormatConditionValue(\"z\")\n"
                          "xl.SetConFormatConditionBorder(false,false,false,false)\n"
                          "\n"
                          "xl.AddConditionalFormat(\"B\")\n"
                          "xl.AddConFormatCondition(0)\n"
                          "xl.AddConFormatConditionValue(\"x\", \"y\")\n"
                          "xl.SetConFormatConditionBorder(true,false,false,true)\n"
                          "\n"
                          "SaveExcelFile(xl, True)\n"),
              std::string::npos)
        << source;
}

TEST(ReferenceText, NumberAtStart) {
    const std::vector<std::pair<std::string, std::int64_t>> cases = {
        {"54.75", 54},
        {"-3.9", -3},
        {"+7", 7},
        {"", 0},
        {" 5", 0},
        {".5", 0},
        {"12abc", 12},
        {"1e9", 1},
        {"--1", 0},
        {"-", 0},
        {"99999999999999999999", INT64_MAX},
        {"-99999999999999999999", INT64_MIN},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const auto& [text, value] : cases) {
        EXPECT_EQ(NumberAtStart(text), value) << text;
    }
}

TEST(ReferenceText, CapacityCutKeepsWholeSequences) {
    EXPECT_EQ(CutToCapacity("abc", 2), "ab");
    EXPECT_EQ(CutToCapacity("a\xC3\xA9", 2), "a"); // é would be split
    EXPECT_EQ(CutToCapacity("a\xC3\xA9", 3), "a\xC3\xA9");
    EXPECT_EQ(CutToCapacity("\xE2\x82\xAC\xE2\x82\xAC", 5), "\xE2\x82\xAC"); // €€
    EXPECT_EQ(CutToCapacity("a\xC3", 2), "a\xC3"); // a lone lead byte counts as one
    EXPECT_EQ(CutToCapacity("\x80\x80\x80", 2), "\x80\x80");
    EXPECT_EQ(CutToCapacity("\xE0\x80\x80", 2), "\xE0\x80"); // overlong form: three bytes
    EXPECT_EQ(CutToCapacity("\xF0\x9F\x8D\xA3", 3), "");     // an emoji does not fit in 3
}

TEST(ReferenceScan, NormalisationAndCutting) {
    const ScanResult scan = Scan(
        "<Styles>\r\n  <Style ss:ID=\"a\"/>\r\n</Styles>\n"
        "<worksheet ss:Name=\"One\" ss:Protected=\"1\">  <Data>  x  y  </Data>\n</WORKSHEET>between"
        "<WorksheetOptions/><Worksheet x=\"1\"><Worksheet ss:Name=\"Late\"></Worksheet>");
    EXPECT_EQ(scan.RawStyles, "<Style ss:ID=\"a\"/>");
    ASSERT_EQ(scan.Sheets.size(), 2u);
    EXPECT_EQ(scan.Sheets[0],
              "<worksheet ss:Name=\"One\" ss:Protected=\"1\"><Data>x  y</Data></WORKSHEET>");
    EXPECT_EQ(scan.SheetNames[0], "One ss:Protected=1");
    EXPECT_EQ(scan.Sheets[1], "<Worksheet x=\"1\"><Worksheet ss:Name=\"Late\"></Worksheet>");
    EXPECT_EQ(scan.SheetNames[1], "<Worksheet x=1");

    const ScanResult unclosed =
        Scan("<Worksheet ss:Name=\"a\"><Worksheet ss:Name=\"b\"></Worksheet>"
             "<Styles>x");
    ASSERT_EQ(unclosed.Sheets.size(), 1u);
    EXPECT_EQ(unclosed.Sheets[0], "<Worksheet ss:Name=\"a\"><Worksheet ss:Name=\"b\"></Worksheet>");
    const ScanResult open = Scan("a <Worksheet b<Worksheet ss:Name=\"c\">d</Worksheet>");
    ASSERT_EQ(open.Sheets.size(), 1u);
    EXPECT_EQ(open.RawStyles, "");
}

TEST(ReferenceScan, UnclosedWorksheetGivesTheBareMarker) {
    // Normalising takes the blank before "<", so this is no worksheet start at all.
    EXPECT_TRUE(Scan("<Worksheet <x></Worksheet>").Sheets.empty());
    const ScanResult bare = Scan("<Worksheet ss:Name=\"a\"><Worksheet ");
    ASSERT_EQ(bare.Sheets.size(), 2u);
    EXPECT_EQ(bare.Sheets[0], "<Worksheet ");
    EXPECT_EQ(bare.SheetNames[0], "");
}

TEST(ReferenceColumns, WidthSpanIndexAndLimit) {
    struct Case {
        std::string columns;
        std::vector<structColumn> expected;
    };
    const std::vector<Case> cases = {
        {"<Column ss:Width=\"54.75\"/>", {{1, 54, 0}}},
        {"<Column ss:Width=\"10\"/><Column ss:Width=\"30\" ss:Span=\"2\"/>",
         {{1, 10, 0}, {2, 30, 2}, {3, 30, 2}, {4, 30, 2}}},
        {"<column ss:Index=\"5\" ss:Width=\"7\"/><Column ss:Width=\"8\"/>", {{5, 7, 0}, {6, 8, 0}}},
        {"<Column ss:Index=\"16383\" ss:Span=\"5\"/><Column ss:Width=\"1\"/>"
         "<Column ss:Index=\"2\"/>",
         {{16383, 0, 5}, {16384, 0, 5}, {2, 0, 0}}},
        {"<Column ss:Index=\"99999999999999999999\"/><Column/><Column ss:Width=\"x\"/>", {}},
        // Columns before the first are not stored either; the span counts on from there.
        {"<Column ss:Index=\"-1\" ss:Span=\"2\" ss:Width=\"4\"/><Column ss:Index=\"x\"/>"
         "<Column ss:Width=\"5\"/>",
         {{1, 4, 2}, {1, 5, 0}}},
        // Cutting one element out joins a new one across the cut.
        {"<Colu<Column ss:Width=\"5\"/>mn ss:Width=\"7\"/>", {{1, 5, 0}, {2, 7, 0}}},
        // A marker without "/>" stops the scan.
        {"<Column ss:Width=\"5\"><Column ss:Width=\"6\">", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertBody("<Table>" + c.columns + "</Table>").Records.Cols, c.expected)
            << c.columns;
    }
    // Elements that go back over columns add nothing once 16384 records are held.
    const auto full = ConvertBody("<Table><Column ss:Span=\"16383\"/><Column ss:Index=\"7\"/>"
                                  "</Table>")
                          .Records.Cols;
    ASSERT_EQ(full.size(), 16384u);
    EXPECT_EQ(full.back(), (structColumn{16384, 0, 16383}));
}

TEST(ReferenceRows, NumberingAndCellColumns) {
    const auto cells =
        ConvertBody("<Table><Row><Cell><Data ss:Type=\"String\">a</Data></Cell></Row>"
                    "<Row/><Row ss:Height=\"5\"/>"
                    "<Row ss:Index=\"10\" ss:AutoFitHeight=\"0\"><Cell ss:MergeAcross=\"2\">"
                    "<Data ss:Type=\"Number\">1</Data></Cell><Cell ss:StyleID=\"s1\"/>"
                    "<Cell ss:Index=\"7\"><Data>&amp;</Data></Cell><Cell ss:Formula=\"=1\">"
                    "<Data ss:Type=\"Number\">1</Data></Cell></Row><Row><Cell><ss:Data>"
                    "rich</ss:Data></Cell></Row></Table>")
            .Records.Cells;
    const std::vector<structCell> expected = {
        {1, 1, "String", 0, "a", "", "", 0},    {10, 1, "Number", 2, "1", "", "", 0},
        {10, 4, "Number", 0, "0", "", "s1", 0}, {10, 7, "", 0, "&amp;", "", "", 0},
        {10, 8, "Number", 0, "", "=1", "", 0},  {11, 1, "", 0, "rich", "", "", 0},
    };
    EXPECT_EQ(cells, expected);
}

TEST(ReferenceRows, StrayEndMarkerMeetsTheSameCellAgain) {
    const auto cells =
        ConvertBody("<Table><Row>x/><Cell ss:StyleID=\"a\"/></Row></Table>").Records.Cells;
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[1].Col, 2);
}

TEST(ReferenceConditions, BlocksAndConditions) {
    const auto result = ConvertBody(
        "<Table/><ConditionalFormatting xmlns=\"x\"><Condition><Qualifier>greaterorequal"
        "</Qualifier><Value1>1</Value1><Format Style='border:.5pt solid;font-weight:700'/>"
        "</Condition><Range>R1C1</Range><Condition><Qualifier>Between</Qualifier><Value1>10"
        "</Value1><Value2>20</Value2><Format Style='background:#FFFF00'/></Condition>"
        "</ConditionalFormatting><ConditionalFormatting x=\"1\"><Condition><Value1>AND(RC)"
        "</Value1><Format Style='border-top:1.0pt;border-left:.5pt;background:red;'/>"
        "</Condition></ConditionalFormatting>");
    const auto& r = result.Records;
    ASSERT_EQ(r.ConFormats.size(), 2u);
    EXPECT_EQ(r.ConFormats[0].Range, "R1C1");
    EXPECT_EQ(r.ConFormats[1].Range, "");
    ASSERT_EQ(r.Conditions.size(), 3u);
    EXPECT_EQ(r.Conditions[0].Qualifier, 4);
    EXPECT_TRUE(r.Conditions[0].Bold);
    EXPECT_TRUE(r.Conditions[0].BorderTop && r.Conditions[0].BorderRight);
    EXPECT_EQ(r.Conditions[1].Qualifier, 1);
    EXPECT_EQ(r.Conditions[1].Value2, "20");
    EXPECT_EQ(r.Conditions[1].Backcolor, "#FFFF00");
    EXPECT_EQ(r.Conditions[2].ConFormatIndex, 1);
    EXPECT_EQ(r.Conditions[2].Value1, "AND(RC)");
    EXPECT_EQ(r.Conditions[2].Backcolor, "red");
    EXPECT_FALSE(r.Conditions[2].BorderTop);
    EXPECT_TRUE(r.Conditions[2].BorderLeft);
    EXPECT_TRUE(r.Cells.empty());
}

TEST(ReferenceStyles, ResolutionWithParentsBordersAndCycles) {
    const std::string styles =
        "<Style ss:ID=\"p\"><Borders><Border ss:Position=\"Bottom\" ss:Weight=\"1\"/>"
        "<Border ss:Position=\"Top\" ss:Weight=\"2\"/></Borders><Font ss:Bold=\"1\"/></Style>"
        "<Style ss:ID=\"c\" ss:Parent=\"p\"><Font ss:Italic=\"1\"/><NumberFormat "
        "ss:Format=\"0.00\"/></Style>"
        "<Style ss:ID=\"v\"><Alignment ss:Vertical=\"Top\"/></Style>"
        "<Style ss:ID=\"x\" ss:Parent=\"y\"><Interior ss:Color=\"#010203\"/></Style>"
        "<Style ss:ID=\"y\" ss:Parent=\"X\"><Alignment ss:Horizontal=\"CenterAcrossSelection\"/>"
        "</Style>";
    const auto styled = [](const std::string& id) {
        return "<Cell ss:StyleID=\"" + id + "\"><Data ss:Type=\"String\">t</Data></Cell>";
    };
    const auto result =
        ConvertBody("<Table><Row><Cell/>" + styled("c") + styled("C") + styled("v") + styled("x") +
                        styled("none") + "</Row></Table>",
                    styles);
    const auto& s = result.Records.Styles;
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], (structStyle{"c", "", "", "Y", "N,Y,N,N", "", "0.00", "KXS000000"}));
    EXPECT_EQ(s[1], (structStyle{"v", "", "Top", "N", "", "", "", "KXS000001"}));
    EXPECT_EQ(s[2], (structStyle{"x", "CenterAcro", "", "N", "", "#010203", "", "KXS000002"}));
    EXPECT_EQ(s[3], (structStyle{"none", "Left", "", "N", "", "", "", "KXS000003"}));
    EXPECT_NE(result.Source.find("xl.SetCellStyleID(3, 1, \"KXS000000\")"), std::string::npos);
}

} // namespace
} // namespace vellorin::reference
