/*
 * Checks how row markup is read into cell records: row and column numbers set by ss:Index or
 * advanced past empty rows and merges, how each cell's type, data, formula, style and merge
 * attributes are decoded, how long values are cut, what unclosed elements do, and what happens to
 * numbers beyond 64 bits. CellsOf hands rows to test::Parse with an empty styles text and keeps
 * only the cells. Cell builds the record each result is compared with.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

using test::Parse;

std::vector<structCell> CellsOf(const std::string& rows) {
    return Parse("", rows).cells;
}

// The arguments put the common fields first, but the braces must follow structCell's member order:
// row, column, type, merge across, data, formula, style, merge down. Data, formula and style are
// all strings, so a swap among them still compiles and compares the wrong fields.
structCell Cell(std::int64_t row, std::int64_t col, std::string type, std::string data,
                std::string style = "", std::int64_t mergeAcross = 0, std::string formula = "",
                std::int64_t mergeDown = 0) {
    return structCell{row,
                      col,
                      std::move(type),
                      mergeAcross,
                      std::move(data),
                      std::move(formula),
                      std::move(style),
                      mergeDown};
}

TEST(Rows, NumberingFollowsIndexAndEmptyRows) {
    const auto cells =
        CellsOf("<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>\r\n"
                "<Row/>\r\n"
                "<Row ss:Height=\"30\"/>\r\n"
                "<Row ss:Height=\"15\"><Cell><Data ss:Type=\"Number\">4</Data></Cell></Row>\r\n"
                "<Row ss:Index=\"10\"><Cell><Data ss:Type=\"Number\">10</Data></Cell></Row>\r\n"
                "<row><cell><data ss:Type=\"Number\">11</data></cell></row>");
    // Empty and self-closing rows still take a number. "1" is in row 1, "<Row/>" is row 2, the
    // height-only row is 3 and "4" is row 4. ss:Index="10" jumps to 10, and the lower-case row
    // after it follows as 11. Rows without cells give no record, hence four.
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].Row, 1);
    EXPECT_EQ(cells[1].Row, 4);
    EXPECT_EQ(cells[2].Row, 10);
    EXPECT_EQ(cells[3].Row, 11);
}

TEST(Cells, ColumnsFollowIndexAndMerges) {
    const auto cells =
        CellsOf("<Row><Cell ss:MergeAcross=\"2\"><Data ss:Type=\"String\">a</Data></Cell>"
                "<Cell><Data ss:Type=\"String\">b</Data></Cell>"
                "<Cell ss:Index=\"7\"><Data ss:Type=\"String\">c</Data></Cell>"
                "<Cell><Data ss:Type=\"String\">d</Data></Cell></Row>");
    ASSERT_EQ(cells.size(), 4u);
    // MergeAcross="2" makes "a" cover columns 1 to 3, so "b" lands in 4. ss:Index="7" puts "c" in
    // 7, and "d" follows in 8.
    EXPECT_EQ(cells[0], Cell(1, 1, "String", "a", "", 2));
    EXPECT_EQ(cells[1].Col, 4);
    EXPECT_EQ(cells[2].Col, 7);
    EXPECT_EQ(cells[3].Col, 8);
}

TEST(Cells, DecodingTable) {
    const struct {
        const char* cell;
        structCell expected;
    } cases[] = {
        {"<Cell ss:StyleID=\"s21\"/>", Cell(1, 1, "Number", "0", "s21")},
        {"<Cell/>", Cell(1, 1, "Number", "0")},
        {"<Cell ss:Formula=\"=R[-1]C*2\"><Data ss:Type=\"Number\">25</Data></Cell>",
         Cell(1, 1, "Number", "", "", 0, "=R[-1]C*2")},
        {"<Cell><Data ss:Type=\"String\">Fish &amp; Chips</Data></Cell>",
         Cell(1, 1, "String", "Fish &amp; Chips")},
        // Rich text: the prefixed data element is read like the plain one, without its tags.
        {"<Cell><ss:Data ss:Type=\"String\" xmlns=\"http://www.w3.org/TR/REC-html40\"><B>Rich</B>"
         "</ss:Data></Cell>",
         Cell(1, 1, "String", "Rich")},
        {"<Cell><Data ss:Type=\"String\">a|b</Data></Cell>", Cell(1, 1, "String", "a|b")},
        {"<Cell><Data>plain</Data></Cell>", Cell(1, 1, "", "plain")},
        {"<Cell><Data ss:Type=\"String\"></Data></Cell>", Cell(1, 1, "String", "")},
        {"<Cell ss:MergeAcross=\"1\" ss:MergeDown=\"3\" ss:StyleID=\"m\"><Data "
         "ss:Type=\"Number\">0</Data></Cell>",
         Cell(1, 1, "Number", "0", "m", 1, "", 3)},
        {"<Cell ss:Index=\"x\"><Data ss:Type=\"Number\">5</Data></Cell>",
         Cell(1, 0, "Number", "5")},
        // An unclosed Data element holds no value.
        {"<Cell ss:StyleID=\"s\"><Data ss:Type=\"String\">lost</Cell>",
         Cell(1, 1, "Number", "0", "s")},
    };
    // Each case stands alone in a row. The expected records show several rules: a cell without
    // usable data reads as Number "0", a formula leaves the data empty, and entities such as &amp;
    // stay as written. Data without ss:Type gives an empty type, and an index that is not a number
    // gives column 0.
    for (const auto& c : cases) {
        const auto cells = CellsOf(std::string("<Row>") + c.cell + "</Row>");
        ASSERT_EQ(cells.size(), 1u) << c.cell;
        EXPECT_EQ(cells[0], c.expected) << c.cell;
    }
}

TEST(Cells, ValuesAreCutToTheirCapacity) {
    const std::string longValue(2500, 'v');
    const std::string longStyle(70, 's');
    // 1999 bytes of "a" plus the two bytes of the accented letter make 2001. A cut at 2000 would
    // split the letter, and the expected value drops it whole, leaving 1999 bytes.
    const std::string accented = std::string(1999, 'a') + "\xC3\xA9";
    const auto cells = CellsOf(
        "<Row><Cell ss:StyleID=\"" + longStyle + "\"><Data ss:Type=\"String\">" + longValue +
        "</Data></Cell><Cell><Data ss:Type=\"String\">" + accented + "</Data></Cell></Row>");
    ASSERT_EQ(cells.size(), 2u);
    // Data is cut to 2000 bytes and a style ID to 60.
    EXPECT_EQ(cells[0].Data, longValue.substr(0, 2000));
    EXPECT_EQ(cells[0].Style, longStyle.substr(0, 60));
    EXPECT_EQ(cells[1].Data, std::string(1999, 'a'));
}

TEST(Cells, UnclosedCellEndsTheRow) {
    const auto cells = CellsOf("<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell>"
                               "<Cell><Data ss:Type=\"Number\">2</Data></Row>"
                               "<Row><Cell><Data ss:Type=\"Number\">3</Data></Cell></Row>");
    // The second cell's Data is still open at </Row>, so that cell is lost, while the next row is
    // still numbered 2.
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Data, "1");
    EXPECT_EQ(cells[1].Data, "3");
    EXPECT_EQ(cells[1].Row, 2);
}

TEST(Cells, EndMarkerIsSearchedFromTheStartOfTheRestOfTheRow) {
    // The "/>" of the element before the cell ends the first round, so the cell is met twice.
    const auto cells = CellsOf("<Row ss:Index=\"3\"><Marker/><Cell ss:StyleID=\"a\"/></Row>");
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].Col, 1);
    EXPECT_EQ(cells[1].Col, 2);
    EXPECT_EQ(cells[1].Row, 3);
}

TEST(Cells, HostileNumbersSaturate) {
    const auto cells = CellsOf(
        "<Row ss:Index=\"99999999999999999999\"><Cell ss:Index=\"99999999999999999999\" "
        "ss:MergeAcross=\"99999999999999999999\"><Data ss:Type=\"Number\">1</Data></Cell>"
        "<Cell><Data ss:Type=\"Number\">2</Data></Cell></Row><Row><Cell ss:Index=\"-5\"><Data "
        "ss:Type=\"Number\">3</Data></Cell></Row>");
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Numbers past the 64-bit range stop at its maximum: the row and the indexed column both take
    // it. After the huge merge, the next cell's column stays there instead of wrapping, and the
    // following row stays at the maximum too. A negative index is kept as written.
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].Row, kMax);
    EXPECT_EQ(cells[0].Col, kMax);
    EXPECT_EQ(cells[1].Col, kMax);
    EXPECT_EQ(cells[2].Row, kMax);
    EXPECT_EQ(cells[2].Col, -5);
}

} // namespace
} // namespace vellorin
