// .xlsx packages converted end to end: the generated source must be what converting Excel's
// own 2003 save of the same workbook gives.

#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

namespace vellorin::test {
namespace {

// Builds a package whose only worksheet is named "Data" and returns the source converted from its
// zipped bytes. The before and after texts go to WorksheetXml unchanged, and both are empty unless
// a case sets them.
std::string Convert(const std::string& rows, const std::string& before = "",
                    const std::string& after = "") {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(rows, before, after));
    return ConvertBytes(parts.Zip());
}

// One row of the XlsxLines table. Its name also becomes the test's name, through the generator
// lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct LinesCase {
    const char* name;
    std::string rows;
    // Extra worksheet XML given to WorksheetXml. The cases put <cols> in before, and <mergeCells>
    // or <conditionalFormatting> in after.
    std::string before;
    std::string after;
    std::vector<std::string> lines; // in this order, each a whole line of the source
};

class XlsxLines : public testing::TestWithParam<LinesCase> {};

// Checks that each expected line appears as a whole line, and that the lines appear in the listed
// order. Lines that the list does not name may sit between them.
TEST_P(XlsxLines, SourceHoldsTheLinesInOrder) {
    const LinesCase& c = GetParam();
    const std::string source = Convert(c.rows, c.before, c.after);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
        // The search wraps the line in newlines, so "xl.StyleBold = true" does not match inside a
        // longer line. It also means that a line at the very start of the source, or one without a
        // trailing newline, can never match.
        const std::size_t found = source.find("\n" + line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing line: " << line << "\nin:\n" << source;
        // Restarting just past the leading newline lets the next expected line use this line's
        // trailing newline as its own leading one, so adjacent lines match. If the same line is
        // listed twice, it must occur twice in the source.
        at = found + 1;
    }
}

// SetCellValue and SetCellFormula take the column first. D1 becomes SetCellValue(4, 1, ...) and
// E10 becomes (5, 10, ...). In the merge case, B1 and A2 are covered by A1:B2 and get no line,
// while C1 still appears as (3, 1). The generator turns each case's name into the test name, so
// the names must stay unique and be valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cells, XlsxLines,
    testing::Values(
        LinesCase{
            "SharedStringsNumbersAndStyles",
            R"(<row r="1"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1"><v>12.5</v></c><c r="D1"><v>1E-3</v></c></row>)",
            "",
            "",
            {"xl.AddStyle(\"KXS000000\")", "xl.StyleHorizontal = xlAlignCenter",
             "xl.StyleBold = true", "xl.StyleInteriorColor = \"#FFFF00\"",
             "xl.SetCellValue(1, 1, \"Total\")", "xl.SetCellStyleID(1, 1, \"KXS000000\")",
             "xl.SetCellValue(2, 1, 12.5)", "xl.SetCellValue(4, 1, 1E-3)"}},
        LinesCase{"TextIsEscapedAsExcelWritesIt",
                  R"(<row r="2"><c r="B2" t="s"><v>1</v></c></row>)",
                  "",
                  "",
                  {"xl.SetCellValue(2, 2, \"a &amp; b &lt;c&gt; &quot;q&quot;&#10;next\")"}},
        LinesCase{
            "RowsAndColumnsKeepTheirNumbers",
            R"(<row r="3"><c r="C3" t="inlineStr"><is><t>x</t></is></c></row><row r="10"><c r="E10" t="str"><v>y</v></c></row>)",
            "",
            "",
            {"xl.SetCellValue(3, 3, \"x\")", "xl.SetCellValue(5, 10, \"y\")"}},
        LinesCase{
            "DatesInBothStylesBecomeDateTimes",
            R"(<row r="1"><c r="A1" s="2"><v>45000.5</v></c><c r="B1" s="3"><v>61</v></c><c r="C1" s="3"><v>60</v></c></row>)",
            "",
            "",
            {"xl.SetCellValue(1, 1, \"2023-03-15T12:00:00.000\")",
             "xl.SetCellValue(2, 1, \"1900-03-01T00:00:00.000\")",
             "xl.SetCellValue(3, 1, \"1900-02-29T00:00:00.000\")"}},
        LinesCase{
            "FormulasBecomeR1C1AndSharedOnesRepeat",
            R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="A2"><f t="shared" ref="A2:A3" si="0">A1+1</f><v>2</v></c></row><row r="3"><c r="A3"><f t="shared" si="0"/><v>3</v></c><c r="B3" t="str"><f>IF(A3&gt;1,"big","small")</f><v>big</v></c></row>)",
            "",
            "",
            {"xl.SetCellFormula(1, 2, \"=R[-1]C+1\")", "xl.SetCellFormula(1, 3, \"=R[-1]C+1\")",
             "xl.SetCellFormula(2, 3, \"=IF(RC[-1]&gt;1,&quot;big&quot;,&quot;small&quot;)\")"}},
        LinesCase{
            "MergesGoOnTheAnchorAndCoveredCellsVanish",
            R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1"><v>5</v></c><c r="C1"><v>6</v></c></row><row r="2"><c r="A2"><v>7</v></c></row>)",
            "",
            R"(<mergeCells count="1"><mergeCell ref="A1:B2"/></mergeCells>)",
            {"xl.SetCellValue(1, 1, \"Total\")", "xl.SetCellMergeAcross(1, 1, 1)",
             "xl.SetCellMergeDown(1, 1, 1)", "xl.SetCellValue(3, 1, 6)"}},
        LinesCase{
            "ColumnWidthsInPoints",
            R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
            R"(<cols><col min="1" max="1" width="7.7109375" customWidth="1"/><col min="3" max="4" width="30" customWidth="1"/></cols>)",
            "",
            {"xl.SetColumnWidth(1, 40)", "xl.SetColumnWidth(3, 157)", "xl.SetColumnWidth(4, 157)"}},
        LinesCase{
            "CellValueConditionsKeepTheirFormat",
            R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
            "",
            R"(<conditionalFormatting sqref="A1:A9"><cfRule type="cellIs" dxfId="0" priority="1" operator="between"><formula>1</formula><formula>5</formula></cfRule><cfRule type="dataBar" priority="2"><dataBar><cfvo type="min"/><cfvo type="max"/><color rgb="FF638EC6"/></dataBar></cfRule></conditionalFormatting>)",
            {"xl.AddConditionalFormat(\"R1C1:R9C1\")", "xl.AddConFormatCondition(1)",
             "xl.SetConFormatConditionBold", "xl.AddConFormatConditionValue(\"1\", \"5\")",
             "xl.SetConFormatConditionBackColor(\"#FFC7CE\")",
             "xl.SetConFormatConditionBorder(false,false,false,false)"}}),
    [](const testing::TestParamInfo<LinesCase>& info) { return std::string(info.param.name); });

