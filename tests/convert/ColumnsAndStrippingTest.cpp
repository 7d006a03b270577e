#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

using test::Parse;

std::vector<structColumn> ColumnsOf(const std::string& columnElements) {
    return Parse("", columnElements + "<Row><Cell><Data ss:Type=\"String\">x</Data></Cell></Row>")
        .columns;
}

TEST(Columns, NumbersWidthsAndSpans) {
    const struct {
        const char* elements;
        std::vector<structColumn> columns;
    } cases[] = {
        {"<Column ss:Width=\"54.75\"/>", {{1, 54, 0}}},
        {"<Column ss:Width=\"10\"/><Column ss:Width=\"30\" ss:Span=\"2\"/>",
         {{1, 10, 0}, {2, 30, 2}, {3, 30, 2}, {4, 30, 2}}},
        {"<Column ss:AutoFitWidth=\"0\"/>", {{1, 0, 0}}},
        {"<Column ss:Width=\"wide\" ss:Span=\"x\"/>", {{1, 0, 0}}},
        {"<Column ss:Width=\" 12 \"/>", {{1, 12, 0}}},
        {"<column ss:width=\"7\"/>", {{1, 7, 0}}},
        // An index places its column; the columns after it follow on from there.
        {"<Column ss:Index=\"5\" ss:Width=\"20\"/><Column ss:Width=\"8\"/>",
         {{5, 20, 0}, {6, 8, 0}}},
        {"<Column ss:Width=\"9\"/><Column ss:Index=\"3\" ss:Width=\"8\" ss:Span=\"1\"/>",
         {{1, 9, 0}, {3, 8, 1}, {4, 8, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnsOf(c.elements), c.columns) << c.elements;
    }
    EXPECT_TRUE(ColumnsOf("").empty());
}

TEST(Columns, NothingPassesTheLastWorksheetColumn) {
    const auto spanned = ColumnsOf("<Column ss:Index=\"16380\" ss:Span=\"999999999999\"/>");
    ASSERT_EQ(spanned.size(), 5u);
    EXPECT_EQ(spanned.back().Col, MaxWorksheetColumn);

    EXPECT_TRUE(ColumnsOf("<Column ss:Index=\"99999999999999999999\" ss:Width=\"5\"/>").empty());

    const auto huge = ColumnsOf("<Column ss:Width=\"5\" ss:Span=\"99999999999999999999\"/>");
    EXPECT_EQ(huge.size(), static_cast<std::size_t>(MaxWorksheetColumn));

    // Columns before the first worksheet column are not kept either.
    const auto negative = ColumnsOf("<Column ss:Index=\"-5\" ss:Span=\"7\"/>");
    ASSERT_EQ(negative.size(), 2u);
    EXPECT_EQ(negative.front().Col, 1);
}

TEST(Columns, ElementWithoutEndStopsTheCutAndKeepsTheRest) {
    const auto parsed = Parse("", "<Column ss:Width=\"5\"/><Column ss:Width=\"6\">"
                                  "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>");
    EXPECT_EQ(parsed.columns, (std::vector<structColumn>{{1, 5, 0}}));
    // The unclosed column tag stays in the text and becomes part of the first row piece.
    ASSERT_EQ(parsed.cells.size(), 1u);
    EXPECT_EQ(parsed.cells[0].Row, 2);
}

TEST(Columns, CuttingAnElementCanJoinTheTextIntoANewOne) {
    // Removing the inner column joins "<Colu" and "mn ..." into a column of its own.
    EXPECT_EQ(ColumnsOf("<Colu<Column ss:Width=\"5\"/>mn ss:Width=\"7\"/>"),
              (std::vector<structColumn>{{1, 5, 0}, {2, 7, 0}}));
}

TEST(Stripping, NamesOptionsAndAutoHeightAreRemoved) {
    const auto parsed =
        Parse("",
              "<Row ss:AutoFitHeight=\"0\"/><Row ss:AutoFitHeight=\"0\" ss:Height=\"20\"/>"
              "<Row><Cell><Data ss:Type=\"String\">x</Data></Cell></Row>",
              "<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\"><Row/>"
              "</WorksheetOptions><Names><NamedRange ss:Name=\"A\"/><Row/></Names>");
    ASSERT_EQ(parsed.cells.size(), 1u);
    EXPECT_EQ(parsed.cells[0].Row, 3);
}

TEST(Stripping, MissingWorksheetEndLeavesNothing) {
    TWorksheet sheet;
    sheet.SetStyleSheet("<Style ss:ID=\"a\"/>");
    sheet.SetSheet("<Worksheet ss:Name=\"A\"><Table><Column ss:Width=\"5\"/><Row><Cell><Data "
                   "ss:Type=\"Number\">1</Data></Cell></Row></Table>");
    EXPECT_TRUE(sheet.ColumnRecords().empty());
    EXPECT_TRUE(sheet.CellRecords().empty());
}

TEST(Stripping, TableWithoutAttributesIsDroppedUpToItsBracket) {
    TWorksheet sheet;
    sheet.SetStyleSheet("x");
    sheet.SetSheet("<Worksheet ss:Name=\"A\"><Table><Row><Cell><Data ss:Type=\"Number\">4</Data>"
                   "</Cell></Row></Table></Worksheet>");
    ASSERT_EQ(sheet.CellRecords().size(), 1u);
    EXPECT_EQ(sheet.CellRecords()[0].Data, "4");
}

} // namespace
} // namespace vellorin
