// A worksheet whose text comes in pieces (the text before its rows, whole rows, the text
// after them) converts to what the whole text converts to.

#include "TWorksheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellorin {
namespace {

// Both paths get this styles text. A non-empty one is needed for cell records to be kept, as the
// last test shows, and row1 uses s21 from it.
const std::string kStyles =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:FontName=\"Arial\"/></Style>"
    "<Style ss:ID=\"s21\"><Font ss:Bold=\"1\"/></Style>";

// Head goes to BeginRows, each entry of Rows to its own AddRows call, and Tail to EndRows. Whole
// joins them in the same order to give the text Convert reads.
struct PiecesCase {
    const char* Name;
    std::string Head;
    std::vector<std::string> Rows; // each handed on alone
    std::string Tail;
};

std::string Whole(const PiecesCase& c) {
    std::string text = c.Head;
    for (const std::string& rows : c.Rows) {
        text += rows;
    }
    return text + c.Tail;
}

// The calls run BeginRows, AddRows for each piece, EndRows and then SourceCode. With dropOnce,
// every piece is first added and then thrown away by DropRows, and nothing of that pass may show
// in the result. The loops copy each piece, so whatever AddRows does with its argument leaves
// c.Rows unchanged for the next pass.
std::string InPieces(const PiecesCase& c, bool dropOnce) {
    TWorksheet worksheet;
    worksheet.BeginRows(c.Head);
    if (dropOnce) {
        for (std::string rows : c.Rows) {
            worksheet.AddRows(rows);
        }
        worksheet.DropRows();
    }
    for (std::string rows : c.Rows) {
        worksheet.AddRows(rows);
    }
    worksheet.EndRows(c.Tail, kStyles);
    return worksheet.SourceCode();
}

TEST(RowsInPieces, ConvertAsTheWholeText) {
    // The head and tail carry names, column widths, worksheet options, conditional formatting and
    // page breaks, so the text around the rows is converted as well. row5 jumps to row 5, merges a
    // cell and ends with a hidden row spanning two.
    const std::string head = "<Worksheet ss:Name=\"S\"><Names><NamedRange ss:Name=\"n\" "
                             "ss:RefersTo=\"=S!R1C1\"/></Names><Table ss:DefaultColumnWidth=\"60\">"
                             "<Column ss:Width=\"80\"/><Column ss:Index=\"3\" ss:Width=\"20\"/>";
    const std::string tail =
        "</Table><WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Zoom>80</Zoom>"
        "</WorksheetOptions><ConditionalFormatting "
        "xmlns=\"urn:schemas-microsoft-com:office:excel\">"
        "<Range>R1C1</Range><Condition><Qualifier>Greater</Qualifier><Value1>1</Value1>"
        "<Format Style='font-weight:700'/></Condition></ConditionalFormatting>"
        "<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\"><RowBreaks><RowBreak>"
        "<Row>3</Row></RowBreak></RowBreaks></PageBreaks></Worksheet>";
    const std::string row1 =
        "<Row ss:AutoFitHeight=\"0\" ss:Height=\"30\"><Cell ss:StyleID=\"s21\">"
        "<Data ss:Type=\"String\">a</Data></Cell></Row>";
    const std::string row2 = "<Row><Cell ss:Index=\"2\" ss:Formula=\"=R[-1]C[-1]\"><Data "
                             "ss:Type=\"String\">a</Data></Cell></Row>";
    const std::string row5 = "<Row ss:Index=\"5\"><Cell ss:MergeAcross=\"1\"><Data "
                             "ss:Type=\"Number\">5</Data></Cell><Cell><Data ss:Type=\"Boolean\">1"
                             "</Data></Cell></Row><Row ss:Hidden=\"1\" ss:Span=\"2\"/>";
    const std::vector<PiecesCase> cases = {
        {"rows one at a time", head, {row1, row2, row5}, tail},
        {"rows together", head, {row1 + row2 + row5}, tail},
        {"no rows", head, {}, tail},
        {"empty stretches between rows", head, {"", row1, "", row2 + row5, ""}, tail},
        // Text before the first row is read as a row of its own, as in the whole text.
        {"text before the first row",
         head + "<Cell><Data ss:Type=\"Number\">9</Data></Cell>",
         {row1, row5},
         tail},
        {"text after the last row", head, {row1, row2}, "<Cell><Data>7</Data></Cell>" + tail},
        {"lower-case rows",
         head,
         {"<row><cell><data ss:Type=\"Number\">1</data></cell></row>"},
         tail},
    };
    // Each case is converted whole by a fresh worksheet as the reference, then in pieces both with
    // and without a dropped first pass.
    for (const PiecesCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWorksheet whole;
        whole.Convert(Whole(c), kStyles);
        const std::string expected = whole.SourceCode();
        EXPECT_EQ(InPieces(c, false), expected);
        EXPECT_EQ(InPieces(c, true), expected) << "after the rows were dropped once";
    }
}

TEST(RowsInPieces, NothingIsKeptWithoutAStylesText) {
    TWorksheet worksheet;
    worksheet.BeginRows("<Worksheet ss:Name=\"S\"><Table>");
    std::string rows = "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>";
    worksheet.AddRows(rows);
    worksheet.EndRows("</Table></Worksheet>", "");
    TWorksheet whole;
    whole.Convert("<Worksheet ss:Name=\"S\"><Table>" + rows + "</Table></Worksheet>", "");
    EXPECT_EQ(worksheet.SourceCode(), whole.SourceCode());
    // With an empty styles text, both paths give the same output and keep no cell records.
    EXPECT_TRUE(worksheet.CellRecords().empty());
}

} // namespace
} // namespace vellorin
