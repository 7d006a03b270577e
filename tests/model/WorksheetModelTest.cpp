/*
 * Checks that worksheet text in the spreadsheet XML dialect is read into a WorksheetModel: cell
 * positions, types and values, formulas, rich text, comments and links, resolved styles, column
 * and row layout, conditional formats, validation, filters, page setup, view, protection and
 * names. Most tests build a fragment with Sheet and pass it through Read, which hands sheet,
 * styles and workbook text to ReadWorksheetModel. Style tests call ReadWorkbookParts on styles
 * text alone, and ReadWorkbookModel reads a whole normalised workbook whose worksheets share one
 * parts object. Hostile tests feed broken or huge text, require the reader to return, and expect
 * what it skips to be tallied in LeftOut. The corpus test opens real files through WorkbookSource,
 * parses styles once per workbook and reuses them for each sheet.
 */
#include "WorksheetModel.h"

#include "WorkbookScan.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace vellorin::model {
namespace {

namespace fs = std::filesystem;

// Four styles shared by most tests. Default supplies the default font. s1 sets font, interior,
// borders, alignment, number format and protection. s2 takes s1 as parent and adds italic with an
// empty Borders element. s3 takes s2 as parent and changes only the interior colour. The &quot; in
// the number format is entity text the reader must decode.
const std::string kStyles =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/>"
    "<Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>"
    "</Style>"
    "<Style ss:ID=\"s1\"><Font ss:FontName=\"Arial\" ss:Bold=\"1\" ss:Underline=\"Double\""
    " ss:VerticalAlign=\"Superscript\"/><Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Gray50\""
    " ss:PatternColor=\"#FF0000\"/><Borders><Border ss:Position=\"Bottom\""
    " ss:LineStyle=\"Double\" ss:Weight=\"3\" ss:Color=\"#0000FF\"/>"
    "<Border ss:Position=\"Left\" ss:LineStyle=\"Dash\" ss:Weight=\"1\"/></Borders>"
    "<Alignment ss:Horizontal=\"Center\" ss:WrapText=\"1\" ss:Indent=\"2\" ss:Rotate=\"45\""
    " ss:ShrinkToFit=\"1\" ss:ReadingOrder=\"RightToLeft\"/>"
    "<NumberFormat ss:Format=\"0.00&quot;kg&quot;\"/>"
    "<Protection ss:Protected=\"0\" x:HideFormula=\"1\"/></Style>"
    "<Style ss:ID=\"s2\" ss:Parent=\"s1\"><Font ss:Italic=\"1\"/><Borders/></Style>"
    "<Style ss:ID=\"s3\" ss:Parent=\"s2\"><Interior ss:Color=\"#00FF00\"/></Style>";

// Wraps table content in a worksheet whose name carries an entity, so any test can check name
// decoding. The after text lands inside Worksheet but after Table, where conditional formats,
// validation and filters go. The attributes text is pasted straight after the name's closing
// quote, so it must begin with a space.
std::string Sheet(const std::string& table, const std::string& after = "",
                  const std::string& attributes = "") {
    return "<Worksheet ss:Name=\"Data &amp; more\"" + attributes + "><Table>" + table + "</Table>" +
           after + "</Worksheet>";
}

// Reads one worksheet against kStyles unless the caller passes other styles; the workbook text
// stays empty unless a test needs workbook-level names.
WorksheetModel Read(const std::string& sheet, const std::string& styles = kStyles,
                    const std::string& workbook = "") {
    return ReadWorksheetModel(sheet, styles, workbook);
}

// -----------------------------------------------------------------------------------------
// Cells

TEST(ModelCells, TypesValuesAndIndexing) {
    // Columns trace as follows. In row 1 the cell at column 2 merges two more across, so the
    // Boolean lands at 5, and ss:Index then jumps to 9. Row 5 is set by its index and the next row
    // is 6. There a 2×2 merge at column 1 pushes the bare <Cell/> to column 3 and the Number to
    // column 4.
    const WorksheetModel model = Read(Sheet(
        "<Row><Cell><Data ss:Type=\"Number\">1.5</Data></Cell>"
        "<Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">a &lt;b&gt; &#10;&#x1F600;</Data>"
        "</Cell><Cell><Data ss:Type=\"Boolean\">1</Data></Cell>"
        "<Cell ss:Index=\"9\"><Data ss:Type=\"Error\">#N/A</Data></Cell></Row>"
        "<Row ss:Index=\"5\"><Cell ss:StyleID=\"s1\"/><Cell>"
        "<Data ss:Type=\"DateTime\">2003-01-31T00:00:00.000</Data></Cell>"
        "<Cell><Data ss:Type=\"String\" x:Ticked=\"1\">007</Data></Cell></Row>"
        "<Row><Cell ss:MergeDown=\"1\" ss:MergeAcross=\"1\"/><Cell/><Cell>"
        "<Data ss:Type=\"Number\">2</Data></Cell></Row>"));
    // One expected cell, giving its position, type and decoded text, checked in document order.
    struct Expected {
        std::int32_t row, column;
        CellType type;
        std::string value;
    };
    // The bare <Cell/> at row 6 column 3 has no entry, while the styled blank at 5,1 and the
    // merged blank at 6,1 do. The references &#10; and &#x1F600; are expected as a newline and as
    // the UTF-8 bytes of that code point.
    const std::vector<Expected> expected = {
        {1, 1, CellType::Number, "1.5"}, {1, 2, CellType::String, "a <b> \n\xF0\x9F\x98\x80"},
        {1, 5, CellType::Boolean, "1"},  {1, 9, CellType::Error, "#N/A"},
        {5, 1, CellType::Blank, ""},     {5, 2, CellType::DateTime, "2003-01-31T00:00:00.000"},
        {5, 3, CellType::String, "007"}, {6, 1, CellType::Blank, ""},
        {6, 4, CellType::Number, "2"},
    };
    // ASSERT rather than EXPECT, so a count mismatch stops the test before the loop indexes past
    // the end of Cells.
    ASSERT_EQ(model.Cells.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const Cell& cell = model.Cells[i];
        EXPECT_EQ(cell.Row, expected[i].row);
        EXPECT_EQ(cell.Column, expected[i].column);
        EXPECT_EQ(cell.Type(), expected[i].type);
        // The value is fetched through the model, not read from the cell itself.
        EXPECT_EQ(model.ValueOf(cell), expected[i].value);
    }
    EXPECT_EQ(model.Name, "Data & more");
    // Index 4 is the styled blank at row 5 column 1. Looking up "S1" against the id "s1" expects
    // style lookup to ignore letter case.
    EXPECT_EQ(model.Cells[4].Style, model.Workbook->FindStyle("S1"));
    // Index 6 is the "007" string, which carries x:Ticked; index 5, the date, does not.
    EXPECT_TRUE(model.Cells[6].Has(kCellTicked));
    EXPECT_FALSE(model.Cells[5].Has(kCellTicked));
    // Merges keep document order and compare as first row, first column, last row, last column. So
    // MergeAcross 2 at column 2 spans columns 2 to 4, and the 2×2 merge covers rows 6 to 7,
    // columns 1 to 2.
    ASSERT_EQ(model.Merges.size(), 2u);
    EXPECT_EQ(model.Merges[0], (CellRange{1, 2, 1, 4}));
    EXPECT_EQ(model.Merges[1], (CellRange{6, 1, 7, 2}));
    // Nothing here is past an edge, unclosed or of an unknown style, so no LeftOut counter may be
    // set.
    EXPECT_FALSE(model.LeftOut.Any());
}

TEST(ModelCells, FormulasAndArrayRanges) {
    // The array range is relative to its cell at row 2, column 3, so RC is 2,3 and R[1]C[1] is
    // 3,4. The second cell follows at column 4 with a formula but no data; the third, at column 5,
    // has data only.
    const WorksheetModel model = Read(
        Sheet("<Row ss:Index=\"2\"><Cell ss:Index=\"3\" ss:ArrayRange=\"RC:R[1]C[1]\""
              " ss:Formula=\"=SUM(R1C1:R[-1]C)*{1,2}&amp;&quot;x&quot;\"><Data ss:Type=\"Number\">3"
              "</Data></Cell><Cell ss:Formula=\"=RC[-1]\"/><Cell><Data ss:Type=\"Number\">4</Data>"
              "</Cell></Row>"));
    ASSERT_EQ(model.Cells.size(), 3u);
    // FormulaOf takes an index into Cells and returns null for a cell without a formula.
    const Formula* first = model.FormulaOf(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(model.Cells[0].Has(kCellHasFormula));
    // Formula text is stored as a handle that TextOf resolves, with &amp; and &quot; decoded.
    EXPECT_EQ(model.TextOf(first->Text), "=SUM(R1C1:R[-1]C)*{1,2}&\"x\"");
    EXPECT_EQ(model.ValueOf(model.Cells[0]), "3");
    EXPECT_EQ(first->Array, (CellRange{2, 3, 3, 4}));
    EXPECT_EQ(first->ArrayText, "RC:R[1]C[1]");
    const Formula* second = model.FormulaOf(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(model.TextOf(second->Text), "=RC[-1]");
    EXPECT_TRUE(second->Array.Empty());
    // A formula without Data leaves the cell Blank, yet FormulaOf still finds its formula.
    EXPECT_EQ(model.Cells[1].Type(), CellType::Blank);
    EXPECT_EQ(model.FormulaOf(2), nullptr);
}

TEST(ModelCells, RichTextRunsCarryTheirFonts) {
    // The first cell uses s1 and a Data element in the HTML namespace. Its tags B, I, Font, U, S,
    // Sup and Sub each change the font of the text inside them. The second cell has no style.
    const WorksheetModel model =
        Read(Sheet("<Row><Cell ss:StyleID=\"s1\"><ss:Data ss:Type=\"String\""
                   " xmlns=\"http://www.w3.org/TR/REC-html40\">plain <B>bold <I>both</I></B>"
                   "<Font html:Face=\"Courier\" html:Size=\"14\" html:Color=\"#FF0000\">red</Font>"
                   "<U>u</U><S>s</S><Sup>2</Sup><Sub>i</Sub> &amp;</ss:Data></Cell>"
                   "<Cell><Data ss:Type=\"String\">x<B>y</B></Data></Cell></Row>"));
    ASSERT_EQ(model.Cells.size(), 2u);
    // The value is the run text joined with every tag dropped and &amp; decoded.
    EXPECT_EQ(model.ValueOf(model.Cells[0]), "plain bold bothredus2i &");
    const RichText* rich = model.RunsOf(0);
    ASSERT_NE(rich, nullptr);
    // At least eight runs: seven checked by index plus the trailing " &".
    ASSERT_GE(rich->Runs.size(), 8u);
    // The runs start from the cell's font (s1: Arial, bold, superscript).
    const FontProperties& plain = rich->Runs[0].Font;
    // "plain " and "bold " are expected as one run, because s1 is already bold and <B> leaves the
    // font unchanged.
    EXPECT_EQ(rich->Runs[0].Text, "plain bold ");
    EXPECT_EQ(plain.Name, "Arial");
    EXPECT_TRUE(plain.Bold);
    // The <I> nested in <B> gives a run with Italic set.
    EXPECT_EQ(rich->Runs[1].Text, "both");
    EXPECT_TRUE(rich->Runs[1].Font.Italic);
    EXPECT_EQ(rich->Runs[2].Text, "red");
    EXPECT_EQ(rich->Runs[2].Font.Name, "Courier");
    EXPECT_EQ(rich->Runs[2].Font.Size, 14);
    EXPECT_EQ(rich->Runs[2].Font.Colour, "#FF0000");
    // <U> gives Single underline although s1's own underline is Double.
    EXPECT_EQ(rich->Runs[3].Font.UnderlineKind, Underline::Single);
    EXPECT_TRUE(rich->Runs[4].Font.StrikeThrough);
    EXPECT_EQ(rich->Runs[5].Font.Script, FontScript::Superscript);
    EXPECT_EQ(rich->Runs[6].Font.Script, FontScript::Subscript);
    // A cell without a style starts from the default font.
    const RichText* second = model.RunsOf(1);
    ASSERT_NE(second, nullptr);
    // Exactly two runs: "x" in the plain default font and "y" with bold added.
    ASSERT_EQ(second->Runs.size(), 2u);
    EXPECT_EQ(second->Runs[0].Font.Name, "Calibri");
    EXPECT_FALSE(second->Runs[0].Font.Bold);
    EXPECT_TRUE(second->Runs[1].Font.Bold);
    EXPECT_EQ(model.ValueOf(model.Cells[1]), "xy");
}

TEST(ModelCells, CommentsAndHyperlinks) {
    // The first cell has a link with an escaped query and a comment whose rich Data holds a bold
    // run and a plain run in the same face. The second cell holds only a comment with plain Data.
    const WorksheetModel model = Read(Sheet(
        "<Row><Cell ss:HRef=\"http://example.com/?a=1&amp;b=2\" x:HRefScreenTip=\"Tip\">"
        "<Data ss:Type=\"String\">link</Data><Comment ss:Author=\"Ann\" ss:ShowAlways=\"1\">"
        "<ss:Data xmlns=\"http://www.w3.org/TR/REC-html40\"><B><Font html:Face=\"Tahoma\">"
        "Ann:</Font></B><Font html:Face=\"Tahoma\">&#10;note</Font></ss:Data></Comment></Cell>"
        "<Cell><Comment><ss:Data>only</ss:Data></Comment></Cell></Row>"));
    ASSERT_EQ(model.Cells.size(), 2u);
    ASSERT_EQ(model.Hyperlinks.size(), 1u);
    // The &amp; in the address is decoded.
    EXPECT_EQ(model.Hyperlinks[0].Address, "http://example.com/?a=1&b=2");
    EXPECT_EQ(model.Hyperlinks[0].ScreenTip, "Tip");
    EXPECT_TRUE(model.Cells[0].Has(kCellHasHyperlink));
    ASSERT_EQ(model.Comments.size(), 2u);
    const Comment& comment = model.Comments[0];
    EXPECT_EQ(comment.Author, "Ann");
    // ShowAlways="1" maps to Shown.
    EXPECT_TRUE(comment.Shown);
    // The &#10; inside the second Font decodes to the newline between the two runs' texts.
    EXPECT_EQ(comment.Text, "Ann:\nnote");
    ASSERT_EQ(comment.Runs.size(), 2u);
    EXPECT_TRUE(comment.Runs[0].Font.Bold);
    EXPECT_EQ(comment.Runs[1].Font.Name, "Tahoma");
    // A comment without rich tags still gets its text, and Column records the cell it belongs to.
    EXPECT_EQ(model.Comments[1].Text, "only");
    EXPECT_EQ(model.Comments[1].Column, 2);
    // A cell holding only a comment is kept in Cells as Blank with the comment flag, unlike a bare
    // <Cell/>.
    EXPECT_EQ(model.Cells[1].Type(), CellType::Blank);
    EXPECT_TRUE(model.Cells[1].Has(kCellHasComment));
}

// -----------------------------------------------------------------------------------------
// Styles

TEST(ModelStyles, PropertiesAndParentChains) {
    // ReadWorkbookParts takes the styles text alone. The Default style becomes index 0 and also
    // supplies the default font.
    const auto parts = ReadWorkbookParts(kStyles);
    ASSERT_EQ(parts->Styles.size(), 4u);
    EXPECT_EQ(parts->DefaultStyle, 0);
    EXPECT_EQ(parts->DefaultFont.Name, "Calibri");
    EXPECT_EQ(parts->DefaultFont.Size, 11);
    EXPECT_EQ(parts->DefaultFont.Family, "Swiss");
    const StyleProperties& s1 = parts->Styles[1].Properties;
    EXPECT_EQ(s1.Font.Name, "Arial");
    EXPECT_TRUE(s1.Font.Bold);
    EXPECT_EQ(s1.Font.UnderlineKind, Underline::Double);
    EXPECT_EQ(s1.Font.Script, FontScript::Superscript);
    // InteriorFill compares as pattern, colour, pattern colour.
    EXPECT_EQ(s1.Interior, (InteriorFill{"Gray50", "#FFFF00", "#FF0000"}));
    // BorderLine compares as line style, weight and colour. The left border has no Color
    // attribute, so its colour is empty.
    EXPECT_EQ(s1.Border(BorderPosition::Bottom), (BorderLine{"Double", 3, "#0000FF"}));
    EXPECT_EQ(s1.Border(BorderPosition::Left), (BorderLine{"Dash", 1, ""}));
    EXPECT_FALSE(s1.Border(BorderPosition::Top).Present());
    EXPECT_EQ(s1.Alignment.Horizontal, "Center");
    EXPECT_TRUE(s1.Alignment.WrapText);
    EXPECT_EQ(s1.Alignment.Indent, 2);
    EXPECT_EQ(s1.Alignment.Rotate, 45);
    EXPECT_TRUE(s1.Alignment.ShrinkToFit);
    EXPECT_EQ(s1.Alignment.ReadingOrder, "RightToLeft");
    EXPECT_EQ(s1.NumberFormat, "0.00\"kg\"");
    // Protected="0" reads as not locked.
    EXPECT_FALSE(s1.Protection.Locked);
    EXPECT_TRUE(s1.Protection.HideFormula);
    // s3 -> s2 -> s1: attributes laid over the parent's, Borders replaced as a whole.
    const StyleProperties& s3 = parts->Styles[3].Properties;
    EXPECT_EQ(s3.Font.Name, "Arial");
    EXPECT_TRUE(s3.Font.Bold);
    EXPECT_TRUE(s3.Font.Italic);
    // s2's empty <Borders/> replaces s1's borders, so s3 inherits no bottom border.
    EXPECT_FALSE(s3.Border(BorderPosition::Bottom).Present());
    // Interior is merged attribute by attribute: s3's colour wins while s1's pattern survives. The
    // number format comes from s1 through two links.
    EXPECT_EQ(s3.Interior.Colour, "#00FF00");
    EXPECT_EQ(s3.Interior.Pattern, "Gray50");
    EXPECT_EQ(s3.NumberFormat, "0.00\"kg\"");
    // Parent keeps the id text as written, not an index.
    EXPECT_EQ(parts->Styles[3].Parent, "s2");
}

TEST(ModelStyles, LongChainsAndCyclesEndWithoutRecursion) {
    // A hundred thousand styles, each parented on the previous one, so resolving parents by
    // recursion would nest that deep. The last style must still inherit bold from c0.
    constexpr int kChain = 100000;
    std::string styles = "<Style ss:ID=\"c0\"><Font ss:Bold=\"1\"/></Style>";
    for (int i = 1; i < kChain; ++i) {
        styles += "<Style ss:ID=\"c" + std::to_string(i) + "\" ss:Parent=\"c" +
                  std::to_string(i - 1) + "\"/>";
    }
    // A cycle of three, and a style that is its own parent.
    styles += "<Style ss:ID=\"x\" ss:Parent=\"z\"><Font ss:Italic=\"1\"/></Style>"
              "<Style ss:ID=\"y\" ss:Parent=\"x\"><Font ss:Size=\"20\"/></Style>"
              "<Style ss:ID=\"z\" ss:Parent=\"y\"><Interior ss:Color=\"#123456\"/></Style>"
              "<Style ss:ID=\"self\" ss:Parent=\"self\"><Font ss:Bold=\"1\"/></Style>";
    const auto parts = ReadWorkbookParts(styles);
    ASSERT_EQ(parts->Styles.size(), static_cast<std::size_t>(kChain + 4));
    // kChain - 1 is c99999, the far end of the chain.
    EXPECT_TRUE(parts->Styles[kChain - 1].Properties.Font.Bold);
    // FindStyle maps an id to its index in Styles.
    const auto& x = parts->Styles[parts->FindStyle("x")].Properties;
    const auto& z = parts->Styles[parts->FindStyle("z")].Properties;
    // The cycle is cut at one link; every style still carries its own properties.
    EXPECT_TRUE(x.Font.Italic);
    EXPECT_EQ(z.Interior.Colour, "#123456");
    EXPECT_TRUE(parts->Styles[parts->FindStyle("self")].Properties.Font.Bold);
}

TEST(ModelStyles, UnknownStylesAreCountedAndEffectiveStyleFallsBack) {
    // Column 2 uses s2, the first row uses s1, and the last cell names a style that does not
    // exist.
    const WorksheetModel model =
        Read(Sheet("<Column ss:Index=\"2\" ss:StyleID=\"s2\"/>"
                   "<Row ss:StyleID=\"s1\"><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>"
                   "<Row><Cell ss:Index=\"2\"><Data ss:Type=\"Number\">1</Data></Cell>"
                   "<Cell ss:StyleID=\"nope\"><Data ss:Type=\"Number\">1</Data></Cell></Row>"));
    ASSERT_EQ(model.Cells.size(), 3u);
    // Cell 0 has no style of its own and takes the row's s1, which is index 1.
    EXPECT_EQ(model.EffectiveStyle(model.Cells[0]), 1);
    // Cell 1 sits at column 2 in an unstyled row, so it takes the column's s2.
    EXPECT_EQ(model.EffectiveStyle(model.Cells[1]), 2);
    EXPECT_EQ(model.Cells[2].Style, kNoStyle);
    // The unknown id stays kNoStyle on the cell, and the effective style falls to index 0, the
    // Default style.
    EXPECT_EQ(model.EffectiveStyle(model.Cells[2]), 0);
    EXPECT_EQ(model.LeftOut.UnknownStyles, 1u);
    EXPECT_EQ(model.StyleAt(1)->Id, "s1");
    // StyleAt returns null for kNoStyle instead of indexing.
    EXPECT_EQ(model.StyleAt(kNoStyle), nullptr);
}

// -----------------------------------------------------------------------------------------
// Columns and rows

TEST(ModelLayout, ColumnsAndRows) {
    // A column without Index follows the previous one: after column 4 with Span 2 covers 4 to 6,
    // the third column is 7. Row 4 with Span 1 covers rows 4 and 5, the s2 row is 6, and the plain
    // row holding a cell is 7.
    const WorksheetModel model = Read(
        Sheet("<Column ss:Width=\"30\"/><Column ss:Index=\"4\" ss:Span=\"2\" ss:Hidden=\"1\""
              " ss:AutoFitWidth=\"0\"/><Column ss:StyleID=\"s1\" ss:Width=\"12.75\"/>"
              "<Row ss:Height=\"20.25\" ss:AutoFitHeight=\"0\"><Cell/></Row>"
              "<Row ss:Index=\"4\" ss:Hidden=\"1\" ss:Span=\"1\"/>"
              "<Row ss:StyleID=\"s2\"/><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>",
              "", ""));
    ASSERT_EQ(model.Columns.size(), 3u);
    // Columns are kept as First..Last ranges, one entry per Column element.
    EXPECT_EQ(model.Columns[0].First, 1);
    EXPECT_EQ(model.Columns[0].Width, 30);
    EXPECT_EQ(model.Columns[1].First, 4);
    EXPECT_EQ(model.Columns[1].Last, 6);
    EXPECT_TRUE(model.Columns[1].Hidden);
    EXPECT_EQ(model.Columns[2].First, 7);
    EXPECT_EQ(model.Columns[2].Style, 1);
    // Rows are listed one entry per row, so the spanned row appears as both 4 and 5. The
    // attribute-free row 7 shows up only through its cell.
    ASSERT_EQ(model.Rows.size(), 4u);
    EXPECT_EQ(model.Rows[0].Index, 1);
    // Exact comparison of doubles works here because 20.25 is exactly representable.
    EXPECT_EQ(model.Rows[0].Height, 20.25);
    EXPECT_FALSE(model.Rows[0].AutoFitHeight);
    EXPECT_EQ(model.Rows[1].Index, 4);
    EXPECT_TRUE(model.Rows[1].Hidden);
    EXPECT_EQ(model.Rows[2].Index, 5);
    EXPECT_EQ(model.Rows[3].Index, 6);
    EXPECT_EQ(model.Rows[3].Style, 2);
    ASSERT_EQ(model.Cells.size(), 1u);
    EXPECT_EQ(model.Cells[0].Row, 7);
}

TEST(ModelLayout, TableDefaults) {
    // A Table start tag with a newline between attributes. Sheet is not used because it emits a
    // bare <Table>.
    const WorksheetModel model =
        Read("<Worksheet ss:Name=\"T\"><Table ss:ExpandedColumnCount=\"3\""
             " ss:ExpandedRowCount=\"9\" x:FullColumns=\"1\" ss:StyleID=\"s1\""
             " ss:DefaultColumnWidth=\"54\"\n ss:DefaultRowHeight=\"15\"></Table></Worksheet>");
    EXPECT_EQ(model.Table.DefaultColumnWidth, 54);
    EXPECT_EQ(model.Table.DefaultRowHeight, 15);
    EXPECT_EQ(model.Table.Style, 1);
    EXPECT_EQ(model.Table.ExpandedColumnCount, 3);
    EXPECT_EQ(model.Table.ExpandedRowCount, 9);
}

// -----------------------------------------------------------------------------------------
// Conditional formats, validation, filter

TEST(ModelRules, ConditionalFormats) {
    // One block with two ranges and two conditions. Each condition's Format holds CSS-like
    // declarations that the reader maps onto font, interior and border properties.
    const WorksheetModel model =
        Read(Sheet("", "<ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">"
                       "<Range>R1C1:R10C2,R3C5</Range><Condition><Qualifier>Between</Qualifier>"
                       "<Value1>1</Value1><Value2>R1C1&amp;&quot;&quot;</Value2>"
                       "<Format Style='color:#9C0006;font-weight:700;font-style:italic;"
                       "text-underline-style:double;text-line-through:single;background:#FFC7CE;"
                       "border:.5pt solid #9C0006'/></Condition><Condition>"
                       "<Value1>RC&gt;AVERAGE(C)</Value1><Format Style='background:yellow;"
                       "mso-pattern:black thin-horz-stripe;border-top:1.0pt dashed windowtext'/>"
                       "</Condition></ConditionalFormatting>"));
    ASSERT_EQ(model.ConditionalFormats.size(), 1u);
    const ConditionalFormat& format = model.ConditionalFormats[0];
    EXPECT_EQ(format.RangeText, "R1C1:R10C2,R3C5");
    ASSERT_EQ(format.Ranges.size(), 2u);
    EXPECT_EQ(format.Ranges[0], (CellRange{1, 1, 10, 2}));
    // A single cell reference becomes a one-cell range.
    EXPECT_EQ(format.Ranges[1], (CellRange{3, 5, 3, 5}));
    ASSERT_EQ(format.Conditions.size(), 2u);
    const Condition& first = format.Conditions[0];
    EXPECT_EQ(first.Qualifier, "Between");
    EXPECT_EQ(first.Value1, "1");
    EXPECT_EQ(first.Value2, "R1C1&\"\"");
    EXPECT_EQ(first.Format.Font.Colour, "#9C0006");
    EXPECT_TRUE(first.Format.Font.Bold);
    EXPECT_TRUE(first.Format.Font.Italic);
    EXPECT_TRUE(first.Format.Font.StrikeThrough);
    EXPECT_EQ(first.Format.Font.UnderlineKind, Underline::Double);
    EXPECT_EQ(first.Format.Interior.Colour, "#FFC7CE");
    // background alone sets the colour and a Solid pattern.
    EXPECT_EQ(first.Format.Interior.Pattern, "Solid");
    for (const BorderPosition side : {BorderPosition::Left, BorderPosition::Top,
                                      BorderPosition::Right, BorderPosition::Bottom}) {
        // The border shorthand sets all four sides, and .5pt solid is expected as Continuous with
        // weight 1.
        EXPECT_EQ(first.Format.Border(side), (BorderLine{"Continuous", 1, "#9C0006"}));
    }
    const Condition& second = format.Conditions[1];
    // A missing Qualifier reads as empty.
    EXPECT_EQ(second.Qualifier, "");
    EXPECT_EQ(second.Value1, "RC>AVERAGE(C)");
    // The named colour yellow is expected as #FFFF00. mso-pattern splits into a pattern colour
    // (black as #000000) and a pattern name.
    EXPECT_EQ(second.Format.Interior.Colour, "#FFFF00");
    EXPECT_EQ(second.Format.Interior.Pattern, "ThinHorzStripe");
    EXPECT_EQ(second.Format.Interior.PatternColour, "#000000");
    // border-top sets only the top side. 1.0pt dashed is expected as Dash with weight 2, and
    // windowtext leaves the colour empty.
    EXPECT_EQ(second.Format.Border(BorderPosition::Top), (BorderLine{"Dash", 2, ""}));
    EXPECT_FALSE(second.Format.Border(BorderPosition::Left).Present());
}

TEST(ModelRules, ValidationAndFilter) {
    // In the first validation, some elements are bare flags that set a field just by being
    // present. The second validation has no namespace attribute and is still read. The filter
    // takes its range from x:Range.
    const WorksheetModel model = Read(Sheet(
        "", "<DataValidation xmlns=\"urn:schemas-microsoft-com:office:excel\">"
            "<Range>R4C3,C7</Range><Type>List</Type><UseBlank/><CellRangeList/><ComboHide/>"
            "<Value>&quot;a,b&quot;</Value><InputTitle>T</InputTitle>"
            "<InputMessage>in &lt; 8</InputMessage><ErrorStyle>Warn</ErrorStyle>"
            "<ErrorTitle>E</ErrorTitle><ErrorMessage>bad</ErrorMessage></DataValidation>"
            "<DataValidation><Range>R1C2</Range><Type>Whole</Type><Qualifier>NotBetween"
            "</Qualifier><Min>1</Min><Max>R1C1+2</Max><InputHide/></DataValidation>"
            "<AutoFilter x:Range=\"R1C1:R20C4\" xmlns=\"urn:schemas-microsoft-com:office:excel\">"
            "<AutoFilterColumn x:Index=\"2\" x:Type=\"Custom\"/></AutoFilter>"));
    ASSERT_EQ(model.DataValidations.size(), 2u);
    const DataValidation& list = model.DataValidations[0];
    ASSERT_EQ(list.Ranges.size(), 2u);
    // The column-only reference C7 spans every row of that column.
    EXPECT_EQ(list.Ranges[1], (CellRange{1, 7, kMaxRows, 7}));
    EXPECT_EQ(list.Type, "List");
    // UseBlank maps to IgnoreBlank and ComboHide to HideDropDown. HideInput stays false because
    // only the second validation has InputHide.
    EXPECT_TRUE(list.IgnoreBlank);
    EXPECT_TRUE(list.CellRangeList);
    EXPECT_TRUE(list.HideDropDown);
    EXPECT_FALSE(list.HideInput);
    // The &quot; entities are decoded, but the quotes stay part of the value.
    EXPECT_EQ(list.Value, "\"a,b\"");
    EXPECT_EQ(list.InputTitle, "T");
    EXPECT_EQ(list.InputMessage, "in < 8");
    EXPECT_EQ(list.ErrorStyle, "Warn");
    EXPECT_EQ(list.ErrorTitle, "E");
    EXPECT_EQ(list.ErrorMessage, "bad");
    const DataValidation& whole = model.DataValidations[1];
    EXPECT_EQ(whole.Qualifier, "NotBetween");
    EXPECT_EQ(whole.Min, "1");
    EXPECT_EQ(whole.Max, "R1C1+2");
    EXPECT_TRUE(whole.HideInput);
    EXPECT_EQ(model.AutoFilter, (CellRange{1, 1, 20, 4}));
    EXPECT_EQ(model.AutoFilterText, "R1C1:R20C4");
}

TEST(ModelRules, RangeLists) {
    // Each text is read as a comma-separated list of R1C1 references.
    struct Case {
        std::string text;
        std::vector<CellRange> ranges;
    };
    // Reversed corners are put in order. A column-only or row-only reference spans the whole sheet
    // the other way. A sheet prefix is dropped, even a quoted one containing '!'. A row or column
    // one past the sheet's limits, A1 notation and empty text each give an empty list.
    const std::vector<Case> cases = {
        {"R1C1", {{1, 1, 1, 1}}},
        {"R2C3:R1C1", {{1, 1, 2, 3}}},
        {"C2:C3", {{1, 2, kMaxRows, 3}}},
        {"R5", {{5, 1, 5, kMaxColumns}}},
        {"Sheet1!R1C1:R2C2", {{1, 1, 2, 2}}},
        {"'a!b'!R3C3", {{3, 3, 3, 3}}},
        {"R1C1, R2C2", {{1, 1, 1, 1}, {2, 2, 2, 2}}},
        {"R1048577C1", {}},
        {"R1C16385", {}},
        {"A1", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadRangeList(c.text), c.ranges);
    }
}

// -----------------------------------------------------------------------------------------
// Options, page setup, names, protection

TEST(ModelOptions, ViewPageSetupNamesAndProtection) {
    // Worksheet options covering page layout, print settings, view and panes, and protection,
    // followed by page breaks. The namespace sits on the elements rather than in a prefix.
    const std::string options =
        "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><PageSetup>"
        "<Layout x:Orientation=\"Landscape\" x:CenterHorizontal=\"1\" x:CenterVertical=\"1\""
        " x:StartPageNumber=\"3\"/><Header x:Margin=\"0.3\" x:Data=\"&amp;L&amp;A\"/>"
        "<Footer x:Margin=\"0.25\" x:Data=\"Page &amp;P\"/><PageMargins x:Bottom=\"0.75\""
        " x:Left=\"0.7\" x:Right=\"0.65\" x:Top=\"0.8\"/></PageSetup><FitToPage/>"
        "<Print><FitWidth>2</FitWidth><FitHeight>0</FitHeight><LeftToRight/>"
        "<ValidPrinterInfo/><PaperSizeIndex>9</PaperSizeIndex><Scale>75</Scale>"
        "<Gridlines/><RowColHeadings/><BlackAndWhite/><CommentsLayout>SheetEnd"
        "</CommentsLayout></Print><Zoom>85</Zoom><Selected/><Visible>SheetHidden</Visible>"
        "<DoNotDisplayGridlines/><DoNotDisplayHeadings/><DoNotDisplayZeros/>"
        "<DisplayRightToLeft/><TabColorIndex>10</TabColorIndex><FreezePanes/><FrozenNoSplit/>"
        "<SplitHorizontal>2</SplitHorizontal><TopRowBottomPane>2</TopRowBottomPane>"
        "<SplitVertical>1</SplitVertical><LeftColumnRightPane>1</LeftColumnRightPane>"
        "<ActivePane>0</ActivePane><Panes><Pane><Number>3</Number></Pane><Pane><Number>0"
        "</Number><ActiveRow>4</ActiveRow><ActiveCol>2</ActiveCol><RangeSelection>R5C3:R6C4"
        "</RangeSelection></Pane></Panes><ProtectObjects>True</ProtectObjects>"
        "<ProtectScenarios>False</ProtectScenarios><EnableSelection>UnlockedCells"
        "</EnableSelection><AllowFormatCells/><AllowSort/></WorksheetOptions>"
        "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><ColBreaks><ColBreak>"
        "<Column>3</Column></ColBreak></ColBreaks><RowBreaks><RowBreak><Row>10</Row>"
        "</RowBreak><RowBreak><Row>20</Row></RowBreak></RowBreaks></PageBreaks>";
    // A protected worksheet with its own names: Print_Titles, which feeds the page print titles,
    // and a hidden local name.
    const std::string sheet =
        "<Worksheet ss:Name=\"Sheet 1\" ss:Protected=\"1\"><Names><NamedRange "
        "ss:Name=\"Print_Titles\""
        " ss:RefersTo=\"='Sheet 1'!R1\"/><NamedRange ss:Name=\"local\" ss:RefersTo=\"=R1C1\""
        " ss:Hidden=\"1\"/></Names><Table><Row><Cell/></Row></Table>" +
        options + "</Worksheet>";
    // Workbook text with names before any worksheet, two of them Print_Area for different sheets.
    // It also has a worksheet whose own names must not count as workbook names.
    const std::string workbook =
        "<Workbook><Names><NamedRange ss:Name=\"Print_Area\" ss:RefersTo=\"='Sheet 1'!R1C1:R9C9\"/>"
        "<NamedRange ss:Name=\"Print_Area\" ss:RefersTo=\"=Other!R1C1\"/><NamedRange"
        " ss:Name=\"Total\" ss:RefersTo=\"=Other!R1C1*2\"/></Names><Worksheet ss:Name=\"x\">"
        "<Names><NamedRange ss:Name=\"Inner\" ss:RefersTo=\"=x!R1C1\"/></Names></Worksheet>"
        "</Workbook>";
    const WorksheetModel model = Read(sheet, kStyles, workbook);
    const PageSetup& page = model.Page;
    EXPECT_EQ(page.Orientation, "Landscape");
    EXPECT_TRUE(page.CenterHorizontal);
    EXPECT_TRUE(page.CenterVertical);
    EXPECT_EQ(page.StartPageNumber, 3);
    EXPECT_EQ(page.HeaderMargin, 0.3);
    EXPECT_EQ(page.FooterMargin, 0.25);
    // The &amp; in Header and Footer data decodes to the & codes kept as text.
    EXPECT_EQ(page.Header, "&L&A");
    EXPECT_EQ(page.Footer, "Page &P");
    EXPECT_EQ(page.MarginLeft, 0.7);
    EXPECT_EQ(page.MarginRight, 0.65);
    EXPECT_EQ(page.MarginTop, 0.8);
    EXPECT_EQ(page.MarginBottom, 0.75);
    EXPECT_TRUE(page.FitToPage);
    EXPECT_EQ(page.FitWidth, 2);
    EXPECT_EQ(page.FitHeight, 0);
    EXPECT_EQ(page.PaperSize, 9);
    EXPECT_EQ(page.Scale, 75);
    EXPECT_TRUE(page.LeftToRight);
    EXPECT_TRUE(page.PrintGridlines);
    EXPECT_TRUE(page.PrintHeadings);
    EXPECT_TRUE(page.BlackAndWhite);
    EXPECT_FALSE(page.DraftQuality);
    EXPECT_EQ(page.CommentsLayout, "SheetEnd");
    // Of the two workbook Print_Area names, the one referring to 'Sheet 1' is chosen and the one
    // for Other is ignored.
    EXPECT_EQ(page.PrintArea, "='Sheet 1'!R1C1:R9C9");
    // Print_Titles comes from the worksheet's own names.
    EXPECT_EQ(page.PrintTitles, "='Sheet 1'!R1");
    EXPECT_EQ(page.ColumnBreaks, std::vector<std::int32_t>{3});
    EXPECT_EQ(page.RowBreaks, (std::vector<std::int32_t>{10, 20}));
    const SheetView& view = model.View;
    EXPECT_EQ(view.Zoom, 85);
    EXPECT_TRUE(view.Selected);
    // SheetHidden sets Hidden but not VeryHidden.
    EXPECT_TRUE(view.Hidden);
    EXPECT_FALSE(view.VeryHidden);
    EXPECT_TRUE(view.HideGridlines);
    EXPECT_TRUE(view.HideHeadings);
    EXPECT_TRUE(view.HideZeros);
    EXPECT_TRUE(view.RightToLeft);
    EXPECT_EQ(view.TabColourIndex, 10);
    EXPECT_TRUE(view.FrozenPanes);
    EXPECT_TRUE(view.FrozenNoSplit);
    EXPECT_EQ(view.SplitHorizontal, 2);
    EXPECT_EQ(view.SplitVertical, 1);
    EXPECT_EQ(view.TopRowBottomPane, 2);
    EXPECT_EQ(view.LeftColumnRightPane, 1);
    EXPECT_EQ(view.ActivePane, 0);
    // The pane's ActiveRow 4 and ActiveCol 2 are zero-based and read as one-based 5 and 3.
    EXPECT_EQ(view.ActiveRow, 5);
    EXPECT_EQ(view.ActiveColumn, 3);
    EXPECT_EQ(view.RangeSelection, "R5C3:R6C4");
    const SheetProtection& protection = model.Protection;
    // Protected comes from the Worksheet start tag; the rest comes from WorksheetOptions, where
    // True and False are written as words.
    EXPECT_TRUE(protection.Protected);
    EXPECT_TRUE(protection.Objects);
    EXPECT_FALSE(protection.Scenarios);
    EXPECT_EQ(protection.EnableSelection, "UnlockedCells");
    // Each Allow element present is listed by its tag name, in document order.
    EXPECT_EQ(protection.Allowed, (std::vector<std::string>{"AllowFormatCells", "AllowSort"}));
    // Both worksheet names are kept in order, with Hidden read.
    ASSERT_EQ(model.Names.size(), 2u);
    EXPECT_EQ(model.Names[1].Name, "local");
    EXPECT_TRUE(model.Names[1].Hidden);
    // The workbook's names are those before the first worksheet.
    ASSERT_EQ(model.Workbook->Names.size(), 3u);
    EXPECT_EQ(model.Workbook->Names[2].Name, "Total");
    EXPECT_EQ(model.Workbook->Names[2].RefersTo, "=Other!R1C1*2");
}

TEST(ModelWorkbook, EveryWorksheetSharesTheWorkbookParts) {
    // A two-sheet workbook wrapped in CRLF line ends and an XML declaration. NormaliseWorkbookText
    // prepares it before ReadWorkbookModel reads styles, names and every worksheet.
    const std::string text = NormaliseWorkbookText(
        "<?xml version=\"1.0\"?>\r\n<Workbook>\r\n <Styles>" + kStyles +
        "</Styles>\r\n <Names><NamedRange ss:Name=\"Rate\" ss:RefersTo=\"=Two!R1C1\"/>"
        "</Names>\r\n <Worksheet ss:Name=\"One\"><Table><Row><Cell ss:StyleID=\"s3\">"
        "<Data ss:Type=\"Number\">1</Data></Cell></Row></Table></Worksheet>\r\n"
        " <Worksheet ss:Name=\"Two\"><Table><Row><Cell ss:Formula=\"=One!RC*Rate\">"
        "<Data ss:Type=\"Number\">1</Data></Cell></Row></Table></Worksheet></Workbook>");
    const WorkbookModel workbook = ReadWorkbookModel(text);
    ASSERT_EQ(workbook.Worksheets.size(), 2u);
    EXPECT_EQ(workbook.Worksheets[0].Name, "One");
    EXPECT_EQ(workbook.Worksheets[1].Name, "Two");
    // Both sheets point at one shared parts object.
    EXPECT_EQ(workbook.Worksheets[0].Workbook, workbook.Workbook);
    EXPECT_EQ(workbook.Workbook->Styles.size(), 4u);
    ASSERT_EQ(workbook.Workbook->Names.size(), 1u);
    EXPECT_EQ(workbook.Workbook->Names[0].Name, "Rate");
    // s3 resolves to index 3 through the shared parts.
    EXPECT_EQ(workbook.Worksheets[0].Cells[0].Style, 3);
    // A formula naming another sheet and a workbook name is kept as text.
    EXPECT_EQ(workbook.Worksheets[1].TextOf(workbook.Worksheets[1].Formulas[0].Text),
              "=One!RC*Rate");
}

// -----------------------------------------------------------------------------------------
// Hostile text

TEST(ModelHostile, EdgesAndUnclosedElements) {
    // Columns and a row at the sheet's edges, merges and spans running past them, and an index too
    // large for any integer type. It also has Cell, Row and Data elements left unclosed.
    const WorksheetModel model = Read(
        Sheet("<Column ss:Index=\"16385\"/><Column ss:Index=\"16384\" ss:Span=\"99\"/>"
              "<Row ss:Index=\"1048576\"><Cell ss:Index=\"16384\" ss:MergeAcross=\"5\""
              " ss:MergeDown=\"3\"><Data ss:Type=\"Number\">1</Data></Cell><Cell><Data"
              " ss:Type=\"Number\">2</Data></Cell></Row>"
              "<Row><Cell><Data ss:Type=\"Number\">3</Data></Cell></Row>"
              "<Row ss:Index=\"99999999999999999999\"><Cell/></Row>"
              "<Row ss:Index=\"2\"><Cell><Data ss:Type=\"Number\">4</Data><Cell>"
              "<Data ss:Type=\"Number\">5</Data></Cell><Row><Cell><Data ss:Type=\"String\">six"));
    ASSERT_EQ(model.Columns.size(), 1u);
    // Index 16385 is past the last column and dropped; 16384 with Span 99 is clipped to
    // kMaxColumns.
    EXPECT_EQ(model.Columns[0].Last, kMaxColumns);
    EXPECT_EQ(model.LeftOut.ColumnsPastEdge, 1u);
    ASSERT_EQ(model.Cells.size(), 3u);
    // Row 1048576, column 16384 is the last cell of the sheet, so it is kept.
    EXPECT_EQ(model.Cells[0].Row, kMaxRows);
    EXPECT_EQ(model.Cells[0].Column, kMaxColumns);
    // Its merge of 5 across and 3 down is clipped to that one cell and counted in RangesPastEdge.
    EXPECT_EQ(model.Merges[0], (CellRange{kMaxRows, kMaxColumns, kMaxRows, kMaxColumns}));
    // In row 2 the first cell is never closed; the next <Cell> ends it, so 4 and 5 become separate
    // cells at columns 1 and 2.
    EXPECT_EQ(model.ValueOf(model.Cells[1]), "4");
    EXPECT_EQ(model.ValueOf(model.Cells[2]), "5");
    EXPECT_EQ(model.Cells[2].Column, 2);
    EXPECT_EQ(model.LeftOut.CellsPastEdge, 3u); // past the last column, in two rows past it
    // The rows past the edge are the one after 1048576 and the one whose index overflows.
    EXPECT_EQ(model.LeftOut.RowsPastEdge, 2u);
    EXPECT_EQ(model.LeftOut.RangesPastEdge, 1u);
    // Elements left open near the end are counted; only a lower bound is required.
    EXPECT_GE(model.LeftOut.UnclosedElements, 3u);
}

TEST(ModelHostile, ShapelessTextsNeverFail) {
    // 200000 nested <a> tags, so a reader that recursed per element would nest that deep.
    std::string deep;
    for (int i = 0; i < 200000; ++i) {
        deep += "<a>";
    }
    // Repeated </Table> and stray </b> end tags, which close elements that are not open or not
    // innermost.
    std::string mismatched = "<Worksheet><Table>";
    for (int i = 0; i < 100000; ++i) {
        mismatched += "<Row><Cell></b></Row></Table>";
    }
    // Unclosed data and comment elements whose only end tags come last: each search for an
    // end tag stops at the next cell, so reading stays linear.
    std::string unclosed = "<Worksheet><Table>";
    for (int i = 0; i < 100000; ++i) {
        unclosed += "<Row><Cell><Data ss:Type=\"String\">x<B>y</Cell><Cell><Comment>z</Cell></Row>";
    }
    unclosed += "</Data></Comment></Table></Worksheet>";
    // Cut-off tags, unclosed quotes, markup hidden in a comment, CDATA and a processing
    // instruction, negative and overflowing numbers, and out-of-range or unknown character
    // references.
    const std::vector<std::string> texts = {
        "",
        "<",
        "</",
        "<Worksheet",
        "<Worksheet ss:Name=\"x><Table><Row><Cell><Data ss:Type=\"Number\">1",
        "<Worksheet><Table><Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>",
        "<Worksheet><Table><Row><Cell><ss:Data><B><B><I>x</Cell></Row></Table></Worksheet>",
        "<Worksheet><!-- <Row> --><Table><![CDATA[<Row>]]><?pi <Row>?></Table></Worksheet>",
        "<Worksheet><Table><Row><Cell ss:Index=\"-5\" ss:MergeAcross=\"-1\"/></Row></Table>",
        "<Worksheet><ConditionalFormatting><Condition><Format Style='x'/></Condition>",
        "<Worksheet><WorksheetOptions><Panes><Pane><ActiveRow>9999999999</ActiveRow>",
        "<Worksheet><Table><Row><Cell ss:ArrayRange=\"R[-9999999]C:R[99999999999]C\""
        " ss:Formula=\"=1\"/></Row></Table></Worksheet>",
        "&#xFFFFFFFF;&#55296;&bogus;&",
        deep,
        mismatched,
        unclosed,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 80));
        // The same text serves as sheet, styles and workbook, so the style and name readers see it
        // too.
        const WorksheetModel model = Read(text, text, text);
        // The real demand is that every read returns; this bound only loosely ties the cell count
        // to the input length.
        EXPECT_LE(model.Cells.size(), text.size());
    }
}

// -----------------------------------------------------------------------------------------
// The shared corpora: every worksheet of every workbook reads

TEST(ModelCorpus, EveryWorksheetReads) {
    // VELLORIN_SHARED_DIR is a compile-time path to the shared folders.
    const fs::path shared = fs::path(VELLORIN_SHARED_DIR);
    std::size_t folders = 0;
    std::size_t sheets = 0;
    // A missing folder is skipped, but one that exists must hold at least one workbook.
    for (const char* name : {"corpus", "corpus-xlsx", "corpus-xls"}) {
        const fs::path folder = shared / name;
        if (!fs::is_directory(folder)) {
            continue;
        }
        ++folders;
        std::size_t files = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            // Only workbook extensions count; other files in the folder are ignored.
            const std::string extension = entry.path().extension().string();
            if (extension != ".xml" && extension != ".xlsx" && extension != ".xls" &&
                extension != ".xlsm") {
                continue;
            }
            ++files;
            SCOPED_TRACE(entry.path().string());
            // Binary mode passes the file's bytes unchanged to WorkbookSource, which takes the
            // whole file as a string along with its path.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            std::optional<WorkbookSource> source;
            try {
                source.emplace(WorkbookSource::Open(bytes.str(), entry.path().string()));
            } catch (const std::exception&) {
                continue; // a workbook the door refuses has no worksheets to model
            }
            std::shared_ptr<const WorkbookParts> parts;
            // Sheets are read one at a time; a sheet whose texts throw is skipped and the rest
            // still run.
            for (std::size_t i = 0; i < source->SheetNames().size(); ++i) {
                WorkbookSource::SheetTexts texts;
                try {
                    texts = source->Sheet(i);
                } catch (const std::exception&) {
                    continue;
                }
                // Parts are built from the first readable sheet's styles text and reused for the
                // rest of that workbook, so styles are parsed once per file.
                if (!parts) {
                    parts = ReadWorkbookParts(texts.Styles);
                }
                // This overload takes prebuilt parts instead of styles text.
                const WorksheetModel model = ReadWorksheetModel(texts.Sheet, parts);
                // The display name is the rest of the start tag after ss:Name; the model reads
                // the attribute alone.
                EXPECT_EQ(source->SheetNames()[i].empty(), model.Name.empty());
                // Real files are expected to close every element and to name only known styles.
                EXPECT_EQ(model.LeftOut.UnclosedElements, 0u);
                EXPECT_EQ(model.LeftOut.UnknownStyles, 0u);
                ++sheets;
            }
        }
        EXPECT_GT(files, 0u) << folder << " holds no workbooks";
    }
    // The skip comes after the loop, once every folder has been tried, so a missing shared
    // directory reports as skipped rather than failed.
    if (folders == 0) {
        GTEST_SKIP() << "no corpus under " << shared;
    }
    // At least one worksheet across all the corpora must have been read.
    EXPECT_GT(sheets, 0u);
}

} // namespace
} // namespace vellorin::model
