// The generated source keeps the visible text of rich-text cells, and every string
// literal it writes is well formed whatever the stored texts hold.

#include "FileText.h"
#include "LiteralCheck.h"
#include "TestSupport.h"
#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vellorin {
namespace {

using test::Parse;

std::string Row(const std::string& cells) {
    return "<Row>" + cells + "</Row>";
}

// Each case is parsed with no styles and must yield one cell, whose type and data show what the
// source will write.
TEST(RichText, CellsKeepTheirVisibleText) {
    const std::string html = " xmlns=\"http://www.w3.org/TR/REC-html40\"";
    const struct {
        const char* name;
        std::string cell;
        // A cell whose only Data sits inside its Comment has no value of its own and reads as
        // Number 0.
        std::string type;
        // This is the visible text: tags are removed, character references are kept as written,
        // and an unclosed tag drops everything from its '<' on.
        std::string data;
    } cases[] = {
        {"prefixed element, as newer Excel writes it",
         "<Cell><ss:Data ss:Type=\"String\"" + html +
             "><B>Bold</B>,<Font html:Color=\"#FF0000\">red</Font></ss:Data></Cell>",
         "String", "Bold,red"},
        {"plain element with tags and their quotes, as older Excel writes it",
         "<Cell><Data ss:Type=\"String\"><B>x<Font html:Face=\"Times\">y</Font></B></Data></Cell>",
         "String", "xy"},
        {"character references stay as written",
         "<Cell><ss:Data ss:Type=\"String\"" + html + "><I>a &amp; b&#10;</I></ss:Data></Cell>",
         "String", "a &amp; b&#10;"},
        {"a tag never closed runs to the end of the value",
         "<Cell><Data ss:Type=\"String\">keep<lost</Data></Cell>", "String", "keep"},
        {"the prefixed element inside a comment is not the cell's value",
         "<Cell ss:StyleID=\"s1\"><Comment ss:Author=\"a\"><ss:Data" + html +
             "><B>note</B></ss:Data></Comment></Cell>",
         "Number", "0"},
        {"a plain element wins over a prefixed one",
         "<Cell><Data ss:Type=\"Number\">5</Data><Comment><ss:Data" + html +
             ">n</ss:Data></Comment></Cell>",
         "Number", "5"},
    };
    for (const auto& c : cases) {
        const auto cells = Parse("", Row(c.cell)).cells;
        ASSERT_EQ(cells.size(), 1u) << c.name;
        EXPECT_EQ(cells[0].Type, c.type) << c.name;
        EXPECT_EQ(cells[0].Data, c.data) << c.name;
    }
}

// A 500-character attribute inside the <B> tag does not count against the 2000-character limit, so
// 1900 'a' plus 300 'b' is cut to the 1900 'a' and the first 100 'b'.
TEST(RichText, CapacityIsCutAfterTheTagsAreGone) {
    const std::string tags(500, 'x');
    const auto cells =
        Parse("", Row("<Cell><Data ss:Type=\"String\"><B " + tags + ">" + std::string(1900, 'a') +
                      "</B><I>" + std::string(300, 'b') + "</I></Data></Cell>"))
            .cells;
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].Data, std::string(1900, 'a') + std::string(100, 'b'));
}

TEST(QuotesInLiterals, EveryQuoteInsideALiteralIsDoubled) {
    // Attribute values end at a double quote, so raw quotes reach the source only from
    // element text: values, ranges, condition values and the condition's background.
    const auto parsed = Parse(
        "<Style ss:ID=\"Default\"/>",
        Row("<Cell><Data ss:Type=\"String\">say \"hi\"</Data></Cell>"
            "<Cell><Data ss:Type=\"DateTime\">\"</Data></Cell>"),
        "<ConditionalFormatting xmlns=\"x\"><Range>R1\"C1</Range><Condition><Qualifier>Between"
        "</Qualifier><Value1>\"a\"</Value1><Value2>b\"</Value2><Format "
        "Style='background:\"red\"'/></Condition></ConditionalFormatting>");
    // Each expected call must appear as a whole line, with every quote from the stored text
    // doubled: say "hi" inside the outer quotes becomes say ""hi"".
    const auto lines = test::Lines(parsed.source);
    for (const char* expected :
         {"xl.SetCellValue(1, 1, \"say \"\"hi\"\"\")", "xl.SetCellValue(2, 1, \"\"\"\")",
          "xl.AddConditionalFormat(\"R1\"\"C1\")",
          "xl.AddConFormatConditionValue(\"\"\"a\"\"\", \"b\"\"\")",
          "xl.SetConFormatConditionBackColor(\"\"\"red\"\"\")"}) {
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    }
    // The lexical check then covers every line of the source, including those not listed above.
    EXPECT_EQ(test::MalformedLiteral(parsed.source), "");
}

TEST(QuotesInLiterals, TheLexicalCheckCatchesABrokenLiteral) {
    // A doubled quote inside a literal and an apostrophe starting a comment are both accepted.
    EXPECT_EQ(test::MalformedLiteral("xl.SetCellValue(1, 1, \"a\"\"b\")\n' it's a comment\n"), "");
    // A lone quote closes the literal early, so b follows a closing quote. The line "ok" passes,
    // and the first bad line is returned.
    EXPECT_EQ(test::MalformedLiteral("ok\nxl.SetCellValue(1, 1, \"a\"b\")\n"),
              "xl.SetCellValue(1, 1, \"a\"b\")");
    // An even number of raw quotes balances, but leaves text after a closing quote.
    EXPECT_EQ(test::MalformedLiteral("xl.SetCellValue(1, 1, \"a\"b\"c\")"),
              "xl.SetCellValue(1, 1, \"a\"b\"c\")");
}

// Every worksheet of the real-world collection beside the project, when it is there.
TEST(QuotesInLiterals, EveryCorpusWorksheetGivesWellFormedLiterals) {
    namespace fs = std::filesystem;
    // The corpus sits in a shared folder beside the source tree; when it is absent the test is
    // skipped rather than failed.
    const fs::path folder = fs::path(VELLORIN_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (!fs::is_directory(folder)) {
        GTEST_SKIP() << "no corpus at " << folder;
    }
    std::size_t worksheets = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".xml") {
            continue;
        }
        // Each file is decoded the same way as the golden cases, then every worksheet is converted
        // with the workbook's raw styles.
        const WorkbookScan scan =
            ScanWorkbook(WorkbookTextFromBytes(ReadWholeFile(entry.path().string())));
        for (std::size_t i = 0; i < scan.Sheets.size(); ++i, ++worksheets) {
            TWorksheet sheet;
            sheet.Convert(scan.Sheets[i], scan.RawStyles);
            // The file name and the 1-based worksheet number locate a failure.
            EXPECT_EQ(test::MalformedLiteral(sheet.SourceCode()), "")
                << entry.path().filename() << " worksheet " << i + 1;
        }
    }
    // A corpus folder with no worksheets fails, so an empty or wrongly placed collection cannot
    // pass silently.
    EXPECT_GT(worksheets, 0u);
}

} // namespace
} // namespace vellorin
