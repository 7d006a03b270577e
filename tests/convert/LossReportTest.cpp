// The loss report: what a worksheet holds that its generated source does not rebuild.

#include "LossReport.h"
#include "TestSupport.h"
#include "WorkbookScan.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

// Options the source sets itself (zoom 125, no gridlines, no zeros): nothing to report.
const std::string kQuietOptions =
    "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Zoom>125</Zoom>"
    "<DoNotDisplayGridlines/><DoNotDisplayZeros/></WorksheetOptions>";

// ReportOf prepends this to every case's styles, so each workbook carries the same Default style
// and a case adds only the styles under test.
const std::string kDefaultStyle =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/><Borders/>"
    "<Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>"
    "<Interior/><NumberFormat/><Protection/></Style>";

// Builds a workbook with test::Workbook from the styles, the table contents and the text after the
// table, then scans it. It computes the report for the first worksheet against the raw styles. The
// quiet options are the default tail, so sheet-option losses appear only in cases that pass a tail
// of their own.
LossReport ReportOf(const std::string& styles, const std::string& table,
                    const std::string& after = kQuietOptions) {
    const WorkbookScan scan = ScanWorkbook(test::Workbook(kDefaultStyle + styles, table, after));
    return LossReport::Compute(scan.Sheets.at(0), scan.RawStyles);
}

std::string Style(const std::string& id, const std::string& content) {
    return "<Style ss:ID=\"" + id + "\">" + content + "</Style>";
}

// The attributes are pasted right after "<Cell", so callers pass them with a leading space; empty
// data gives a cell with no value.
std::string Cell(const std::string& attributes, const std::string& data = "") {
    return "<Cell" + attributes + ">" + data + "</Cell>";
}

std::string Text(const std::string& value) {
    return "<Data ss:Type=\"String\">" + value + "</Data>";
}

// The source rebuilds every setting used here, so none is reported: bold Calibri 11, centred text,
// a thin continuous top border, a solid fill, a column width, a formula, and a conditional format
// of background, bold and thin border.
TEST(LossReport, NothingLostGivesAnEmptyReport) {
    const LossReport report = ReportOf(
        Style("s1", "<Alignment ss:Horizontal=\"Center\" ss:Vertical=\"Bottom\"/><Borders><Border "
                    "ss:Position=\"Top\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/></Borders>"
                    "<Font ss:FontName=\"Calibri\" ss:Size=\"11\" ss:Color=\"#000000\" "
                    "ss:Bold=\"1\"/><Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/>"
                    "<Protection/>"),
        "<Column ss:Width=\"50\"/><Row>" + Cell(" ss:StyleID=\"s1\"", Text("Total")) +
            Cell(" ss:Formula=\"=1+1\"", "<Data ss:Type=\"Number\">2</Data>") + "</Row>",
        kQuietOptions + "<ConditionalFormatting xmlns=\"x\"><Range>R1C1</Range><Condition>"
                        "<Qualifier>Greater</Qualifier><Value1>1</Value1><Format "
                        "Style='background:#FFC7CE;font-weight:700;border:.5pt solid'/>"
                        "</Condition></ConditionalFormatting>");
    // On failure the Lines text is printed, showing which kind leaked in.
    EXPECT_TRUE(report.Empty()) << report.Lines();
    EXPECT_EQ(report.Lines(), "");
    EXPECT_EQ(report.Summary(), "");
}

