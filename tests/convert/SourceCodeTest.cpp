/*
 * Checks the source text TWorksheet writes. It covers the skeleton given when nothing is parsed,
 * when parsing runs, the statements for each cell, the block for each style, and how conditions
 * are grouped under their ranges. It also checks that writing in pieces or with progress reported
 * gives the same text as SourceCode. Sections are found by their comment lines ("' Styles", "'
 * Cells", "' Conditional Formatting") and the closing save line; Lines splits the text, and
 * test::Parse or test::Convert runs the conversion.
 */
#include "GeneratedSource.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

using test::Lines;
using test::Parse;

// The text of a worksheet with nothing parsed. A fresh worksheet, one without a styles text and a
// reset one are all expected to give it.
const std::string kSkeleton = testsupport::EmptySource();

// The lines between "' Cells" and the first line after the cells.
std::vector<std::string> CellLines(const std::string& source) {
    const auto lines = Lines(source);
    std::vector<std::string> cells;
    bool inCells = false;
    for (const auto& line : lines) {
        // Lines before "' Cells" are skipped. The section ends at the conditional formatting
        // header, or at the save line when there is none.
        if (line == "' Cells") {
            inCells = true;
        } else if (line == "' Conditional Formatting" || line == "SaveExcelFile(xl, True)") {
            inCells = false;
        } else if (inCells) {
            cells.push_back(line);
        }
    }
    return cells;
}

TEST(SourceCode, EmptyListsGiveTheSkeleton) {
    TWorksheet sheet;
    EXPECT_EQ(sheet.SourceCode(), kSkeleton);
    // Without a styles text nothing is parsed.
    sheet.SetSheet("<Worksheet ss:Name=\"A\"><Table><Row><Cell><Data ss:Type=\"Number\">5</Data>"
                   "</Cell></Row></Table></Worksheet>");
    EXPECT_EQ(sheet.SourceCode(), kSkeleton);
    sheet.Reset();
    EXPECT_EQ(sheet.SourceCode(), kSkeleton);
}

TEST(SourceCode, ParseRunsWhenBothTextsAreSet) {
    const std::string sheetText = "<Worksheet ss:Name=\"A\"><Table><Row><Cell><Data "
                                  "ss:Type=\"Number\">5</Data></Cell></Row></Table></Worksheet>";
    TWorksheet sheet;
    sheet.SetSheet(sheetText);
    EXPECT_TRUE(sheet.CellRecords().empty());
    sheet.SetStyleSheet("<Style ss:ID=\"x\"/>");
    // Parsing waits until both texts are set; whichever is set second starts it.
    EXPECT_EQ(sheet.CellRecords().size(), 1u);
    // Setting a text again parses again and appends.
    sheet.SetSheet(sheetText);
    EXPECT_EQ(sheet.CellRecords().size(), 2u);
    // Writing twice gives the same text, so SourceCode leaves the records as they were.
    EXPECT_EQ(sheet.SourceCode(), sheet.SourceCode());
    sheet.Reset();
    EXPECT_TRUE(sheet.CellRecords().empty());
    EXPECT_TRUE(sheet.Sheet().empty());
    EXPECT_TRUE(sheet.StyleSheet().empty());
}

TEST(SourceCode, CellStatements) {
    const struct {
        const char* cell;
        std::vector<std::string> lines;
    } cases[] = {
        {"<Cell><Data ss:Type=\"String\">Total</Data></Cell>",
         {"xl.SetCellValue(1, 1, \"Total\")", ""}},
        {"<Cell><Data ss:Type=\"string\">low</Data></Cell>",
         {"xl.SetCellValue(1, 1, \"low\")", ""}},
        {"<Cell><Data ss:Type=\"DateTime\">2026-01-01T00:00:00.000</Data></Cell>",
         {"xl.SetCellValue(1, 1, \"2026-01-01T00:00:00.000\")", ""}},
        {"<Cell><Data ss:Type=\"Number\">-3.25E-2</Data></Cell>",
         {"xl.SetCellValue(1, 1, -3.25E-2)", ""}},
        {"<Cell><Data ss:Type=\"Number\">0</Data></Cell>", {}},
        {"<Cell><Data ss:Type=\"Number\">0.0</Data></Cell>", {"xl.SetCellValue(1, 1, 0.0)", ""}},
        {"<Cell><Data ss:Type=\"String\"></Data></Cell>", {""}},
        {"<Cell ss:StyleID=\"s21\"><Data ss:Type=\"Boolean\">1</Data></Cell>",
         {"xl.SetCellStyleID(1, 1, \"KXS000000\")", ""}},
        {"<Cell><Data ss:Type=\"Error\">#N/A</Data></Cell>", {""}},
        {"<Cell ss:Formula=\"=IF(RC[1]=&quot;x&quot;,1,2)\"><Data "
         "ss:Type=\"Number\">1</Data></Cell>",
         {"xl.SetCellFormula(1, 1, \"=IF(RC[1]=&quot;x&quot;,1,2)\")", ""}},
        // A value is read between double quotes, whatever quotes the attribute uses.
        {"<Cell ss:Formula='=\"a\"'><Data ss:Type=\"String\">a</Data></Cell>",
         {"xl.SetCellFormula(1, 1, \"a\")", ""}},
        {"<Cell ss:MergeAcross=\"2\" ss:MergeDown=\"1\"><Data ss:Type=\"String\">m</Data></Cell>",
         {"xl.SetCellValue(1, 1, \"m\")", "xl.SetCellMergeAcross(1, 1, 2)",
          "xl.SetCellMergeDown(1, 1, 1)", ""}},
        // Cells without a value keep their merges and style.
        {"<Cell ss:MergeAcross=\"1\" ss:StyleID=\"s21\"/>",
         {"xl.SetCellMergeAcross(1, 1, 1)", "xl.SetCellStyleID(1, 1, \"KXS000000\")", ""}},
        {"<Cell ss:MergeDown=\"4\"><Data ss:Type=\"Number\">0</Data></Cell>",
         {"xl.SetCellMergeDown(1, 1, 4)", ""}},
        {"<Cell/>", {}},
    };
    // The expected lines show the rules. Number data is written bare and other types quoted, with
    // the type matched ignoring case. Number "0" and an empty cell give no lines at all, while
    // "0.0" is written. Empty and Error data leave only the closing blank line, a formula takes
    // the place of the value, and a style ID is written as its new name.
    for (const auto& c : cases) {
        // The styles text holds s21, so that cell's style is known and renamed.
        const auto parsed =
            Parse("<Style ss:ID=\"s21\"></Style>", std::string("<Row>") + c.cell + "</Row>");
        EXPECT_EQ(CellLines(parsed.source), c.lines) << c.cell;
    }
}

