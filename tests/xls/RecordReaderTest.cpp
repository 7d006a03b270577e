// The pieces of record data every reader shares: range lists read only as far as the data
// goes.

#include "RecordReader.h"
#include "XlsFixture.h"

#include <gtest/gtest.h>

namespace vellorin::test {
namespace {

// Eight bytes per range, in the order the reader fills them: first row, last row, first column,
// last column, each a little-endian 16-bit value.
std::string Range(std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2) {
    return U16(r1) + U16(r2) + U16(c1) + U16(c2);
}

TEST(RecordReader, RangeListsStopAtTheEndOfTheData) {
    struct Case {
        const char* Name;
        std::string Data;
        std::size_t At;
        std::size_t Expected;
    };
    const std::string two = Range(0, 2, 0, 0) + Range(4, 4, 1, 3);
    // Each case gives the data, the offset of the 16-bit count and how many ranges should come
    // back; cutting `two` to 15 bytes leaves the first 8-byte range whole and the second one byte
    // short, so only one is read.
    const std::vector<Case> cases = {
        {"whole list after a prefix", "xyz" + U16(2) + two, 3, 2},
        {"count claims more than the data holds", U16(5) + two, 0, 2},
        {"last range cut short", U16(2) + two.substr(0, 15), 0, 1},
        {"no count", std::string("\x01", 1), 0, 0},
        {"offset past the data", U16(1) + two, 40, 0},
    };
    for (const Case& c : cases) {
        const std::vector<xls::CellRange> ranges = xls::ReadRanges(c.Data, c.At);
        ASSERT_EQ(ranges.size(), c.Expected) << c.Name;
        // The second range is checked field by field against Range(4, 4, 1, 3) only when both
        // ranges were read.
        if (c.Expected == 2) {
            EXPECT_EQ(ranges[1].FirstRow, 4) << c.Name;
            EXPECT_EQ(ranges[1].LastRow, 4) << c.Name;
            EXPECT_EQ(ranges[1].FirstCol, 1) << c.Name;
            EXPECT_EQ(ranges[1].LastCol, 3) << c.Name;
        }
    }
}

} // namespace
} // namespace vellorin::test
