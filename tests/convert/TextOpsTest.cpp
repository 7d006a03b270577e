#include "TextOps.h"
#include "Records.h"
#include "XmlEscape.h"

#include <gtest/gtest.h>

#include <limits>

namespace vellorin {
namespace {

TEST(XmlEscape, EachPlaceEscapesAsItsReaderExpects) {
    using enum XmlEscaping;
    const std::string controls("a\x01"
                               "b\x1F"
                               "\x7F",
                               5);
    const struct {
        XmlEscaping escaping;
        std::string text, escaped;
    } cases[] = {
        {Text, "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e'f"},
        {Text, "1\n2\r3\t4", "1&#10;2&#13;3\t4"},
        {Text, controls, controls},
        {StyleAttribute, "1\n2\r3\t4&", "1&#10;2&#13;3&#9;4&amp;"},
        {PackagePart, "1\n2\r3\t4<", "1\n2&#13;3\t4&lt;"},
        {PackagePart, controls, "ab\x7F"},
        {PackagePart, "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
        {Text, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscaped(c.text, c.escaping), c.escaped) << c.text;
        std::string appended = "x";
        AppendXmlEscaped(appended, c.text, c.escaping);
        EXPECT_EQ(appended, "x" + c.escaped);
    }
}

TEST(TextOps, LeadingNumberReadsSignDigitsAndCutsTowardZero) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"54.75", 54},
        {"-3.9", -3},
        {"+12abc", 12},
        {"7", 7},
        {"", 0},
        {"abc", 0},
        {" 5", 0}, // leading blanks are not skipped
        {"1e5", 1},
        {".5", 0},
        {"-", 0},
        {"99999999999999999999", kMax},
        {"-99999999999999999999", kMin},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeadingNumber(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST(TextOps, FindIgnoresAsciiCaseOnly) {
    EXPECT_EQ(FindNoCase("abc<ROW x", "<Row"), 3u);
    EXPECT_EQ(FindNoCase("<row><Row>", "<Row", 1), 5u);
    EXPECT_EQ(FindNoCase("<Ro", "<Row"), npos);
    EXPECT_EQ(FindNoCase("SS:INDEX=\"2\"", "ss:Index"), 0u);
    EXPECT_EQ(FindNoCase("xxbackgroundyy", "BACKGROUND"), 2u);
    // Bytes above ASCII are compared as they are.
    EXPECT_EQ(FindNoCase("\xC3\x84", "\xC3\xA4"), npos);
    EXPECT_EQ(FindNoCase("abc", "c", 3), npos);
}

TEST(TextOps, RemoveAllIsOneLeftToRightPass) {
    std::string text = "a  <b <<";
    RemoveAll(text, " <");
    EXPECT_EQ(text, "a b<");
    text = "X ss:AutoFitHeight=\"0\" ss:AUTOFITHEIGHT=\"0\"Y";
    RemoveAll(text, " ss:AutoFitHeight=\"0\"");
    EXPECT_EQ(text, "XY");
}

TEST(TextOps, TrimsKnowTheirCharacters) {
    EXPECT_EQ(TrimSpaces("  a b \t "), "a b \t");
    EXPECT_EQ(TrimWhiteSpace("\t\r\n a b \v\f"), "a b");
    EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(TextOps, QuotedValuesNeedBothQuotes) {
    EXPECT_EQ(QuotedValueFrom("ss:Index=\"7\" x", 0), "7");
    EXPECT_EQ(QuotedValueFrom("ss:Index=\"7", 0), "");
    EXPECT_EQ(QuotedValueFrom("ss:Index=7", 0), "");
    EXPECT_EQ(CutBefore("abc", "\""), "");
}

TEST(TextOps, CapacityCutNeverSplitsUtf8) {
    const struct {
        std::string value;
        std::size_t capacity;
        std::string stored;
    } cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 4, "abc"},
        {"ab\xC3\xA9z", 3, "ab"},              // é would be split
        {"ab\xC3\xA9z", 4, "ab\xC3\xA9"},      // é fits
        {"a\xE2\x82\xAC", 2, "a"},             // € would be split after one byte
        {"a\xE2\x82\xAC", 3, "a"},             // ... or after two
        {"\xF0\x9F\x8D\xA3x", 3, ""},          // four-byte sequence
        {"a\x80\x80\x80\x80", 3, "a\x80\x80"}, // stray continuation bytes count one each
        {"ab\xFFz", 3, "ab\xFF"},
        {"ab\xE0\x80\x80", 3, "ab\xE0"},       // overlong form: invalid bytes, one each
        {"ab\xED\xA0\x80", 4, "ab\xED\xA0"},   // surrogate
        {"a\xF4\x90\x80\x80", 3, "a\xF4\x90"}, // above U+10FFFF
        {"a\xF4\x8F\xBF\xBF", 3, "a"},         // U+10FFFF itself is whole
    };
    for (const auto& c : cases) {
        std::string field = "old";
        AssignCapped(field, c.value, c.capacity);
        EXPECT_EQ(field, c.stored) << c.value << " / " << c.capacity;
    }
}

TEST(TextOps, SaturatedAdditionNeverOverflows) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(AddSaturated(kMax, 1), kMax);
    EXPECT_EQ(AddSaturated(kMin, -1), kMin);
    EXPECT_EQ(AddSaturated(2, 3), 5);
}

// The vector loops and the byte loops they hand over to agree with a plain search at every
// length and place around their 16-byte chunks and the near scan's 64 bytes; the engine
// tests run again with VELLORIN_SIMD=sse2 and =none, which take the other loops.
TEST(ByteScans, FindTheFirstMatchWhereverItStands) {
    for (std::size_t size = 0; size <= 80; ++size) {
        for (std::size_t hit = 0; hit <= size; ++hit) {
            std::string text(size, 'a');
            if (hit < size) {
                text[hit] = '>';
            }
            const std::size_t expected = hit < size ? hit : npos;
            for (const std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{17}}) {
                const std::size_t want = from <= hit ? expected : npos;
                EXPECT_EQ(FindByte(text, '>', from), want) << size << " " << hit << " " << from;
                EXPECT_EQ(simd::FindByteNear(text, '>', from), want) << size << " " << hit;
            }
            const char* end = text.data() + size;
            EXPECT_EQ(simd::FindEither(text.data(), end, '<', '>'), text.data() + hit);
            std::string high = text;
            if (hit < size) {
                high[hit] = '\xC3';
            }
            EXPECT_EQ(simd::FindNonAscii(high, 0), hit);
        }
    }
    EXPECT_EQ(simd::FindByteNear("ab", 'b', 5), npos);
}

} // namespace
} // namespace vellorin
