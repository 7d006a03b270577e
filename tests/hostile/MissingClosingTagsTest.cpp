// A workbook with each closing marker taken out in turn: every loop stops where its marker
// has no counterpart, and what is left converts to the exact source written out per case.

#include "HostileSupport.h"

#include "TextOps.h"

#include <gtest/gtest.h>

namespace vellorin::hostile {
namespace {

const std::string kFirstTable =
    "  <Table ss:ExpandedColumnCount=\"3\" x:FullRows=\"1\">\r\n"
    "   <Column ss:Width=\"54.75\"/>\r\n"
    "   <Column ss:Index=\"3\" ss:Width=\"30\"/>\r\n"
    "   <Row>\r\n"
    "    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">Total</Data></Cell>\r\n"
    "    <Cell><Data ss:Type=\"Number\">12.5</Data></Cell>\r\n"
    "   </Row>\r\n"
    "   <Row ss:Index=\"4\">\r\n"
    "    <Cell ss:Index=\"2\" ss:StyleID=\"s22\" ss:Formula=\"=R[-3]C\"><Data\r\n"
    "      ss:Type=\"Number\">12.5</Data></Cell>\r\n"
    "   </Row>\r\n"
    "  </Table>\r\n";

const std::string kAfterFirstTable =
    "  <ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
    "   <Range>R1C2:R4C2</Range>\r\n"
    "   <Condition>\r\n"
    "    <Qualifier>Greater</Qualifier>\r\n"
    "    <Value1>10</Value1>\r\n"
    "    <Format Style='color:#9C0006;background:#FFC7CE'/>\r\n"
    "   </Condition>\r\n"
    "   <Condition>\r\n"
    "    <Qualifier>Between</Qualifier>\r\n"
    "    <Value1>1</Value1>\r\n"
    "    <Value2>5</Value2>\r\n"
    "    <Format Style='font-weight:700;border:.5pt solid windowtext'/>\r\n"
    "   </Condition>\r\n"
    "  </ConditionalFormatting>\r\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
    "   <Selected/>\r\n"
    "  </WorksheetOptions>\r\n";

const std::string kSecondTable = "  <Table>\r\n"
                                 "   <Column ss:Width=\"20\"/>\r\n"
                                 "   <Row><Cell><Data ss:Type=\"String\">x</Data></Cell></Row>\r\n"
                                 "  </Table>\r\n";

const std::string kWorkbook =
    Workbook(ExcelStyles(),
             {Worksheet("One", {kFirstTable, kAfterFirstTable}), Worksheet("Two", {kSecondTable})});

// Every occurrence of `marker` taken out of the workbook.
std::string Without(std::string_view marker) {
    std::string text = kWorkbook;
    RemoveAll(text, marker);
    return text;
}

// The "/>" of every Column element taken out.
std::string WithoutColumnEnds() {
    std::string text = kWorkbook;
    for (std::size_t at = text.find("<Column "); at != npos; at = text.find("<Column ", at + 1)) {
        text.erase(text.find("/>", at), 2);
    }
    return text;
}

const std::string kColumns = "xl.SetColumnWidth(1, 54)\nxl.SetColumnWidth(3, 30)\n";
const std::string kCells = "xl.SetCellValue(1, 1, \"Total\")\n"
                           "xl.SetCellStyleID(1, 1, \"KXS000000\")\n\n"
                           "xl.SetCellValue(2, 1, 12.5)\n\n"
                           "xl.SetCellFormula(2, 4, \"=R[-3]C\")\n"
                           "xl.SetCellStyleID(2, 4, \"KXS000001\")\n\n";
const std::string kConditions = "xl.AddConFormatCondition(3)\n"
                                "xl.AddConFormatConditionValue(\"10\")\n"
                                "xl.SetConFormatConditionBackColor(\"#FFC7CE\")\n"
                                "xl.SetConFormatConditionBorder(false,false,false,false)\n"
                                "xl.AddConFormatCondition(1)\n"
                                "xl.SetConFormatConditionBold\n"
                                "xl.AddConFormatConditionValue(\"1\", \"5\")\n"
                                "xl.SetConFormatConditionBorder(true,true,true,true)\n";
const std::string kFormats = "xl.AddConditionalFormat(\"R1C2:R4C2\")\n" + kConditions + "\n";

const std::string kFirst = Source(kColumns, ExcelStyleBlocks(), kCells, kFormats);
const std::string kSecond =
    Source("xl.SetColumnWidth(1, 20)\n", "", "xl.SetCellValue(1, 1, \"x\")\n\n");
const std::string kSkeleton = Source("", "", "");

TEST(MissingClosingTags, EachMissingMarkerGivesTheResultOfTheTextLeft) {
    struct Case {
        const char* missing;
        std::string workbook;
        std::vector<std::string> names;
        std::string first, second;
    };
    const std::vector<std::string> names = {"One", "Two"};
    const Case cases[] = {
        {"nothing", kWorkbook, names, kFirst, kSecond},
        // Each worksheet is then only its opening marker, which has no name and no content.
        {"</Worksheet>", Without("</Worksheet>"), {"", ""}, kSkeleton, kSkeleton},
        {"</Table>", Without("</Table>"), names, kFirst, kSecond},
        {"</Row>", Without("</Row>"), names, kFirst, kSecond},
        // A cell start tag that is never closed ends its row's walk.
        {"</Cell>", Without("</Cell>"), names, Source(kColumns, "", "", kFormats),
         Source("xl.SetColumnWidth(1, 20)\n", "", "")},
        // An unclosed Data element holds no value: the cell keeps its attributes only.
        {"</Data>", Without("</Data>"), names,
         Source(kColumns, ExcelStyleBlocks(),
                "xl.SetCellStyleID(1, 1, \"KXS000000\")\n\n"
                "xl.SetCellFormula(2, 4, \"=R[-3]C\")\n"
                "xl.SetCellStyleID(2, 4, \"KXS000001\")\n\n",
                kFormats),
         Source("xl.SetColumnWidth(1, 20)\n", "", "")},
        // No styles text: setting the worksheet starts no parse.
        {"</Styles>", Without("</Styles>"), names, kSkeleton, kSkeleton},
        // Every style's text is then empty.
        {"</Style>", Without("</Style>"), names,
         Source(kColumns, StyleBlock(0, "Left") + StyleBlock(1, "Left"), kCells, kFormats),
         kSecond},
        // The block stays in the text, behind the last row's cells.
        {"</ConditionalFormatting>", Without("</ConditionalFormatting>"), names,
         Source(kColumns, ExcelStyleBlocks(), kCells), kSecond},
        {"</Condition>", Without("</Condition>"), names,
         Source(kColumns, ExcelStyleBlocks(), kCells, "xl.AddConditionalFormat(\"R1C2:R4C2\")\n\n"),
         kSecond},
        {"</Range>", Without("</Range>"), names,
         Source(kColumns, ExcelStyleBlocks(), kCells,
                "xl.AddConditionalFormat(\"\")\n" + kConditions + "\n"),
         kSecond},
        // The first worksheet's Column element runs to the first "/>" after it, inside the
        // conditional format, and takes its ss:Index from the second Column element; the
        // second worksheet's has no "/>" after it, stays, and counts as a row of its own.
        {"/> of a Column", WithoutColumnEnds(), names, Source("xl.SetColumnWidth(3, 54)\n", "", ""),
         Source("", "", "xl.SetCellValue(1, 2, \"x\")\n\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("missing ") + c.missing);
        const Converted first = ConvertWorkbook(c.workbook, 0);
        EXPECT_EQ(first.names, c.names);
        EXPECT_EQ(first.source, c.first);
        EXPECT_EQ(ConvertWorkbook(c.workbook, 1).source, c.second);
    }
}

} // namespace
} // namespace vellorin::hostile
