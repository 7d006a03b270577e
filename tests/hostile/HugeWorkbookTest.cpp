// A workbook of VELLORIN_HUGE_MB megabytes (64 by default; 1024 for the full run) written
// to a temporary folder, converted by vellorin-convert, and its source compared byte for
// byte with the source the rows must give. The workbook and the source are removed after.
// VELLORIN_HUGE_WRAP runs the converter under a command such as "/usr/bin/time -v", whose
// report is shown.

#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>

namespace vellorin::hostile {
namespace {

const std::string kTableStart = "  <Table ss:ExpandedColumnCount=\"8\" x:FullRows=\"1\">\r\n"
                                "   <Column ss:Width=\"80.25\"/>\r\n"
                                "   <Column ss:Width=\"54\" ss:Span=\"2\"/>\r\n";

const std::string kAfterTable =
    "  </Table>\r\n"
    "  <ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
    "   <Range>C1:C1048576</Range>\r\n"
    "   <Condition>\r\n"
    "    <Qualifier>Greater</Qualifier>\r\n"
    "    <Value1>1000</Value1>\r\n"
    "    <Format Style='background:#FFC7CE'/>\r\n"
    "   </Condition>\r\n"
    "  </ConditionalFormatting>\r\n"
    "  <WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">\r\n"
    "   <Selected/>\r\n"
    "  </WorksheetOptions>\r\n";

// Every hundredth row skips a row number and says so with ss:Index.
std::int64_t RowNumber(std::int64_t written) {
    return written + written / 100;
}

std::string RowElement(std::int64_t written) {
    const std::int64_t r = RowNumber(written);
    const std::string n = std::to_string(r);
    std::string row = written % 100 == 0
                          ? "   <Row ss:Index=\"" + n + "\" ss:AutoFitHeight=\"0\">\r\n"
                          : std::string("   <Row ss:AutoFitHeight=\"0\">\r\n");
    row += "    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">Item " + n + "</Data></Cell>\r\n";
    row += "    <Cell><Data ss:Type=\"Number\">" + n + ".5</Data></Cell>\r\n";
    row += "    <Cell ss:Formula=\"=RC[-1]*2\"><Data ss:Type=\"Number\">" +
           std::to_string(2 * r + 1) + "</Data></Cell>\r\n";
    row += "    <Cell ss:MergeAcross=\"1\" ss:StyleID=\"s22\"/>\r\n";
    row += "    <Cell ss:Index=\"7\"><Data "
           "ss:Type=\"DateTime\">2026-12-01T00:00:00.000</Data></Cell>\r\n";
    return row + "   </Row>\r\n";
}

std::string RowSource(std::int64_t written) {
    const std::string r = std::to_string(RowNumber(written));
    return "xl.SetCellValue(1, " + r + ", \"Item " + r + "\")\n" + "xl.SetCellStyleID(1, " + r +
           ", \"KXS000000\")\n\n" + "xl.SetCellValue(2, " + r + ", " + r + ".5)\n\n" +
           "xl.SetCellFormula(3, " + r + ", \"=RC[-1]*2\")\n\n" + "xl.SetCellMergeAcross(4, " + r +
           ", 1)\n" + "xl.SetCellStyleID(4, " + r + ", \"KXS000001\")\n\n" + "xl.SetCellValue(7, " +
           r + ", \"2026-12-01T00:00:00.000\")\n\n";
}

// Writes the workbook; returns the number of rows written.
std::int64_t WriteWorkbook(const fs::path& path, std::uint64_t bytes) {
    const std::string whole = Workbook(
        ExcelStyles(), {Worksheet("Ledger", {kTableStart, "@ROWS@", kAfterTable}),
                        Worksheet("Notes", {"  <Table><Row><Cell><Data ss:Type=\"String\">n</Data>"
                                            "</Cell></Row></Table>\r\n"})});
    const std::size_t split = whole.find("@ROWS@");
    std::ofstream out(path, std::ios::binary);
    out << whole.substr(0, split);
    std::uint64_t written = whole.size();
    std::int64_t rows = 0;
    std::string chunk;
    while (written < bytes) {
        chunk.clear();
        while (chunk.size() < (1u << 20) && written + chunk.size() < bytes) {
            chunk += RowElement(++rows);
        }
        out << chunk;
        written += chunk.size();
    }
    out << whole.substr(split + 6);
    EXPECT_TRUE(out.good());
    return rows;
}

// Compares the file with the expected text as it is produced, a megabyte at a time.
class StreamCompare {
public:
    explicit StreamCompare(const fs::path& path) : mIn(path, std::ios::binary) {}