TEST(SourceCode, UnknownStyleKeepsItsOwnId) {
    TWorksheet sheet;
    test::Convert(sheet, test::Workbook("<Style ss:ID=\"known\"></Style>",
                                        "<Row><Cell ss:StyleID=\"known\"><Data ss:Type=\"Number\">1"
                                        "</Data></Cell></Row>"));
    // An ID the worksheet holds no style for comes back from StyleNewName unchanged.
    EXPECT_EQ(sheet.StyleNewName("s99"), "s99");
}

TEST(SourceCode, StyleBlocks) {
    const struct {
        const char* style;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {"xl.AddStyle(\"KXS000000\")", "xl.StyleHorizontal = xlAlignLeft", ""}},
        {"<Alignment ss:Horizontal=\"Justify\" ss:Vertical=\"Top\"/>",
         {"xl.AddStyle(\"KXS000000\")", ""}},
        {"<Alignment ss:Horizontal=\"right\" ss:Vertical=\"Center\"/>",
         {"xl.AddStyle(\"KXS000000\")", "xl.StyleHorizontal = xlAlignRight",
          "xl.StyleVertical = xlAlignCenter", ""}},
        {"<Borders><Border ss:Position=\"Top\" ss:Weight=\"3\"/></Borders>",
         {"xl.AddStyle(\"KXS000000\")", "xl.SetStyleBorders(false,false,false,false)", ""}},
        {"<NumberFormat ss:Format=\"0.00%\"/><Font ss:Bold=\"1\"/>",
         {"xl.AddStyle(\"KXS000000\")", "xl.StyleBold = true", "xl.StyleNumberFormat = \"0.00%\"",
          ""}},
    };
    // Each case is one style used by one cell, and its block runs from the line after "' Styles"
    // up to "' Cells". From the expected lines: an empty style gets left alignment, Justify with
    // Top writes no alignment, lower-case "right" still maps, and a weight 3 top border gives all
    // four borders false.
    for (const auto& c : cases) {
        const auto parsed = Parse(std::string("<Style ss:ID=\"s1\">") + c.style + "</Style>",
                                  "<Row><Cell ss:StyleID=\"s1\"/></Row>");
        const auto lines = Lines(parsed.source);
        const auto begin = std::find(lines.begin(), lines.end(), "' Styles") + 1;
        const auto end = std::find(lines.begin(), lines.end(), "' Cells");
        EXPECT_EQ(std::vector<std::string>(begin, end), c.lines) << c.style;
    }
}