// The chart sheet is written straight into workbook.xml and its relationships after Finish. Its
// target part is never added to the package. SheetNames must leave it out, while still listing the
// hidden sheet and the protected one.
TEST(XlsxWorkbook, ListsWorksheetsInOrderWithHiddenOnesAndWithoutChartSheets) {
    WorkbookParts parts;
    parts.AddSheet("First", WorksheetXml(""));
    // The name is written already escaped. It is expected back in the same escaped form, the way
    // the 2003 <Worksheet> tag would give it.
    parts.AddSheet("Hidden &amp; &lt;Secret&gt;", WorksheetXml(""), "hidden");
    parts.AddSheet("Locked", WorksheetXml("", "", R"(<sheetProtection sheet="1" objects="1"/>)"));
    // Finish must run before the edits below. Otherwise find would return npos, and replace would
    // throw instead of inserting.
    parts.Finish();
    // Replacing zero characters inserts the <sheet> element just before </sheets>.
    parts.Parts["xl/workbook.xml"].replace(parts.Parts["xl/workbook.xml"].find("</sheets>"), 0,
                                           "<sheet name=\"Chart1\" sheetId=\"9\" r:id=\"rC\"/>");
    parts.Parts["xl/_rels/workbook.xml.rels"].replace(
        parts.Parts["xl/_rels/workbook.xml.rels"].find("</Relationships>"), 0,
        "<Relationship Id=\"rC\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" "
        "Target=\"chartsheets/sheet1.xml\"/>");
    WorkbookSource source = WorkbookSource::Open(ZipParts(parts.Parts), "book.xlsx");
    EXPECT_TRUE(source.IsTranslated());
    // A protected sheet's display name carries the ss:Protected attribute after the name.
    EXPECT_EQ(source.SheetNames(), (std::vector<std::string>{"First", "Hidden &amp; &lt;Secret&gt;",
                                                             "Locked ss:Protected=1"}));
}

