// Parts inflated whole: the same text as a stream, damage reported, zip bombs left to the
// stream, and a worksheet whose memory was given back while it was read can still be read
// again the slow way.

#include "Package.h"
#include "PackageBuilder.h"
#include "XlsxError.h"

#include <gtest/gtest.h>

#include <string>

using namespace vellorin;
using namespace vellorin::test;

namespace {

// Rows of numbers that do not repeat, so that they compress as real data does (a few times,
// not a thousand).
std::string VariedRows(std::size_t size, const std::string& lastRowExtra = "") {
    std::string rows;
    std::uint32_t seed = 12345;
    for (int row = 1; rows.size() < size; ++row) {
        rows += "<row r=\"" + std::to_string(row) + "\">";
        for (char col = 'A'; col <= 'E'; ++col) {
            seed = seed * 1103515245 + 12345;
            rows += "<c r=\"" + std::string(1, col) + std::to_string(row) + "\"><v>" +
                    std::to_string(seed % 1000003) + "</v></c>";
        }
        rows += "</row>";
    }
    return rows + "<row>" + lastRowExtra + "<c><v>1</v></c></row>";
}

} // namespace

TEST(InflatedParts, HoldTheTextAStreamGives) {
    const std::string text = WorksheetXml(VariedRows(300000));
    const xlsx::Package package(ZipParts({{"sheet.xml", text}}), "book.xlsx");
    const auto whole = package.Inflate("sheet.xml");
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->Text() == text);
    EXPECT_TRUE(package.Read("sheet.xml") == text);
}

TEST(InflatedParts, AreNotUsedForZipBombsStoredPartsOrPartsPastTheLimit) {
    xlsx::Package package(
        ZipParts({{"bomb.xml", std::string(8 << 20, 'a')}, {"small.xml", VariedRows(100000)}}),
        "book.xlsx");
    EXPECT_FALSE(package.Inflate("bomb.xml")); // a thousand times its compressed size
    EXPECT_FALSE(package.Inflate("missing.xml"));
    EXPECT_TRUE(package.Inflate("small.xml"));
    package.SetPartLimit(1000);
    EXPECT_FALSE(package.Inflate("small.xml"));
    const xlsx::Package stored(ZipParts({{"small.xml", VariedRows(1000)}}, true), "book.xlsx");
    EXPECT_FALSE(stored.Inflate("small.xml"));
}

TEST(InflatedParts, ReportDamagedData) {
    std::string bytes = ZipParts({{"sheet.xml", VariedRows(200000)}});
    // The first entry's data starts after its local header, name and extra field.
    const std::size_t nameLength =
        static_cast<unsigned char>(bytes[26]) | (static_cast<unsigned char>(bytes[27]) << 8);
    const std::size_t extraLength =
        static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
    bytes[30 + nameLength + extraLength + 5000] ^= 0x55;
    const xlsx::Package package(bytes, "book.xlsx");
    try {
        package.Inflate("sheet.xml");
        FAIL() << "no error";
    } catch (const xlsx::XlsxError& e) {
        EXPECT_NE(std::string(e.what()).find("book.xlsx: part sheet.xml is damaged"),
                  std::string::npos)
            << e.what();
    }
}

TEST(InflatedParts, AWorksheetGivenBackWhileReadIsReadAgainWhenItsDataNeedsTheSlowWay) {
    // Megabytes of plain rows are read quickly, and their memory given back, before a comment
    // in the last row sends the reading back to the start.
    const std::string plain = VariedRows(3 << 20);
    const std::string commented = VariedRows(3 << 20, "<!-- a note -->");
    const auto convert = [](const std::string& rows) {
        WorkbookParts parts;
        parts.AddSheet("Sheet1", WorksheetXml(rows));
        parts.Finish();
        return ConvertBytes(parts.Zip());
    };
    const std::string expected = convert(plain);
    EXPECT_NE(expected.find("SaveExcelFile"), std::string::npos);
    EXPECT_TRUE(convert(commented) == expected);
}

TEST(InflatedParts, AreReadWhereTheyLieAsAStreamIsRead) {
    // A deflated part is read in place, a stored one piece by piece: the same rows either
    // way, across many runs, with references decoded, a prefix on the names, and one row
    // longer than a run.
    std::string rows = VariedRows(2 << 20);
    std::string longRow = "<row r=\"99990\">";
    for (int col = 1; longRow.size() < (600 << 10); ++col) {
        longRow += "<c r=\"" + std::to_string(col) +
                   "\" t=\"inlineStr\"><is><t>a &amp; b &#x263A; " + std::to_string(col) +
                   "</t></is></c>";
    }
    rows += longRow + "</row>";
    const auto convert = [](const std::string& sheetData, bool stored) {
        WorkbookParts parts;
        parts.AddSheet("Sheet1", WorksheetXml(sheetData));
        parts.Finish();
        return ConvertBytes(ZipParts(parts.Parts, stored));
    };
    const std::string streamed = convert(rows, true);
    EXPECT_NE(streamed.find("\"a &amp; b \u263A 8892\")"), std::string::npos);
    EXPECT_TRUE(convert(rows, false) == streamed);
}
