#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

using test::Parse;

const char* const kRow = "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>";

std::string Block(const std::string& inner) {
    return "<ConditionalFormatting xmlns=\"urn:schemas-microsoft-com:office:excel\">" + inner +
           "</ConditionalFormatting>";
}

std::string Condition(const std::string& inner) {
    return "<Condition>" + inner + "</Condition>";
}

TEST(ConditionalFormats, BlocksAndConditionsInDocumentOrder) {
    const auto parsed = Parse(
        "", kRow,
        Block("<Range>R1C1</Range>" + Condition("<Qualifier>Between</Qualifier><Value1>10</Value1>"
                                                "<Value2>20</Value2>")) +
            Block(Condition("<Qualifier>greaterorequal</Qualifier><Value1>5</Value1>") +
                  "<Range>R2C2:R9C2</Range>" + Condition("<Value1>AND(RC&gt;1,RC&lt;5)</Value1>")));
    ASSERT_EQ(parsed.formats.size(), 2u);
    EXPECT_EQ(parsed.formats[0].Range, "R1C1");
    EXPECT_EQ(parsed.formats[1].Range, "R2C2:R9C2");
    ASSERT_EQ(parsed.conditions.size(), 3u);
    EXPECT_EQ(parsed.conditions[0].ConFormatIndex, 0);
    EXPECT_EQ(parsed.conditions[0].Qualifier, 1);
    EXPECT_EQ(parsed.conditions[0].Value1, "10");
    EXPECT_EQ(parsed.conditions[0].Value2, "20");
    EXPECT_EQ(parsed.conditions[1].ConFormatIndex, 1);
    EXPECT_EQ(parsed.conditions[1].Qualifier, 4);
    EXPECT_EQ(parsed.conditions[2].Qualifier, 0);
    EXPECT_EQ(parsed.conditions[2].Value1, "AND(RC&gt;1,RC&lt;5)");
    // The blocks never reach the row reader.
    ASSERT_EQ(parsed.cells.size(), 1u);
}

TEST(ConditionalFormats, QualifierCodes) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"Between", 1},  {"Equal", 2},       {"Greater", 3},    {"GreaterOrEqual", 4},
        {"Less", 5},     {"LessOrEqual", 6}, {"NotBetween", 7}, {"NotEqual", 8},
        {"NOTEQUAL", 8}, {"Unknown", 0},     {"", 0},
    };
    for (const auto& [text, code] : cases) {
        const auto parsed = Parse(
            "", kRow,
            Block(Condition(std::string("<Qualifier>") + text + "</Qualifier><Value1>1</Value1>")));
        ASSERT_EQ(parsed.conditions.size(), 1u);
        EXPECT_EQ(parsed.conditions[0].Qualifier, code) << text;
    }
}

TEST(ConditionalFormats, FormatStyles) {
    struct Expected {
        const char* backcolor;
        bool bold, top, bottom, left, right;
    };
    const std::pair<const char*, Expected> cases[] = {
        {"color:#9C0006;background:#FFC7CE", {"#FFC7CE", false, false, false, false, false}},
        {"background:#FFFF00", {"#FFFF00", false, false, false, false, false}},
        {"background:red;", {"red", false, false, false, false, false}},
        {"border:.5pt solid windowtext", {"", false, true, true, true, true}},
        {"border-top:1.0pt solid windowtext", {"", false, false, false, false, false}},
        {"border-top:.5pt solid;border-right:.5pt solid", {"", false, true, false, false, true}},
        {"border-bottom:.5pt solid;border-left:.5pt solid", {"", false, false, true, true, false}},
        {"font-weight:700", {"", true, false, false, false, false}},
        {"font-weight:700;background:#ABCDEF", {"#ABCDEF", true, false, false, false, false}},
        {"background-color:#123456", {"", false, false, false, false, false}},
        {"background:#0123456789ABCDEF0123456789",
         {"#0123456789ABCDEF012", false, false, false, false, false}},
    };
    for (const auto& [style, e] : cases) {
        const auto parsed = Parse(
            "", kRow,
            Block("<Range>R1C1</Range>" +
                  Condition(std::string("<Value1>1</Value1><Format Style='") + style + "'/>")));
        ASSERT_EQ(parsed.conditions.size(), 1u);
        const structCond& c = parsed.conditions[0];
        EXPECT_EQ(c.Backcolor, e.backcolor) << style;
        EXPECT_EQ(c.Bold, e.bold) << style;
        EXPECT_EQ(c.BorderTop, e.top) << style;
        EXPECT_EQ(c.BorderBottom, e.bottom) << style;
        EXPECT_EQ(c.BorderLeft, e.left) << style;
        EXPECT_EQ(c.BorderRight, e.right) << style;
    }
}

TEST(ConditionalFormats, MissingClosingTagsNeverHang) {
    // A block without its end stays in the text; a condition without its end ends the block.
    const auto unclosedBlock =
        Parse("", kRow, "<ConditionalFormatting x=\"1\"><Range>R1C1</Range>");
    EXPECT_TRUE(unclosedBlock.formats.empty());

    const auto unclosedCondition =
        Parse("", kRow,
              Block("<Range>R1C1</Range>" + Condition("<Value1>1</Value1>") +
                    "<Condition><Value1>2</Value1>"));
    ASSERT_EQ(unclosedCondition.formats.size(), 1u);
    ASSERT_EQ(unclosedCondition.conditions.size(), 1u);
    EXPECT_EQ(unclosedCondition.conditions[0].Value1, "1");

    const auto unclosedRange =
        Parse("", kRow, Block("<Range>R1C1" + Condition("<Value1>3</Value1>")));
    ASSERT_EQ(unclosedRange.formats.size(), 1u);
    EXPECT_EQ(unclosedRange.formats[0].Range, "");
    ASSERT_EQ(unclosedRange.conditions.size(), 1u);
    EXPECT_EQ(unclosedRange.conditions[0].Value1, "3");
}

} // namespace
} // namespace vellorin
