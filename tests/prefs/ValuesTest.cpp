// Reading, assigning and removing values in memory.

#include "PrefsFolder.h"

#include <QFileInfo>

#include <cstdint>
#include <limits>

using PrefsValues = PrefsFolder;

// The loop covers a header that is absent and a header that exists but lacks the key. Each of the
// four read forms must return exactly the default it was given.
TEST_F(PrefsValues, EveryReadFormGivesItsDefaultWhenAnyLinkIsMissing) {
    auto prefs = Store();
    prefs.SetIntegerValue("MainWindow", "Top", 5);
    // No header, then a header without the key.
    for (const char* header : {"Other", "MainWindow"}) {
        // Two different defaults are used, so a read that always returned 0 could not pass.
        EXPECT_EQ(prefs.IntegerValue(header, "Left", 0), 0) << header;
        EXPECT_EQ(prefs.IntegerValue(header, "Left", -7), -7) << header;
        EXPECT_EQ(prefs.StringValue(header, "Left", "dflt"), "dflt") << header;
        EXPECT_EQ(prefs.DoubleValue(header, "Left", 1.5), 1.5) << header;
        // Both boolean defaults are checked, for the same reason as the two integer defaults.
        EXPECT_TRUE(prefs.BooleanValue(header, "Left", true)) << header;
        EXPECT_FALSE(prefs.BooleanValue(header, "Left", false)) << header;
    }
}

TEST_F(PrefsValues, AssignedValuesReadBackAtOnceAndReplaceEarlierOnes) {
    auto prefs = Store();
    prefs.SetStringValue("H", "s", "first");
    prefs.SetIntegerValue("H", "i", 1);
    prefs.SetDoubleValue("H", "d", 0.25);
    prefs.SetBooleanValue("H", "b", true);
    EXPECT_EQ(prefs.StringValue("H", "s", ""), "first");
    EXPECT_EQ(prefs.IntegerValue("H", "i", 0), 1);
    EXPECT_EQ(prefs.DoubleValue("H", "d", 0), 0.25);
    EXPECT_TRUE(prefs.BooleanValue("H", "b", false));

    prefs.SetStringValue("H", "s", "second");
    prefs.SetIntegerValue("H", "i", -2);
    prefs.SetDoubleValue("H", "d", -0.5);
    prefs.SetBooleanValue("H", "b", false);
    EXPECT_EQ(prefs.StringValue("H", "s", ""), "second");
    EXPECT_EQ(prefs.IntegerValue("H", "i", 0), -2);
    EXPECT_EQ(prefs.DoubleValue("H", "d", 0), -0.5);
    EXPECT_FALSE(prefs.BooleanValue("H", "b", true));
    // Assigning another type replaces the item's type as well.
    prefs.SetStringValue("H", "i", "now text");
    // After the type change, the integer read gets its default, 99, because the item is now text.
    EXPECT_EQ(prefs.IntegerValue("H", "i", 99), 99);
    EXPECT_EQ(prefs.StringValue("H", "i", ""), "now text");
    // Nothing reaches the disk before SaveData.
    EXPECT_FALSE(QFileInfo::exists(PrefsFile()));
}

TEST_F(PrefsValues, ValuesSurviveASaveAndAFreshStoreExactly) {
    // 2^63−1 has no exact double, so the exact match after a reload shows the integers were not
    // rounded through a double.
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    {
        auto prefs = Store();
        prefs.SetIntegerValue("Limits", "min", min);
        prefs.SetIntegerValue("Limits", "max", max);
        // 0.1 has no exact binary form, so reading back the identical double shows the full
        // precision survives the file.
        prefs.SetDoubleValue("Limits", "tenth", 0.1);
        prefs.SetDoubleValue("Limits", "whole", 3.0);
        // Non-ASCII letters, quotes, a newline and a backslash all need escaping in the file and
        // must come back unchanged.
        prefs.SetStringValue("Text", "unicode", "Grüße, \"quoted\"\n\\ 東京");
        // An empty string is a present value, so the read returns "" rather than the default "x".
        prefs.SetStringValue("Text", "empty", "");
        prefs.SetBooleanValue("Flags", "on", true);
        prefs.SaveData();
    }
    auto prefs = Store();
    EXPECT_TRUE(prefs.LoadError().isEmpty());
    EXPECT_EQ(prefs.IntegerValue("Limits", "min", 0), min);
    EXPECT_EQ(prefs.IntegerValue("Limits", "max", 0), max);
    EXPECT_EQ(prefs.DoubleValue("Limits", "tenth", 0), 0.1);
    // A whole floating-point value stays floating-point in the file.
    EXPECT_NE(ReadFile(PrefsFile()).find("\"whole\": 3.0"), std::string::npos);
    EXPECT_EQ(prefs.StringValue("Text", "unicode", "x"), "Grüße, \"quoted\"\n\\ 東京");
    EXPECT_EQ(prefs.StringValue("Text", "empty", "x"), "");
    EXPECT_TRUE(prefs.BooleanValue("Flags", "on", false));
}

