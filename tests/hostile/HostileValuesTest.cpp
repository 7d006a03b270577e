// Worksheets whose values, numbers and sizes are hostile: each converts to the exact source
// written out in the test, in time and memory that grow no faster than the text.

#include "HostileSupport.h"

#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

namespace vellorin::hostile {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
const std::string kStyles = "  <Style ss:ID=\"Default\" ss:Name=\"Normal\"/>\r\n"
                            "  <Style ss:ID=\"s1\"><Font ss:Bold=\"1\"/></Style>\r\n";

std::string OneSheet(std::string_view table) {
    return Workbook(kStyles, {Worksheet("Sheet1", {"  <Table ss:ExpandedColumnCount=\"9\">\r\n",
                                                   table, "  </Table>\r\n"})});
}

// The same workbook with its table written in place by `write`, for tables so large that
// building them apart and joining them would cost more than converting them.
std::string OneSheetWritten(std::size_t tableBytes,
                            const std::function<void(std::string&)>& write) {
    const std::string frame = OneSheet("@");
    const std::size_t at = frame.find('@');
    std::string text;
    text.reserve(frame.size() + tableBytes);
    text.append(frame, 0, at);
    write(text);
    return text.append(frame, at + 1);
}

std::string Cell(const std::string& attributes, const std::string& type, const std::string& value) {
    return "<Cell" + attributes + "><Data ss:Type=\"" + type + "\">" + value + "</Data></Cell>";
}

struct Place {
    std::int64_t row, col;
    bool operator==(const Place&) const = default;
};

std::vector<Place> Places(const std::vector<structCell>& cells) {
    std::vector<Place> places;
    for (const structCell& cell : cells) {
        places.push_back({cell.Row, cell.Col});
    }
    return places;
}

TEST(HostileValues, ValueBytesPassThroughUnchangedAndAreCutWhole) {
    const std::string nul("a\0b\0", 4);
    const std::string invalid = "\xC3\x28 \xFF\xFE \xED\xA0\x80";
    const std::string long1 = std::string(1999, 'a') + "\xC3\xA9";     // é would be cut in half
    const std::string long2 = std::string(1999, 'a') + "\xC3" + "xyz"; // a lone lead byte
    const std::string style = std::string(59, 's') + "\xE2\x82\xAC";   // € would be cut
    const Converted c = ConvertWorkbook(
        OneSheet("   <Row>" + Cell("", "String", nul) +
                 Cell(" ss:Formula=\"=A" + nul + "B\"", "String", "x") + "</Row>\r\n   <Row>" +
                 Cell("", "String", invalid) + Cell("", "String", long1) +
                 Cell(" ss:StyleID=\"" + style + "\"", "String", long2) + "</Row>\r\n"));
    ASSERT_EQ(c.cells.size(), 5u);
    EXPECT_EQ(c.cells[0].Data, nul);
    EXPECT_EQ(c.cells[1].Formula, "=A" + nul + "B");
    EXPECT_EQ(c.cells[2].Data, invalid);
    EXPECT_EQ(c.cells[3].Data, std::string(1999, 'a'));
    EXPECT_EQ(c.cells[4].Data, std::string(1999, 'a') + "\xC3");
    EXPECT_EQ(c.cells[4].Style, std::string(59, 's'));
    EXPECT_EQ(c.source,
              Source("", StyleBlock(0, "Left"),
                     "xl.SetCellValue(1, 1, \"" + nul +
                         "\")\n\n"
                         "xl.SetCellFormula(2, 1, \"=A" +
                         nul +
                         "B\")\n\n"
                         "xl.SetCellValue(1, 2, \"" +
                         invalid +
                         "\")\n\n"
                         "xl.SetCellValue(2, 2, \"" +
                         std::string(1999, 'a') +
                         "\")\n\n"
                         "xl.SetCellValue(3, 2, \"" +
                         std::string(1999, 'a') +
                         "\xC3\")\n"
                         // the ID is longer than a style name holds, so it keeps its own name
                         "xl.SetCellStyleID(3, 2, \"" +
                         std::string(59, 's') + "\")\n\n"));
}

TEST(HostileValues, AFiftyMegabyteValueKeepsItsFirstTwoThousandBytes) {
    const std::size_t size = 50u << 20;
    const std::string formula = "=" + std::string(1 << 20, 'F');
    std::string value;
    std::string workbook = OneSheetWritten(size + formula.size() + 200, [&](std::string& text) {
        text += "   <Row><Cell><Data ss:Type=\"String\">";
        const std::size_t at = text.size();
        text.resize(at + size, 'v');
        for (std::size_t i = 0; i < size; i += 1000) {
            text[at + i] = static_cast<char>('0' + (i / 1000) % 10);
        }
        value = text.substr(at, 2000);
        text += "</Data></Cell>" + Cell(" ss:Formula=\"" + formula + "\"", "Number", "1") +
                "</Row>\r\n";
    });
    const Converted c = ConvertWorkbook(std::move(workbook));
    ASSERT_EQ(c.cells.size(), 2u);
    EXPECT_EQ(c.cells[0].Data, value);
    EXPECT_EQ(c.cells[1].Formula, formula.substr(0, 2000));
    EXPECT_EQ(c.cells[1].Data, "");
    EXPECT_EQ(c.source,
              Source("", "",
                     "xl.SetCellValue(1, 1, \"" + value + "\")\n\n" + "xl.SetCellFormula(2, 1, \"" +
                         formula.substr(0, 2000) + "\")\n\n"));
}

TEST(HostileValues, AMillionEmptyRowsEachCountAsARow) {
    const char* empties[] = {"<Row/>", "<Row ss:AutoFitHeight=\"0\"/>", "<Row></Row>",
                             "<Row ss:Height=\"15\"></Row>"};
    const Converted c = ConvertWorkbook(OneSheetWritten(30u << 20, [&](std::string& text) {
        for (int i = 0; i < 1000000; ++i) {
            text += "   ";
            text += empties[i % 4];
            text += "\r\n";
        }
        text += "   <Row>" + Cell("", "Number", "1") + "</Row>\r\n";
    }));
    EXPECT_EQ(Places(c.cells), (std::vector<Place>{{1000001, 1}}));
    EXPECT_EQ(c.source, Source("", "", "xl.SetCellValue(1, 1000001, 1)\n\n"));
}

TEST(HostileValues, HugeAndNegativeIndexesSaturateOrStayOutsideTheWorksheet) {
    const std::string big = "99999999999999999999";
    struct Case {
        const char* name;
        std::string table;
        std::vector<Place> cells;
        std::vector<std::int64_t> columns; // Col of every column record
    };
    const auto two = [](const std::string& first) {
        return "   <Row>" + first + Cell("", "Number", "2") + "</Row>\r\n";
    };
    const Case cases[] = {
        {"row index -5",
         "   <Row ss:Index=\"-5\">" + Cell("", "Number", "1") + "</Row><Row>" +
             Cell("", "Number", "2") + "</Row>\r\n",
         {{-5, 1}, {-4, 1}},
         {}},
        {"row index past the 64-bit range",
         "   <Row ss:Index=\"" + big + "\">" + Cell("", "Number", "1") + "</Row><Row>" +
             Cell("", "Number", "2") + "</Row>\r\n",
         {{kMax, 1}, {kMax, 1}},
         {}},
        {"cell index -5", two(Cell(" ss:Index=\"-5\"", "Number", "1")), {{1, -5}, {1, -4}}, {}},
        {"cell index past the 64-bit range",
         two(Cell(" ss:Index=\"" + big + "\"", "Number", "1")),
         {{1, kMax}, {1, kMax}},
         {}},
        {"merge across past the 64-bit range",
         two(Cell(" ss:MergeAcross=\"" + big + "\"", "Number", "1")),
         {{1, 1}, {1, kMax}},
         {}},
        {"column index -5",
         "   <Column ss:Index=\"-5\"/><Column ss:Width=\"1\"/><Column ss:Width=\"1\" "
         "ss:Span=\"9\"/>\r\n",
         {},
         {1, 2, 3, 4, 5, 6}},
        {"column index past the 64-bit range",
         "   <Column ss:Index=\"" + big + "\"/><Column ss:Width=\"1\"/>\r\n",
         {},
         {}},
        {"column index 0 with a span", "   <Column ss:Index=\"0\" ss:Span=\"2\"/>\r\n", {}, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted converted = ConvertWorkbook(OneSheet(c.table));
        EXPECT_EQ(Places(converted.cells), c.cells);
        std::vector<std::int64_t> columns;
        for (const structColumn& column : converted.columns) {
            columns.push_back(column.Col);
        }
        EXPECT_EQ(columns, c.columns);
    }
}

TEST(HostileValues, ColumnRecordsStopAtTheLastColumnOfAWorksheet) {
    // A span of a trillion columns, and a thousand elements that each start again at column
    // 1 with the widest span, give one record for each of the 16384 columns, not more.
    const std::vector<std::string> tables = {
        "   <Column ss:Width=\"12.5\" ss:Span=\"999999999999\"/><Column ss:Width=\"3\"/>\r\n",
        [] {
            std::string table;
            for (int i = 0; i < 1000; ++i) {
                table += "   <Column ss:Index=\"1\" ss:Width=\"12.5\" ss:Span=\"16383\"/>\r\n";
            }
            return table;
        }(),
    };
    std::string columns;
    for (int col = 1; col <= MaxWorksheetColumn; ++col) {
        columns += "xl.SetColumnWidth(" + std::to_string(col) + ", 12)\n";
    }
    for (const std::string& table : tables) {
        const Converted c = ConvertWorkbook(OneSheet(table));
        ASSERT_EQ(c.columns.size(), static_cast<std::size_t>(MaxWorksheetColumn));
        EXPECT_EQ(c.columns.back().Col, MaxWorksheetColumn);
        EXPECT_EQ(c.source, Source(columns, "", ""));
    }
}

TEST(HostileValues, TenThousandWorksheetsAreListedAndEachConverts) {
    std::vector<std::string> sheets;
    for (int i = 1; i <= 10000; ++i) {
        sheets.push_back(Worksheet(
            "S" + std::to_string(i),
            {"  <Table><Row>" + Cell("", "Number", std::to_string(i)) + "</Row></Table>\r\n"}));
    }
    const std::string workbook =
        Workbook(kStyles, std::vector<std::string_view>(sheets.begin(), sheets.end()));
    const Converted last = ConvertWorkbook(workbook, 9999);
    ASSERT_EQ(last.names.size(), 10000u);
    for (std::size_t i = 0; i < last.names.size(); ++i) {
        ASSERT_EQ(last.names[i], "S" + std::to_string(i + 1));
    }
    EXPECT_EQ(last.source, Source("", "", "xl.SetCellValue(1, 1, 10000)\n\n"));
}

TEST(HostileValues, MarkersWithoutTheirClosingCounterpartsEndEachLoop) {
    // A hundred thousand of each: a search for the closing marker from every opening one
    // would take quadratic time.
    const int n = 100000;
    std::string unclosedSheets, table;
    for (int i = 0; i < n; ++i) {
        unclosedSheets += "<Worksheet ss:Name=\"U\">";
        table += "<Row><Cell ss:StyleID=\"s1\"><Data ss:Type=\"Number\">1</Data>";
        table += "<Column ss:Width=\"1\"><ConditionalFormatting x=\"\"><Condition>";
    }
    const WorkbookScan scan = ScanWorkbook(unclosedSheets);
    ASSERT_EQ(scan.Sheets.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(scan.Sheets.back(), "<Worksheet ");
    EXPECT_EQ(scan.SheetNames.back(), "");

    const Converted c = ConvertWorkbook(OneSheet(table));
    EXPECT_TRUE(c.cells.empty());
    EXPECT_TRUE(c.columns.empty());
    EXPECT_EQ(c.source, Source("", "", ""));
}

} // namespace
} // namespace vellorin::hostile