TEST(XlsxWorkbook, MergedAreasTakeTheRightAndBottomEdgesOfTheirCornerCell) {
    WorkbookParts parts;
    std::string& styles = parts.Parts["xl/styles.xml"];
    // Borders: 1 left and top, 2 right and bottom, 3 left, top, right and bottom.
    styles.replace(styles.find("<borders count=\"1\">"), 19, "<borders count=\"4\">");
    styles.replace(styles.find("</borders>"), 0,
                   "<border><left style=\"thin\"/><right/><top style=\"thin\"/><bottom/></border>"
                   "<border><left/><right style=\"medium\"/><top/><bottom style=\"medium\"/>"
                   "</border><border><left style=\"thin\"/><right style=\"medium\"/><top "
                   "style=\"thin\"/><bottom style=\"medium\"/></border>");
    // The three new xf entries take indices 4, 5 and 6, which the cells below use as s values.
    // Index 4 is a bold font with border 1, index 5 has border 2, and index 6 has border 3.
    styles.replace(styles.find("</cellXfs>"), 0,
                   "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
                   "applyFont=\"1\" applyBorder=\"1\"/><xf numFmtId=\"0\" fontId=\"0\" "
                   "fillId=\"0\" borderId=\"2\" xfId=\"0\" applyBorder=\"1\"/><xf numFmtId=\"0\" "
                   "fontId=\"0\" fillId=\"0\" borderId=\"3\" xfId=\"0\" applyBorder=\"1\"/>");
    // A1:B2 joins the anchor's edges with the corner's; D1:E1 has one format throughout;
    // A4:B4 has a corner the cell data leaves out. Cells without r follow the cell before,
    // from the first column of their row.
    parts.AddSheet(
        "Merged", WorksheetXml(R"(<row r="1"><c r="A1" s="4"/><c r="B1" s="4"/><c r="D1" s="6"/>)"
                               R"(<c r="E1" s="6"/></row><row r="2"><c s="5"/><c s="5"/></row>)"
                               R"(<row r="4"><c r="A4" s="4"/></row>)",
                               "",
                               R"(<mergeCells count="3"><mergeCell ref="A1:B2"/>)"
                               R"(<mergeCell ref="D1:E1"/><mergeCell ref="A4:B4"/></mergeCells>)"));
    // Row 2's cells have no r, so they land in A2 and B2. That makes B2, the corner of A1:B2, use
    // style 5.
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "merged.xlsx");
    const WorkbookSource::SheetTexts texts = source.Sheet(0);
    // m1 combines A1's thin left and top edges (weight 1) with B2's medium right and bottom edges
    // (weight 2). It also keeps A1's bold font. The borders are listed in the order Bottom, Left,
    // Right, Top.
    EXPECT_NE(texts.Styles.find(
                  "<Style ss:ID=\"m1\"><Borders>"
                  "<Border ss:Position=\"Bottom\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\"/>"
                  "<Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>"
                  "<Border ss:Position=\"Right\" ss:LineStyle=\"Continuous\" ss:Weight=\"2\"/>"
                  "<Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>"
                  "</Borders><Font ss:FontName=\"Calibri\" ss:Size=\"11\" ss:Bold=\"1\"/>"
                  "</Style>"),
              std::string::npos)
        << texts.Styles;
    // The corner of D1:E1 has the same format as its anchor. The merge therefore needs no combined
    // style, and no second m style is made.
    EXPECT_EQ(texts.Styles.find("ss:ID=\"m2\""), std::string::npos) << texts.Styles;
    EXPECT_NE(texts.Sheet.find("<Cell ss:MergeAcross=\"1\" ss:MergeDown=\"1\" ss:StyleID=\"m1\"/>"),
              std::string::npos)
        << texts.Sheet;
    // Index 4 is column D, and the anchor keeps s21, the style of its own format.
    EXPECT_NE(texts.Sheet.find("<Cell ss:Index=\"4\" ss:MergeAcross=\"1\" ss:StyleID=\"s21\"/>"),
              std::string::npos)
        << texts.Sheet;
    // Without its corner, A4:B4 loses the anchor's right and bottom edges, which it has none of.
    EXPECT_NE(
        texts.Sheet.find("<Row ss:Index=\"4\"><Cell ss:MergeAcross=\"1\" ss:StyleID=\"s19\"/>"),
        std::string::npos)
        << texts.Sheet;
}

