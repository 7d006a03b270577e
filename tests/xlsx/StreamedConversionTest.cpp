// Converting a worksheet as its reader writes its text gives what converting the whole text
// gives: for packages of every shape, when the quick reader gives up half-way, for binary
// workbooks, and over the shared corpora when they are present.

#include "PackageBuilder.h"
#include "TWorksheet.h"
#include "WorkbookSource.h"
#include "XlsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Where two long texts first differ, a line of each, instead of the whole texts.
testing::AssertionResult SameText(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    const auto differ =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    const auto lineOf = [](const std::string& text, std::size_t at) {
        const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
        const std::size_t from = begin == std::string::npos ? 0 : begin + 1;
        return text.substr(from, text.find('\n', at) - from);
    };
    const auto at = static_cast<std::size_t>(differ.first - actual.begin());
    return testing::AssertionFailure()
           << "first difference at byte " << at << ":\n  " << lineOf(actual, at) << "\nexpected\n  "
           << lineOf(expected, at);
}

// Every worksheet of the workbook both ways; the number of worksheets compared.
std::size_t ExpectSameBothWays(const std::string& bytes, const std::string& name) {
    const WorkbookSource listing = WorkbookSource::Open(bytes, name);
    const std::size_t count = listing.SheetNames().size();
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(name + " worksheet " + std::to_string(i + 1));
        WorkbookSource held = WorkbookSource::Open(bytes, name);
        WorkbookSource::SheetTexts texts = held.TakeSheet(i);
        TWorksheet whole;
        whole.Convert(std::move(texts.Sheet), std::move(texts.Styles));
        WorkbookSource streamed = WorkbookSource::Open(bytes, name);
        TWorksheet inPieces;
        streamed.ConvertSheetInto(i, inPieces);
        EXPECT_TRUE(SameText(inPieces.SourceCode(), whole.SourceCode()));
    }
    return count;
}

// Rows enough for several stretches of text, with the value of the last formula as given.
std::string LongSheet(int count, const std::string& lastValue) {
    std::string rows;
    for (int r = 1; r <= count; ++r) {
        const std::string n = std::to_string(r);
        rows += "<row r=\"" + n + "\"" + (r % 7 == 0 ? " ht=\"30\" customHeight=\"1\"" : "") +
                "><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>text " + n + "</t></is></c><c r=\"C" + n + "\"><f>A" +
                n + "*2</f><v>" + (r == count ? lastValue : n) + "</v></c></row>";
    }
    return rows;
}

TEST(StreamedConversion, PackagesConvertAsTheirWholeText) {
    struct Case {
        const char* Name;
        std::string Rows, Before, After;
    };
    const std::vector<Case> cases = {
        {"long sheet", LongSheet(12000, "24000"),
         "<cols><col min=\"2\" max=\"2\" width=\"30\" "
         "customWidth=\"1\"/></cols>",
         "<mergeCells count=\"1\"><mergeCell ref=\"D1:E2\"/></mergeCells>"},
        // Character data the quick reader leaves to expat, which then reads the part again;
        // the part is long enough for rows to have gone on before the quick reader meets it.
        {"quick reader gives up at the end", LongSheet(40000, "<![CDATA[80000]]>"), "", ""},
        {"no rows", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        WorkbookParts parts;
        parts.AddSheet("Data", WorksheetXml(c.Rows, c.Before, c.After));
        parts.AddSheet("Second", WorksheetXml("<row r=\"3\"><c r=\"C3\"><v>1</v></c></row>"));
        EXPECT_EQ(ExpectSameBothWays(parts.Zip(), "book.xlsx"), 2u);
    }
}

TEST(StreamedConversion, BinaryWorkbooksConvertAsTheirWholeText) {
    std::string records;
    for (std::uint16_t r = 0; r < 9000; ++r) {
        for (std::uint16_t c = 0; c < 3; ++c) {
            records += Record(0x0203, U16(r) + U16(c) + U16(0) + F64(r * 0.5 + c)); // NUMBER
        }
    }
    const std::string bytes =
        CompoundFileWith(WorkbookStream({{"Numbers", records}, {"Empty", ""}}));
    EXPECT_EQ(ExpectSameBothWays(bytes, "book.xls"), 2u);
}

TEST(StreamedConversion, CorpusWorkbooksConvertAsTheirWholeText) {
    const fs::path shared = fs::path(VELLORIN_SOURCE_DIR) / ".." / "shared";
    bool anyFolder = false;
    for (const char* folder : {"corpus-xls", "corpus-xlsx", "corpus"}) {
        if (!fs::is_directory(shared / folder)) {
            continue;
        }
        anyFolder = true;
        std::size_t sheets = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(shared / folder)) {
            const std::string extension = entry.path().extension().string();
            if (extension == ".xls" || extension == ".xlsx" || extension == ".xml") {
                sheets += ExpectSameBothWays(FileBytes(entry.path()), entry.path().string());
            }
        }
        EXPECT_GT(sheets, 0u) << "no worksheets in the workbooks of " << shared / folder;
    }
    if (!anyFolder) {
        GTEST_SKIP() << "no corpus folders at " << shared;
    }
}

} // namespace
} // namespace vellorin::test
