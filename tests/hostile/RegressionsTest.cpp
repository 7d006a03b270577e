// The inputs that the fuzz targets once failed on, and their seeds, replayed through the
// same checks the targets make. A new finding of `make fuzz` lands in regressions/.

#include "ConvertChecks.h"
#include "HostileSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vellorin::hostile {
namespace {

std::vector<fs::path> InputsOf(const std::string& target) {
    std::vector<fs::path> files;
    for (const fs::path& folder : {fs::path(VELLORIN_REGRESSIONS_DIR) / target,
                                   fs::path(VELLORIN_FUZZ_SEEDS_DIR) / target}) {
        if (!fs::is_directory(folder)) {
            continue;
        }
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzRegressions, WorkbookInputsPassTheChecks) {
    const auto files = InputsOf("workbook");
    EXPECT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        fuzz::ConvertWorkbookBytes(ReadBytes(file));
    }
}

TEST(FuzzRegressions, WorksheetInputsPassTheChecks) {
    const auto files = InputsOf("worksheet");
    EXPECT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        fuzz::ConvertWorksheetAndStyles(ReadBytes(file));
    }
}

} // namespace
} // namespace vellorin::hostile