// One conditional-format rule, placed inside a single <conditionalFormatting> over sqref.
struct RuleCase {
    std::string sqref;
    std::string rule;   // the cfRule element's attributes and content
    std::string value1; // what Excel writes, XML-escaped; empty: no condition at all
};

class ConditionRules : public testing::TestWithParam<RuleCase> {};

// Excel names the worksheet in every reference of a condition, and writes the rules that the
// 2003 format has no type for as formulas testing A1, taken relative to the area's first cell.
TEST_P(ConditionRules, BecomeTheFormulasExcelWrites) {
    const RuleCase& c = GetParam();
    WorkbookParts parts;
    parts.AddSheet("Sheet1",
                   WorksheetXml("", "",
                                "<conditionalFormatting sqref=\"" + c.sqref + "\"><cfRule " +
                                    c.rule + "</cfRule></conditionalFormatting>"));
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "rules.xlsx");
    const std::string sheet = source.Sheet(0).Sheet;
    // A ConditionalFormatting block must exist even for cases with an empty value1. Only its first
    // <Value1> is compared.
    const std::size_t block = sheet.find("<ConditionalFormatting");
    ASSERT_NE(block, std::string::npos) << sheet;
    const std::size_t value = sheet.find("<Value1>", block);
    if (c.value1.empty()) {
        EXPECT_EQ(value, std::string::npos) << sheet;
        return;
    }
    ASSERT_NE(value, std::string::npos) << sheet;
    // The 8 is the length of "<Value1>". The compared text runs from just after that tag up to
    // </Value1>.
    EXPECT_EQ(sheet.substr(value + 8, sheet.find("</Value1>", value) - value - 8), c.value1);
}

// The area U1:U10 is column 21, rows 1 to 10, so the average is taken over R1C21:R10C21.
const std::string Avg21 = "AVERAGE( IF(ISERROR(Sheet1!R1C21:R10C21), &quot;&quot;, "
                          "IF(ISBLANK(Sheet1!R1C21:R10C21), &quot;&quot;, Sheet1!R1C21:R10C21)))";

// A1 becomes a reference relative to the area's first cell. Q1 is column 17, so A1 turns into
// RC[-16]. In the same way, U1 gives RC[-20], Y1 gives RC[-24] and AA1 gives RC[-26]. The top10
// and colorScale rules expect no <Value1>.
INSTANTIATE_TEST_SUITE_P(
    Conditions, ConditionRules,
    testing::Values(
        RuleCase{"Q1:Q10",
                 R"(type="containsText" priority="1" operator="containsText" text="3">)"
                 R"(<formula>NOT(ISERROR(SEARCH("3",A1)))</formula>)",
                 "NOT(ISERROR(SEARCH(&quot;3&quot;,Sheet1!RC[-16])))"},
        RuleCase{"R1:R10",
                 R"(type="cellIs" priority="1" operator="between"><formula>2</formula>)"
                 R"(<formula>7</formula>)",
                 "2"},
        RuleCase{"U1:U10", R"(type="aboveAverage" priority="1">)", "Sheet1!RC[-20]&gt;" + Avg21},
        RuleCase{"U1:U10", R"(type="aboveAverage" priority="1" aboveAverage="0">)",
                 "Sheet1!RC[-20]&lt;" + Avg21},
        RuleCase{"U1:U10", R"(type="aboveAverage" priority="1" equalAverage="1">)",
                 "Sheet1!RC[-20]&gt;=" + Avg21},
        RuleCase{"Y1:Y10", R"(type="aboveAverage" priority="1" aboveAverage="0" stdDev="1">)",
                 "(Sheet1!RC[-24]-AVERAGE(Sheet1!R1C25:R10C25))&lt;=STDEVP(Sheet1!R1C25:R10C25)"
                 "*(-1)"},
        RuleCase{"AA1:AA10", R"(type="aboveAverage" priority="1" stdDev="2">)",
                 "(Sheet1!RC[-26]-AVERAGE(Sheet1!R1C27:R10C27))&gt;=STDEVP(Sheet1!R1C27:R10C27)"
                 "*(2)"},
        RuleCase{
            "AB1:AB10", R"(type="duplicateValues" priority="1">)",
            "AND(COUNTIF(Sheet1!R1C28:R10C28, Sheet1!RC[-27])&gt;1,NOT(ISBLANK(Sheet1!RC[-27])))"},
        RuleCase{
            "AC1:AC10", R"(type="uniqueValues" priority="1">)",
            "AND(COUNTIF(Sheet1!R1C29:R10C29, Sheet1!RC[-28])=1,NOT(ISBLANK(Sheet1!RC[-28])))"},
        RuleCase{"AD1:AD10", R"(type="expression" priority="1"><formula>A1&gt;3</formula>)",
                 "Sheet1!RC[-29]&gt;3"},
        RuleCase{"S1:S10", R"(type="top10" priority="1" rank="10">)", ""},
        RuleCase{"B1:B10",
                 R"(type="colorScale" priority="1"><colorScale><cfvo type="min"/>)"
                 R"(<cfvo type="max"/><color rgb="FFFF0000"/><color rgb="FF00FF00"/>)"
                 R"(</colorScale>)",
                 ""}));