TEST(SourceCode, ConditionsAreGroupedUnderTheirBlocks) {
    TWorksheet sheet;
    test::Convert(
        sheet,
        test::Workbook(
            "<Style ss:ID=\"x\"></Style>",
            "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>",
            "<ConditionalFormatting xmlns=\"x\"><Range>R1C1</Range><Condition><Value1>a</Value1>"
            "</Condition></ConditionalFormatting>"
            "<ConditionalFormatting xmlns=\"x\"><Range>R2C2</Range><Condition><Qualifier>Between"
            "</Qualifier><Value1>10</Value1><Value2>20</Value2></Condition>"
            "<Condition><Value1></Value1></Condition></ConditionalFormatting>"
            "<ConditionalFormatting xmlns=\"x\"><Range>R3C3</Range></ConditionalFormatting>"));
    // Interleave the blocks' conditions and add one that names no block.
    std::swap(sheet.Conditions[0], sheet.Conditions[1]);
    // A default structCond given block index 5, beyond the three blocks, so it belongs to none and
    // writes nothing.
    structCond stray;
    stray.ConFormatIndex = 5;
    stray.Value1 = "never";
    sheet.Conditions.push_back(stray);

    const auto lines = Lines(sheet.SourceCode());
    const auto begin = std::find(lines.begin(), lines.end(), "' Conditional Formatting");
    ASSERT_NE(begin, lines.end());
    // After the swap, the list runs block 1, block 0, block 1. Yet each block's conditions come
    // out under it in their list order, and the R3C3 block without conditions still gets its
    // header and blank line.
    const std::vector<std::string> expected = {
        "' Conditional Formatting",
        "xl.AddConditionalFormat(\"R1C1\")",
        "xl.AddConFormatCondition(0)",
        "xl.AddConFormatConditionValue(\"a\")",
        "xl.SetConFormatConditionBorder(false,false,false,false)",
        "",
        "xl.AddConditionalFormat(\"R2C2\")",
        "xl.AddConFormatCondition(1)",
        "xl.AddConFormatConditionValue(\"10\", \"20\")",
        "xl.SetConFormatConditionBorder(false,false,false,false)",
        "xl.AddConFormatCondition(0)",
        "xl.AddConFormatConditionValue(\"\")",
        "xl.SetConFormatConditionBorder(false,false,false,false)",
        "",
        "xl.AddConditionalFormat(\"R3C3\")",
        "",
        "SaveExcelFile(xl, True)",
    };
    EXPECT_EQ(std::vector<std::string>(begin, lines.end()), expected);
}

TEST(SourceCode, WrittenInPiecesItIsTheSameText) {
    TWorksheet sheet;
    std::string rows;
    // 20000 rows make the text long enough that WriteSourceCode hands it on in more than one
    // piece.
    for (int r = 0; r < 20000; ++r) {
        rows += "<Row><Cell ss:StyleID=\"s1\"><Data ss:Type=\"String\">row " + std::to_string(r) +
                "</Data></Cell></Row>";
    }
    test::Convert(sheet, test::Workbook("<Style ss:ID=\"s1\"><Font ss:Bold=\"1\"/></Style>", rows));
    std::string pieces;
    int count = 0;
    sheet.WriteSourceCode([&](std::string_view piece) {
        pieces.append(piece);
        ++count;
    });
    EXPECT_GT(count, 1);
    EXPECT_EQ(pieces, sheet.SourceCode());
}

} // namespace
} // namespace vellorin

namespace vellorin {
namespace {

// Fractions told must never fall, stay within 0..1, pass through the middle and end at 1.
void ExpectRisingToTheEnd(const std::vector<double>& told, const char* step) {
    ASSERT_FALSE(told.empty()) << step;
    int between = 0;
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_TRUE(told[i] >= 0.0 && told[i] <= 1.0) << step << " " << told[i];
        EXPECT_TRUE(i == 0 || told[i] >= told[i - 1]) << step << " at " << i;
        // Counts fractions strictly between 0 and 1. At least two are required, so a callback that
        // only reports the start and the end fails.
        between += told[i] > 0.0 && told[i] < 1.0 ? 1 : 0;
    }
    EXPECT_GE(between, 2) << step;
    EXPECT_EQ(told.back(), 1.0) << step;
}

TEST(SourceCode, ConvertingTellsItsProgressAndWritesTheSameSource) {
    // Some megabytes of rows and a few hundred thousand cells, so that both the reading of
    // the rows and the writing of the source are told in steps.
    std::string rows;
    for (int row = 1; row <= 60000; ++row) {
        rows += "<Row>";
        for (int cell = 0; cell < 5; ++cell) {
            rows += "<Cell ss:StyleID=\"s1\"><Data ss:Type=\"String\">row " + std::to_string(row) +
                    "</Data></Cell>";
        }
        rows += "</Row>";
    }
    const std::string sheet = "<Worksheet ss:Name=\"Big\"><Table>" + rows + "</Table></Worksheet>";
    const std::string styles = "<Style ss:ID=\"s1\"><Font ss:Bold=\"1\"/></Style>";

    std::vector<double> parsed;
    std::vector<double> written;
    TWorksheet heard;
    heard.Convert(sheet, styles, [&parsed](double fraction) { parsed.push_back(fraction); });
    std::string source;
    heard.WriteSourceCode([&source](std::string_view piece) { source.append(piece); },
                          [&written](double fraction) { written.push_back(fraction); });
    ExpectRisingToTheEnd(parsed, "parse");
    ExpectRisingToTheEnd(written, "source");

    // A worksheet converted without callbacks gives the reference, so reporting progress must not
    // change the source.
    TWorksheet unheard;
    unheard.Convert(sheet, styles);
    EXPECT_EQ(source, unheard.SourceCode());
}

} // namespace
} // namespace vellorin
