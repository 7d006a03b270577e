// The file names --all gives the worksheets.

#include "SheetFileName.h"

#include <gtest/gtest.h>

namespace {

using vellorin::SheetFileName;

TEST(SheetFileName, ReplacesWhatAFileNameCannotHoldAndCutsLongNames) {
    const struct {
        std::string name;
        std::string wanted;
    } cases[] = {
        {"Budget", "7-Budget.txt"},
        {"a/b\\c:d*e?f\"g<h>i|j", "7-a_b_c_d_e_f_g_h_i_j.txt"},
        {"tab\there\nline\x7F", "7-tab_here_line_.txt"},
        {"..", "7-...txt"},
        {"", "7-.txt"},
        {"Gr\xC3\xB6\xC3\x9F"
         "e",
         "7-Gr\xC3\xB6\xC3\x9F"
         "e.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SheetFileName(7, c.name, "txt"), c.wanted) << c.name;
    }
    // 199 ASCII bytes and then a two-byte letter: cut before the letter, not inside it.
    const std::string longName = std::string(199, 'x') + "\xC3\xB6" + std::string(50, 'y');
    EXPECT_EQ(SheetFileName(1, longName, "txt"), "1-" + std::string(199, 'x') + ".txt");
}

} // namespace