    bool Next(const std::string& expected) {
        mBuffer.resize(expected.size());
        mIn.read(mBuffer.data(), static_cast<std::streamsize>(expected.size()));
        mBuffer.resize(static_cast<std::size_t>(mIn.gcount()));
        if (mBuffer != expected) {
            std::size_t at = 0;
            while (at < mBuffer.size() && mBuffer[at] == expected[at]) {
                ++at;
            }
            ADD_FAILURE() << "the source differs at byte " << mOffset + at << ": expected \""
                          << expected.substr(at, 120) << "\", found \"" << mBuffer.substr(at, 120)
                          << "\"";
            return false;
        }
        mOffset += expected.size();
        return true;
    }
    bool AtEnd() { return mIn.peek() == std::char_traits<char>::eof(); }

private:
    std::ifstream mIn;
    std::string mBuffer;
    std::uint64_t mOffset = 0;
};

TEST(HugeWorkbook, ConvertsToExactlyTheSourceOfItsRows) {
    const char* sizeText = std::getenv("VELLORIN_HUGE_MB");
    const std::uint64_t megabytes =
        sizeText && *sizeText ? std::strtoull(sizeText, nullptr, 10) : 64;
    ASSERT_GT(megabytes, 0u);
    const char* wrap = std::getenv("VELLORIN_HUGE_WRAP");

    TempFolder folder;
    const fs::path book = folder.Path() / "huge.xml";
    const fs::path source = folder.Path() / "huge.txt";
    const fs::path report = folder.Path() / "report.txt";
    const std::int64_t rows = WriteWorkbook(book, megabytes << 20);
    std::cout << "workbook: " << fs::file_size(book) << " bytes, " << rows << " rows\n";

    const auto start = std::chrono::steady_clock::now();
    const std::string command = std::string(wrap ? wrap : "") + " '" + VELLORIN_CONVERT_BIN +
                                "' '" + book.string() + "' -o '" + source.string() + "' 2>'" +
                                report.string() + "'";
    const int status = std::system(command.c_str());
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    std::cout << "converted in " << seconds.count() << " s\n" << ReadBytes(report);
    fs::remove(book);
    ASSERT_EQ(status, 0);

    const std::string whole = Source("xl.SetColumnWidth(1, 80)\nxl.SetColumnWidth(2, 54)\n"
                                     "xl.SetColumnWidth(3, 54)\nxl.SetColumnWidth(4, 54)\n",
                                     ExcelStyleBlocks(), "@CELLS@",
                                     "xl.AddConditionalFormat(\"C1:C1048576\")\n"
                                     "xl.AddConFormatCondition(3)\n"
                                     "xl.AddConFormatConditionValue(\"1000\")\n"
                                     "xl.SetConFormatConditionBackColor(\"#FFC7CE\")\n"
                                     "xl.SetConFormatConditionBorder(false,false,false,false)\n\n");
    const std::size_t split = whole.find("@CELLS@");
    StreamCompare compare(source);
    ASSERT_TRUE(compare.Next(whole.substr(0, split)));
    std::string chunk;
    for (std::int64_t row = 1; row <= rows;) {
        chunk.clear();
        while (chunk.size() < (1u << 20) && row <= rows) {
            chunk += RowSource(row++);
        }
        ASSERT_TRUE(compare.Next(chunk));
    }
    ASSERT_TRUE(compare.Next(whole.substr(split + 7)));
    EXPECT_TRUE(compare.AtEnd());
}

} // namespace
} // namespace vellorin::hostile
