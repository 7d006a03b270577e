// Each folder under golden/ holds a workbook (input.xml) and the source its first worksheet
// converts to (expected.txt).

#include "FileText.h"
#include "TestSupport.h"
#include "WorkbookScan.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vellorin {
namespace {

// Each name is a folder under VELLORIN_GOLDEN_DIR, so adding a case needs only a folder with
// input.xml and expected.txt.
const char* const kGoldenCases[] = {
    "worked-example",
    "kept-merges-and-styles",
};

class Golden : public testing::TestWithParam<const char*> {};

// Only the workbook is decoded; expected.txt is read raw, so its bytes, line endings included,
// must match SourceCode exactly.
TEST_P(Golden, ConvertsToTheExpectedSource) {
    const std::filesystem::path folder = std::filesystem::path(VELLORIN_GOLDEN_DIR) / GetParam();
    const std::string input = WorkbookTextFromBytes(ReadWholeFile((folder / "input.xml").string()));
    const std::string expected = ReadWholeFile((folder / "expected.txt").string());
    TWorksheet sheet;
    test::Convert(sheet, input);
    EXPECT_EQ(sheet.SourceCode(), expected);
}

// Each case name becomes the test name, and hyphens are replaced because googletest test names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Golden, testing::ValuesIn(kGoldenCases),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace vellorin
