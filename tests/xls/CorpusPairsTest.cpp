// Workbooks that Excel saved twice, as .xls and as XML Spreadsheet 2003: converting the
// binary workbook must give what converting Excel's own 2003 file gives. Runs when the
// shared folder of such pairs is present.

#include "XlsSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;

const fs::path PairsFolder = fs::path(VELLORIN_SOURCE_DIR) / ".." / "shared" / "corpus-xls";

// Worksheets whose 2003 twin Excel did not write the way this reader does, each with why.
const std::set<std::string> KnownDifferences = {
    // .xls files last saved by Excel for the Mac whose twins Excel for Windows saved from the
    // .xls: column widths in 96-dpi pixels of the default font, where the Mac measures in its
    // own 72-dpi pixels (as the twins of the other Mac files show). Nothing in the .xls tells
    // which machine will save it next.
    "custom_properties/1", "merge_cells/1",      "named_ranges_2011/1", "named_ranges_2011/2",
    "number_format/1",     "number_format/2",    "number_format/3",     "number_format/4",
    "number_format/5",     "rich_text_stress/1",
};

TEST(XlsCorpusPairs, WorkbooksConvertLikeExcelsOwn2003Saves) {
    if (!fs::is_directory(PairsFolder)) {
        GTEST_SKIP() << "no pairs at " << PairsFolder;
    }
    const char* dump = std::getenv("VELLORIN_XLS_DUMP"); // a folder for the sources that differ
    int sheets = 0;
    int same = 0;
    std::set<std::string> known;
    for (const fs::directory_entry& entry : fs::directory_iterator(PairsFolder)) {
        if (entry.path().extension() != ".xls") {
            continue;
        }
        const std::string stem = entry.path().stem().string();
        fs::path twin = entry.path();
        twin.replace_extension(".xml");
        SCOPED_TRACE(stem);
        const std::vector<std::string> textNames = ListText(ReadBytes(twin), twin.string());
        std::vector<std::string> names;
        ASSERT_NO_THROW(names = ListXls(ReadBytes(entry.path()), entry.path().string()));
        EXPECT_EQ(names, textNames);
        for (std::size_t i = 0; i < textNames.size(); ++i) {
            const std::string key = stem + "/" + std::to_string(i + 1);
            ++sheets;
            std::string fromXls;
            try {
                fromXls = ConvertXls(ReadBytes(entry.path()), entry.path().string(), i);
            } catch (const std::exception& e) {
                fromXls = std::string("error: ") + e.what();
            }
            const std::string fromText = ConvertText(ReadBytes(twin), twin.string(), i);
            const bool equal = fromXls == fromText;
            same += equal ? 1 : 0;
            if (!equal && dump) {
                std::ofstream(fs::path(dump) / (stem + "." + std::to_string(i + 1) + ".xls.txt"))
                    << fromXls;
                std::ofstream(fs::path(dump) / (stem + "." + std::to_string(i + 1) + ".xml.txt"))
                    << fromText;
                std::ofstream(fs::path(dump) / (stem + "." + std::to_string(i + 1) + ".parts"))
                    << PackageText(ReadBytes(entry.path()), entry.path().string(), i);
            }
            if (KnownDifferences.contains(key)) {
                known.insert(key);
                EXPECT_FALSE(equal) << key << " now matches: take it off KnownDifferences";
            } else {
                EXPECT_TRUE(equal) << key << " differs from Excel's 2003 save";
            }
        }
    }
    EXPECT_GT(sheets, 0);
    EXPECT_EQ(known, KnownDifferences) << "a known difference names no worksheet of the pairs";
    std::cout << same << " of " << sheets << " worksheets identical\n";
}

} // namespace
} // namespace vellorin::test