// Each line reads kind, tab, count, tab, the places joined by commas, then a newline. The count is
// of the cells, styles, settings, rows or columns the kind covers, so it need not match the number
// of places.
TEST(LossReport, OneWorksheetPerKind) {
    const std::string html = " xmlns=\"http://www.w3.org/TR/REC-html40\"";
    // A font with only a name and a colour; each style in the fonts case adds the one attribute
    // under test.
    const std::string font = "<Font ss:FontName=\"Calibri\" ss:Color=\"#000000\"";
    // Each case is one worksheet and one expected line, built from the styles to add, the table
    // contents and the tail after the table.
    const struct {
        // Cut lengths count only visible text: in the first case, B1's 2001 'v's inside <B> are
        // cut and reported as 2001 bytes, C1's 2000 are kept, and both cells are rich text.
        const char* line; // what the report says
        // Style losses count styles, not cells. In the fonts case, s1 (italic) covers A1 and A2
        // and s2 (size 14) covers B1, giving a count of 2 with three places; s3's bold with italic
        // and underline off is rebuilt.
        std::string styles;
        // Span and Index shape the places. After column A, a column with Span 2 covers B:D and
        // counts 3. A height on row 2 with Span 1 covers 2:3, and with row 5 the count is 3.
        std::string table;
        // Cases that pass their own tail test the sheet-level kinds; an empty tail drops every
        // option, which gives three sheet-option settings.
        std::string after = kQuietOptions;
    } cases[] = {
        // The length counts the visible text, without the tags of rich text.
        {"cut-values\t1\tB1 (2001 bytes)\nrich-text\t2\tB1, C1\n", "",
         "<Row>" + Cell("", Text("a")) + Cell("", Text("<B>" + std::string(2001, 'v') + "</B>")) +
             Cell("", Text("<B>" + std::string(2000, 'v') + "</B>")) + "</Row>"},
        {"cut-texts\t2\tA1, A2\n",
         Style("s1", "<NumberFormat ss:Format=\"" + std::string(129, '0') + "\"/>"),
         "<Row>" + Cell(" ss:Formula=\"=" + std::string(2000, '1') + "\"") + "</Row><Row>" +
             Cell(" ss:StyleID=\"s1\"", Text("x")) + "</Row>"},
        {"boolean-values\t2\tA1, A2\n", "",
         "<Row>" + Cell("", "<Data ss:Type=\"Boolean\">1</Data>") + "</Row><Row>" +
             Cell("", "<Data ss:Type=\"Boolean\">0</Data>") + "</Row>"},
        {"error-values\t1\tC1\n", "",
         "<Row>" + Cell(" ss:Index=\"3\"", "<Data ss:Type=\"Error\">#N/A</Data>") + "</Row>"},
        {"rich-text\t2\tA1, B1\n", "",
         "<Row>" + Cell("", "<ss:Data ss:Type=\"String\"" + html + "><B>b</B></ss:Data>") +
             Cell("", Text("<I>i</I>")) + Cell("", Text("a &lt; b")) + "</Row>"},
        {"missing-styles\t2\tA1, A2\n", "",
         "<Row>" + Cell(" ss:StyleID=\"nope\"", Text("x")) + "</Row><Row>" +
             Cell(" ss:StyleID=\"NOPE\"", Text("y")) + "</Row>"},
        {"fonts\t2\tA1, B1, A2\n",
         Style("s1", font + " ss:Italic=\"1\"/>") + Style("s2", font + " ss:Size=\"14\"/>") +
             Style("s3", font + " ss:Bold=\"1\" ss:Italic=\"0\" ss:Underline=\"None\"/>"),
         "<Row>" + Cell(" ss:StyleID=\"s1\"", Text("a")) + Cell(" ss:StyleID=\"s2\"", Text("b")) +
             Cell(" ss:StyleID=\"s3\"", Text("c")) + "</Row><Row>" +
             Cell(" ss:StyleID=\"s1\"", Text("d")) + "</Row>"},
        {"alignment\t3\tA1, B1, C1\n",
         Style("s1", "<Alignment ss:WrapText=\"1\"/>") +
             Style("s2", "<Alignment ss:Horizontal=\"Justify\"/>") +
             Style("s3", "<Alignment ss:Vertical=\"Top\"/>") +
             Style("s4",
                   "<Alignment ss:Horizontal=\"Right\" ss:Vertical=\"Center\" ss:Indent=\"0\"/>"),
         "<Row>" + Cell(" ss:StyleID=\"s1\"", Text("a")) + Cell(" ss:StyleID=\"s2\"", Text("b")) +
             Cell(" ss:StyleID=\"s3\"", Text("c")) + Cell(" ss:StyleID=\"s4\"", Text("d")) +
             "</Row>"},
        {"borders\t2\tA1, B1\n",
         Style("s1", "<Borders><Border ss:Position=\"Top\" ss:LineStyle=\"Continuous\" "
                     "ss:Weight=\"2\"/></Borders>") +
             Style("s2", "<Borders><Border ss:Position=\"Left\" ss:LineStyle=\"Dash\" "
                         "ss:Weight=\"1\"/></Borders>"),
         "<Row>" + Cell(" ss:StyleID=\"s1\"", Text("a")) + Cell(" ss:StyleID=\"s2\"", Text("b")) +
             "</Row>"},
        {"interior-patterns\t1\tA1\n",
         Style("s1", "<Interior ss:Color=\"#FF0000\" ss:Pattern=\"Gray50\"/>"),
         "<Row>" + Cell(" ss:StyleID=\"s1\"", Text("a")) + "</Row>"},
        {"protection\t2\tA1, worksheet\n", Style("s1", "<Protection ss:Protected=\"0\"/>"),
         "<Row>" + Cell(" ss:StyleID=\"s1\"", Text("a")) + "</Row>",
         "<WorksheetOptions "
         "xmlns=\"x\"><Zoom>125</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
         "<ProtectObjects>True</ProtectObjects></WorksheetOptions>"},
        {"column-styles\t3\tB:D\n", "",
         "<Column ss:Width=\"5\"/><Column ss:StyleID=\"s1\" ss:Span=\"2\"/>"},
        {"row-styles\t1\t3:3\n", "", "<Row ss:Index=\"3\" ss:StyleID=\"s1\"/>"},
        {"row-heights\t3\t2:3, 5:5\n", "",
         "<Row/><Row ss:Height=\"30\" ss:Span=\"1\"/><Row/><Row ss:AutoFitHeight=\"0\" "
         "ss:Height=\"9\"/>"},
        {"hidden-rows\t1\t1:1\n", "", "<Row ss:Hidden=\"1\"/><Row ss:Hidden=\"0\"/>"},
        {"hidden-columns\t1\tC:C\n", "", "<Column ss:Index=\"3\" ss:Hidden=\"1\"/>"},
        {"comments\t2\tA1, N1\n", "",
         "<Row>" +
             Cell("", Text("a") + "<Comment ss:Author=\"x\"><ss:Data" + html +
                          "><B>n</B></ss:Data></Comment>") +
             Cell(" ss:Index=\"14\"", "<Comment><ss:Data" + html + ">m</ss:Data></Comment>") +
             "</Row>"},
        {"hyperlinks\t1\tB2\n", "",
         "<Row/><Row>" + Cell(" ss:Index=\"2\" ss:HRef=\"https://example.com\"", Text("link")) +
             "</Row>"},
        {"data-validation\t1\tC2:C10\n", "", "",
         kQuietOptions + "<DataValidation xmlns=\"x\"><Range>R2C3:R10C3</Range><Type>List</Type>"
                         "<Value>&quot;a,b&quot;</Value></DataValidation>"},
        {"autofilter\t1\tA1:C5\n", "", "",
         kQuietOptions + "<AutoFilter x:Range=\"R1C1:R5C3\" xmlns=\"x\"></AutoFilter>"},
        {"named-ranges\t2\tTotals, Print_Area\n", "", "",
         "<Names><NamedRange ss:Name=\"Totals\" ss:RefersTo=\"=Sheet1!R1C1\"/><NamedRange "
         "ss:Name=\"Print_Area\" ss:RefersTo=\"=Sheet1!R1C1:R2C2\"/></Names>" +
             kQuietOptions},
        {"array-formulas\t1\tA1\n", "",
         "<Row>" + Cell(" ss:ArrayRange=\"RC:R[1]C\" ss:Formula=\"=SUM(R1C2:R2C2*2)\"") + "</Row>"},
        {"panes\t1\tfrozen\n", "", "",
         "<WorksheetOptions "
         "xmlns=\"x\"><Zoom>125</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
         "<FreezePanes/><FrozenNoSplit/><SplitHorizontal>1</SplitHorizontal></WorksheetOptions>"},
        {"page-setup\t3\tlayout, header, fitwidth\n", "", "",
         "<WorksheetOptions xmlns=\"x\"><PageSetup><Layout x:Orientation=\"Landscape\"/><Header "
         "x:Margin=\"0.3\" x:Data=\"&amp;CTitle\"/><Footer x:Margin=\"0.3\"/></PageSetup><Print>"
         "<FitWidth>1</FitWidth></Print><Zoom>125</Zoom><DoNotDisplayGridlines/>"
         "<DoNotDisplayZeros/></WorksheetOptions>"},
        {"sheet-options\t3\tzoom 100, gridlines shown, zeros shown\n", "", "<Row/>", ""},
        {"sheet-options\t1\tzoom 85\n", "", "",
         "<WorksheetOptions xmlns=\"x\"><Zoom>85</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
         "</WorksheetOptions>"},
        {"tab-colour\t1\tcolour 10\n", "", "",
         "<WorksheetOptions "
         "xmlns=\"x\"><Zoom>125</Zoom><DoNotDisplayGridlines/><DoNotDisplayZeros/>"
         "<TabColorIndex>10</TabColorIndex></WorksheetOptions>"},
        {"conditional-format-details\t3\tB2:B9, A1\n", "", "",
         kQuietOptions +
             "<ConditionalFormatting xmlns=\"x\"><Range>R2C2:R9C2</Range><Condition><Qualifier>"
             "Less</Qualifier><Value1>0</Value1><Format Style='color:#9C0006;background:#FFC7CE'/>"
             "</Condition><Condition><Value1>RC&gt;1</Value1><Format Style='background:red'/>"
             "</Condition></ConditionalFormatting><ConditionalFormatting xmlns=\"x\"><Range>R1C1"
             "</Range><Condition><Qualifier>Equal</Qualifier><Value1>1</Value1><Format "
             "Style='font-weight:700'/></Condition></ConditionalFormatting>"},
    };
    // Each case gets a fresh report, so one case's losses cannot mask another's, and the expected
    // line labels a failure.
    for (const auto& c : cases) {
        EXPECT_EQ(ReportOf(c.styles, c.table, c.after).Lines(), c.line) << c.line;
    }
}

