// The preferences files that the fuzz target once failed on, and its seeds, replayed.

#include "HostileSupport.h"
#include "PrefsChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vellorin::hostile {
namespace {

TEST(FuzzRegressions, PreferencesInputsPassTheChecks) {
    std::vector<fs::path> files;
    for (const fs::path& folder : {fs::path(VELLORIN_REGRESSIONS_DIR) / "prefs",
                                   fs::path(VELLORIN_FUZZ_SEEDS_DIR) / "prefs"}) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(files.empty());
    TempFolder data;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        fuzz::LoadAssignAndSavePrefs(ReadBytes(file), data.Path().string());
    }
}

} // namespace
} // namespace vellorin::hostile