TEST_F(PrefsValues, ItemsOfAnotherTypeReadAsTheDefaultExceptNumbers) {
    // The hand-written file holds one item of each JSON kind, to show which conversions the read
    // forms accept.
    WriteFile(PrefsFile(), R"({"Vellorin": {"H": {
        "text": "12", "int": 7, "float": 2.9, "negative": -2.9, "flag": true,
        "huge": 18446744073709551615, "giant": 1e300, "list": [1], "object": {"a": 1},
        "none": null}}})");
    auto prefs = Store();
    EXPECT_EQ(prefs.IntegerValue("H", "text", -1), -1);
    // Floating values read as integers drop their fraction toward zero: 2.9 gives 2 and -2.9 gives
    // -2.
    EXPECT_EQ(prefs.IntegerValue("H", "float", -1), 2);
    EXPECT_EQ(prefs.IntegerValue("H", "negative", -1), -2);
    EXPECT_EQ(prefs.IntegerValue("H", "flag", -1), -1);
    // A value beyond the int64 range, whether written as a whole number or as 1e300, reads as the
    // default and is not clamped.
    EXPECT_EQ(prefs.IntegerValue("H", "huge", -1), -1);
    EXPECT_EQ(prefs.IntegerValue("H", "giant", -1), -1);
    // An integer reads as a double, but the text "12" is not parsed as a number.
    EXPECT_EQ(prefs.DoubleValue("H", "int", -1), 7.0);
    EXPECT_EQ(prefs.DoubleValue("H", "text", -1), -1);
    // Strings and booleans take no conversion: the number 7 is neither text nor true.
    EXPECT_EQ(prefs.StringValue("H", "int", "d"), "d");
    EXPECT_FALSE(prefs.BooleanValue("H", "int", false));
    // Arrays, objects and null give the default for every read form.
    for (const char* key : {"list", "object", "none"}) {
        EXPECT_EQ(prefs.IntegerValue("H", key, -1), -1) << key;
        EXPECT_EQ(prefs.StringValue("H", key, "d"), "d") << key;
        EXPECT_TRUE(prefs.BooleanValue("H", key, true)) << key;
    }
}

TEST_F(PrefsValues, RemovalsTakeOnlyWhatExists) {
    auto prefs = Store();
    prefs.SetIntegerValue("A", "x", 1);
    prefs.SetIntegerValue("A", "y", 2);
    prefs.SetIntegerValue("B", "z", 3);
    // The formatted text taken before the removals lets the test compare the whole document, not
    // just a few reads.
    const std::string before = prefs.FormattedText();

    prefs.RemoveItem("A", "missing");
    prefs.RemoveItem("Missing", "x");
    prefs.RemoveHeader("Missing");
    // The header comes first and the key second, so swapping them finds nothing to remove.
    prefs.RemoveItem("x", "A"); // a key is not a header
    EXPECT_EQ(prefs.FormattedText(), before);

    prefs.RemoveItem("A", "x");
    EXPECT_EQ(prefs.IntegerValue("A", "x", 0), 0);
    EXPECT_EQ(prefs.IntegerValue("A", "y", 0), 2);
    // Removing a header takes all of its items with it.
    prefs.RemoveHeader("B");
    EXPECT_EQ(prefs.IntegerValue("B", "z", 0), 0);
    EXPECT_EQ(prefs.FormattedText(),
              "{\n  \"Vellorin\": {\n    \"A\": {\n      \"y\": 2\n    }\n  }\n}\n");
    // Removals, like assignments, change only memory.
    EXPECT_FALSE(QFileInfo::exists(PrefsFile()));
}