// Rows 2 to 4 share a height of 20 and have no cells, so they become one Row with Index 2 and Span
// 2 (two rows beyond the first). Row 6 also has height 20, but it stands apart from them. Row 9
// needs an Index because row 8 is missing.
TEST(XlsxWorkbook, AlikeRowsWithoutCellsBecomeOneRowWithASpan) {
    WorkbookParts parts;
    // The attribute text ends in "/>", so each row built from it is an empty element with no
    // cells.
    const std::string tall = R"( ht="20" customHeight="1"/>)";
    parts.AddSheet(
        "Rows",
        WorksheetXml("<row r=\"2\"" + tall + "<row r=\"3\"" + tall + "<row r=\"4\"" + tall +
                     "<row r=\"5\" ht=\"30\" "
                     "customHeight=\"1\"/><row r=\"6\"" +
                     tall + R"(<row r="7"><c r="A7"><v>1</v></c></row>)" + "<row r=\"9\"" + tall));
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "rows.xlsx");
    const std::string sheet = source.Sheet(0).Sheet;
    EXPECT_NE(sheet.find("<Row ss:Index=\"2\" ss:AutoFitHeight=\"0\" ss:Height=\"20\" "
                         "ss:Span=\"2\"/><Row ss:AutoFitHeight=\"0\" ss:Height=\"30\"/>"
                         "<Row ss:AutoFitHeight=\"0\" ss:Height=\"20\"/><Row><Cell>"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("</Row><Row ss:Index=\"9\" ss:AutoFitHeight=\"0\" ss:Height=\"20\"/>"
                         "</Table>"),
              std::string::npos)
        << sheet;
}

TEST(XlsxWorkbook, RichTextKeepsTheFormOfExcelsRichCells) {
    WorkbookParts parts;
    // In the builder's shared strings, index 2 is a string made of formatted runs. Indices 0 and 1
    // are the "Total" text and the escaped text used in the line cases.
    parts.AddSheet("Rich", WorksheetXml(R"(<row r="1"><c r="A1" t="s"><v>2</v></c></row>)"));
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "rich.xlsx");
    const std::string sheet = source.Sheet(0).Sheet;
    // A rich cell is written with the HTML namespace on its ss:Data, and its runs are written as
    // HTML-like tags.
    EXPECT_NE(sheet.find("<ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\">"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<B><Font>bold</Font></B>"), std::string::npos) << sheet;
}

TEST(XlsxWorkbook, StrictNamespacesReadLikeTransitionalOnes) {
    WorkbookParts parts;
    parts.AddSheet("Strict", WorksheetXml(R"(<row r="1"><c r="A1"><v>42</v></c></row>)"));
    parts.Finish();
    const std::string transitional = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string relationships =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // Each search resumes past the text just written. A replacement that contains the searched
    // text therefore cannot be found again and loop forever.
    const auto replaceAll = [](std::string& text, const std::string& from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    // Every part is rewritten, including the relationship parts. The relationships prefix ends in
    // "/", so relationship types such as ".../relationships/worksheet" are rewritten too.
    for (auto& [name, text] : parts.Parts) {
        replaceAll(text, transitional, "http://purl.oclc.org/ooxml/spreadsheetml/main");
        replaceAll(text, relationships, "http://purl.oclc.org/ooxml/officeDocument/relationships/");
    }
    // The strict package must give the same cell line that the transitional one would.
    EXPECT_NE(ConvertBytes(ZipParts(parts.Parts)).find("xl.SetCellValue(1, 1, 42)"),
              std::string::npos);
}

} // namespace
} // namespace vellorin::test
