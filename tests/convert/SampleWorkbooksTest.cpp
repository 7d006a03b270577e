// Every sample workbook (the project's own, and the real-world collection beside the
// project when it is there) converts without error, the same way every time.

#include "FileText.h"
#include "TWorksheet.h"
#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace vellorin {
namespace {

namespace fs = std::filesystem;

// Collects the .xml files of the examples folder and of the shared corpus folder beside the source
// tree, skipping a folder that is absent. The sort gives a fixed order, which directory_iterator
// does not.
std::vector<fs::path> SampleFiles() {
    std::vector<fs::path> files;
    const fs::path source(VELLORIN_SOURCE_DIR);
    for (const fs::path& folder : {source / "examples", source / ".." / "shared" / "corpus"}) {
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() == ".xml") {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(SampleWorkbooks, EveryWorksheetConvertsStably) {
    const auto files = SampleFiles();
    ASSERT_FALSE(files.empty());
    std::size_t worksheets = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const WorkbookScan scan = ScanWorkbook(WorkbookTextFromBytes(ReadWholeFile(file.string())));
        ASSERT_EQ(scan.Sheets.size(), scan.SheetNames.size());
        // One worksheet is reused across all sheets of a file, while a fresh one converts each
        // sheet. Equal output shows that a conversion keeps nothing from the sheet before it.
        TWorksheet reused;
        for (std::size_t i = 0; i < scan.Sheets.size(); ++i) {
            TWorksheet fresh;
            fresh.Convert(scan.Sheets[i], scan.RawStyles);
            const std::string source = fresh.SourceCode();

            reused.Convert(scan.Sheets[i], scan.RawStyles);
            EXPECT_EQ(reused.SourceCode(), source) << "worksheet " << i + 1;

            // rfind from position 0 can only match at the start, so this is a prefix test.
            EXPECT_EQ(source.rfind("dim fn As FolderItem", 0), 0u);
            EXPECT_TRUE(source.ends_with("\nSaveExcelFile(xl, True)\n"));
            ++worksheets;
        }
    }
    // Fails if every file scanned to no sheets, which would let the loop pass without checking
    // anything.
    EXPECT_GT(worksheets, 0u);
}

TEST(SampleWorkbooks, ProjectSamplesHaveTheirWorksheets) {
    const fs::path examples = fs::path(VELLORIN_SOURCE_DIR) / "examples";
    const WorkbookScan budget = ScanWorkbook(ReadWholeFile((examples / "Budget.xml").string()));
    EXPECT_EQ(budget.SheetNames, (std::vector<std::string>{"Budget", "Notes"}));
    const WorkbookScan grades = ScanWorkbook(ReadWholeFile((examples / "Grades.xml").string()));
    EXPECT_EQ(grades.SheetNames, (std::vector<std::string>{"Grades"}));
}

} // namespace
} // namespace vellorin
