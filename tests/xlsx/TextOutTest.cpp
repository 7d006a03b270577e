// Serial dates as Excel writes them in a 2003 file.

#include "TextOut.h"

#include <gtest/gtest.h>

using namespace vellorin::xlsx;

TEST(ExcelDateTimeText, WritesSerialsOfBothDateSystems) {
    const struct {
        double serial;
        bool date1904;
        const char* text;
    } cases[] = {
        {0, false, "1899-12-31T00:00:00.000"},
        {1.5, false, "1900-01-01T12:00:00.000"},
        {60, false, "1900-02-29T00:00:00.000"}, // the day Excel counts that never was
        {61, false, "1900-03-01T00:00:00.000"},
        {45000.999999999, false, "2023-03-16T00:00:00.000"}, // rounded to the millisecond
        {45000.0416666667, false, "2023-03-15T01:00:00.000"},
        {2958465.999, false, "9999-12-31T23:58:33.600"},
        {0, true, "1904-01-01T00:00:00.000"},
        {1462, true, "1908-01-02T00:00:00.000"},
        {2958465, true, "10004-01-01T00:00:00.000"},
    };
    for (const auto& c : cases) {
        const auto text = ExcelDateTimeText(c.serial, c.date1904);
        ASSERT_TRUE(text) << c.serial;
        EXPECT_EQ(*text, c.text) << c.serial << (c.date1904 ? " (1904)" : "");
    }
    EXPECT_FALSE(ExcelDateTimeText(-1, false));
    EXPECT_FALSE(ExcelDateTimeText(2958466, false));
}