// Style c inherits p's Arial font, which is lost, while its own bold is not. Styles x and y name
// each other as parent, and the walk must neither hang nor add a loss.
TEST(LossReport, StylesTakeOnTheirParentsLossesAndCountOnce) {
    const std::string styles =
        Style("p", "<Font ss:FontName=\"Arial\"/>") +
        "<Style ss:ID=\"c\" ss:Parent=\"p\"><Font ss:Bold=\"1\"/></Style>"
        // A cycle of parents ends.
        "<Style ss:ID=\"x\" ss:Parent=\"y\"/><Style ss:ID=\"y\" ss:Parent=\"x\"/>";
    // The same two styles fill eight rows. The fonts line counts style c once and lists only the
    // first five cells, then an ellipsis.
    std::string rows;
    for (int i = 0; i < 8; ++i) {
        rows += "<Row>" + Cell(" ss:StyleID=\"c\"", Text("v")) +
                Cell(" ss:StyleID=\"x\"", Text("w")) + "</Row>";
    }
    EXPECT_EQ(ReportOf(styles, rows).Lines(), "fonts\t1\tA1, A2, A3, A4, A5, ...\n");
}

// Entries given to Add come after the computed kinds, in the order the expected text shows.
TEST(LossReport, CallerEntriesJoinInTheFixedOrder) {
    // The tail sets zoom 125 and hidden zeros but not hidden gridlines, so shown gridlines is the
    // one sheet option reported.
    LossReport report = ReportOf(
        "", "<Row>" + Cell("", "<Data ss:Type=\"Boolean\">1</Data>") + "</Row>",
        "<WorksheetOptions xmlns=\"x\"><Zoom>125</Zoom><DoNotDisplayZeros/></WorksheetOptions>");
    report.Add({"threaded-comments", 2, {"B2", "C3"}});
    report.Add({"charts", 1, {}});
    // The tab becomes one space and the CR LF two, so a place cannot break the tab-separated line.
    report.Add({"vendor-thing", 1, {"A9\tand\r\na line"}});          // a place keeps its line whole
    // Six places exceed the five shown, so the sixth becomes an ellipsis.
    report.Add({"tables", 7, {"A1", "B1", "C1", "D1", "E1", "F1"}}); // one place too many
    report.Add({"images", 0, {"A1"}});                               // nothing to report
    // Adding a kind twice merges it: charts 1 with no places and charts 2 at D4 become charts 3 at
    // D4.
    report.Add({"charts", 2, {"D4"}});
    EXPECT_EQ(report.Lines(), "boolean-values\t1\tA1\n"
                              "sheet-options\t1\tgridlines shown\n"
                              "charts\t3\tD4\n"
                              "tables\t7\tA1, B1, C1, D1, E1, ...\n"
                              "threaded-comments\t2\tB2, C3\n"
                              "vendor-thing\t1\tA9 and  a line\n");
    // The summary joins kind and count with commas in the same order; sheet-options counts
    // settings, so it reads "1 setting".
    EXPECT_EQ(report.Summary(), "boolean-values (1), sheet-options (1 setting), charts (3), "
                                "tables (7), threaded-comments (2), vendor-thing (1)");
}

// Compute gets raw worksheet text directly here: truncated tags, a negative row index, a cell
// index past any integer, and a style that is its own parent with an unclosed font.
TEST(LossReport, HostileTextsEndWithoutHanging) {
    for (const std::string text :
         {"<", "<Worksheet ", "<Cell><Data ss:Type=\"String\">never closed",
          "<Row ss:Index=\"-9\"><Cell ss:Index=\"99999999999999999999\"><Comment>",
          "<ConditionalFormatting><Condition><Format Style='", "<DataValidation><Range>R1C1",
          "<Cell ss:StyleID=\"a\"><ss:Data><B"}) {
        const LossReport report =
            LossReport::Compute(text, "<Style ss:ID=\"a\" ss:Parent=\"a\"><Font");
        // None of these texts holds the quiet options, so at least the sheet-options line must
        // appear, which also shows each call returned.
        EXPECT_FALSE(report.Lines().empty()) << text; // the options always differ
    }
}

} // namespace
} // namespace vellorin
