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
        // Negative serials count back from serial 0 (1899-12-31, 1904-01-01), with the time
        // of day forward from midnight; Excel's own saves show the first two.
        {-12345.6789, false, "1866-03-13T07:42:23.040"},
        {-1.2, false, "1899-12-29T19:12:00.000"},
        {-1, false, "1899-12-30T00:00:00.000"},
        {-0.25, false, "1899-12-30T18:00:00.000"},
        {-693594, false, "0001-01-01T00:00:00.000"},
        {-1, true, "1903-12-31T00:00:00.000"},
        {-695055, true, "0001-01-01T00:00:00.000"},
    };
    for (const auto& c : cases) {
        const auto text = ExcelDateTimeText(c.serial, c.date1904);
        ASSERT_TRUE(text) << c.serial;
        EXPECT_EQ(*text, c.text) << c.serial << (c.date1904 ? " (1904)" : "");
    }
    EXPECT_FALSE(ExcelDateTimeText(-693594.5, false));
    EXPECT_FALSE(ExcelDateTimeText(-695056, true));
    EXPECT_FALSE(ExcelDateTimeText(2958466, false));
}

// Excel's own spellings, each seen in a 2003 file Excel wrote: 15 digits where they read
// back the same double, else 17; mantissa and exponent below 0.1 and from 1E+17 on.
TEST(ExcelNumberText, SpellsNumbersAsExcelDoes) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {4.92, "4.92"},
        {-12345.67891, "-12345.67891"},
        {0.89120736006143542, "0.89120736006143542"},
        {2.9999900000000004, "2.9999900000000004"},
        {1e-5, "1.0000000000000001E-5"},
        {-0.0768, "-7.6799999999999993E-2"},
        {0.0625, "6.25E-2"},
        {1.23456789e22, "1.23456789E+22"},
        {1.6e19, "1.6E+19"},
        {4.0947118061319582e231, "4.0947118061319582E+231"},
        {1e16, "10000000000000000"},
        {1e17, "1E+17"},
        {-0.0, "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExcelNumberText(c.value), c.text) << c.text;
    }
}

// A package's spelling stays when it is one Excel writes for that double (Excel chose
// between 15 and 17 digits itself); any other is spelled afresh.
TEST(ExcelNumberText, KeepsExcelsOwnSpellingAndRespellsOthers) {
    const struct {
        const char* spelling;
        const char* text;
    } cases[] = {
        {"2.5099999999999998", "2.5099999999999998"}, // Excel's 17 digits
        {"2.51", "2.51"},                             // Excel's 15
        {"0.08", "0.08"},                             // Excel's 15, plain from 0.01 on
        {"6.25E-2", "6.25E-2"},
        {"1e-05", "1.0000000000000001E-5"},
        {"1.0000000000000001E-5", "1.0000000000000001E-5"},
        {"1.0000000000000001e-05", "1.0000000000000001E-5"},
        {"0.010000000000000000208", "1E-2"},
        {"1.23456789e+22", "1.23456789E+22"},
        {"0.53900000000000003", "0.53900000000000003"},
        {"0.5390000000000000", "0.539"},
        {"+12", "12"},
        {" 12 ", "12"},
        {"012.50", "12.5"},
        {"1E3", "1000"},
        {"05", "5"},
        {"0.005", "5.0000000000000001E-3"},         // 17 digits below 0.01
        {"10000000000000000", "10000000000000000"}, // plain below 1E+17
        {"100000000000000000", "1E+17"},
        {"0.1234567890123456", "0.12345678901234559"}, // 16 digits: Excel writes 17
    };
    for (const auto& c : cases) {
        const auto value = ParseNumber(c.spelling);
        ASSERT_TRUE(value) << c.spelling;
        EXPECT_EQ(ExcelNumberText(c.spelling, *value), c.text) << c.spelling;
    }
}

TEST(IsoDateTimeText, ReadsDatesOfTypeDWithoutTheirZone) {
    const struct {
        const char* iso;
        const char* text; // nullptr: not a date
    } cases[] = {
        {"2024-02-29T13:45:30Z", "2024-02-29T13:45:30.000"},
        {"2024-02-29T13:45:30.25+02:00", "2024-02-29T13:45:30.250"},
        {"2024-02-29T13:45:30.123456", "2024-02-29T13:45:30.123"},
        {"2024-02-29", "2024-02-29T00:00:00.000"},
        {"2024-02-29T13:45", "2024-02-29T13:45:00.000"},
        {"13:45:30", "1899-12-31T13:45:30.000"},
        {"yesterday", nullptr},
        {"2024-02-29Tnoon", nullptr},
    };
    for (const auto& c : cases) {
        const auto text = IsoDateTimeText(c.iso);
        if (c.text) {
            ASSERT_TRUE(text) << c.iso;
            EXPECT_EQ(*text, c.text) << c.iso;
        } else {
            EXPECT_FALSE(text) << c.iso;
        }
    }
}

TEST(DecodedEscapes, DecodesWhatXmlCannotHoldAndEscapedUnderscores) {
    const struct {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"line1_x000D_\nline2", "line1\r\nline2"},
        {"tab_x0009_", "tab\t"},
        {"_x005F_x000D_", "_x000D_"}, // an escaped underscore, then plain text
        {"_x00e9_t_x00E9_", "\xC3\xA9t\xC3\xA9"},
        {"_xD83D__xDE00_", "\xF0\x9F\x98\x80"}, // a surrogate pair
        {"_xD83D_", "_xD83D_"},                 // half a pair stays as written
        {"_x0001_", "_x0001_"},                 // XML cannot hold it
        {"_x12G4_ _x123_ x_", "_x12G4_ _x123_ x_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodedEscapes(c.escaped), c.text) << c.escaped;
    }
}
