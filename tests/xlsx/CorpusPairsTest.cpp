// Workbooks that Excel saved twice, as .xlsx and as XML Spreadsheet 2003: converting the
// package must give what converting Excel's own 2003 file gives. Runs when the shared
// folder of such pairs is present.

#include "TWorksheet.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;

const fs::path PairsFolder = fs::path(VELLORIN_SOURCE_DIR) / ".." / "shared" / "corpus-xlsx";

// Worksheets whose 2003 twin Excel did not write the way this reader does, each with why.
const std::set<std::string> KnownDifferences = {
    "artifacts_wps_write/1", // the 2003 twin was written by another program, not by Excel
    "cell_style_simple/1",   // Excel 2011 rounded theme colours to a palette of its own
};

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Source(WorkbookSource& source, std::size_t i) {
    WorkbookSource::SheetTexts texts = source.Sheet(i);
    TWorksheet worksheet;
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
    return worksheet.SourceCode();
}

TEST(CorpusPairs, PackagesConvertLikeExcelsOwn2003Saves) {
    if (!fs::is_directory(PairsFolder)) {
        GTEST_SKIP() << "no pairs at " << PairsFolder;
    }
    int sheets = 0;
    int same = 0;
    std::set<std::string> known;
    for (const fs::directory_entry& entry : fs::directory_iterator(PairsFolder)) {
        if (entry.path().extension() != ".xlsx") {
            continue;
        }
        const std::string stem = entry.path().stem().string();
        fs::path twin = entry.path();
        twin.replace_extension(".xml");
        WorkbookSource package = WorkbookSource::Open(Bytes(entry.path()), entry.path().string());
        WorkbookSource text = WorkbookSource::Open(Bytes(twin), twin.string());
        ASSERT_EQ(package.SheetNames(), text.SheetNames()) << stem;
        for (std::size_t i = 0; i < text.SheetNames().size(); ++i) {
            const std::string key = stem + "/" + std::to_string(i + 1);
            ++sheets;
            const bool equal = Source(package, i) == Source(text, i);
            same += equal ? 1 : 0;
            if (KnownDifferences.contains(key)) {
                known.insert(key);
                EXPECT_FALSE(equal) << key << " now matches: take it off KnownDifferences";
            } else {
                EXPECT_TRUE(equal) << key << " differs from Excel's 2003 save";
            }
        }
    }
    ASSERT_GT(sheets, 0) << "no pairs in " << PairsFolder;
    EXPECT_EQ(known, KnownDifferences) << "a known difference names no worksheet of the pairs";
    std::cout << same << " of " << sheets << " worksheets identical\n";
}

} // namespace
} // namespace vellorin::test
