/*
 * Checks how the styles used by cells are resolved from the styles text into structStyle records.
 * It covers the decoding of alignment, bold, borders, colour and number format, inheritance
 * through ss:Parent, cycles and very deep parent chains, the order and new names of the styles a
 * worksheet needs, and lookups through StyleNewName. Resolve parses one styled cell and returns
 * the fields of the single style it needs, and ExpectFields compares them with the expected ones
 * under a label.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vellorin {
namespace {

using test::Parse;

struct StyleFields {
    std::string horiz, vert, bold, borders, color, format;
};

// With one styled cell, exactly one style is expected, kept under its own ID and given the first
// new name.
StyleFields Resolve(const std::string& styles, const std::string& id) {
    const auto parsed = Parse(styles, "<Row><Cell ss:StyleID=\"" + id +
                                          "\"><Data ss:Type=\"Number\">1</Data>"
                                          "</Cell></Row>");
    EXPECT_EQ(parsed.styles.size(), 1u);
    const structStyle& s = parsed.styles.at(0);
    EXPECT_EQ(s.Name, id);
    EXPECT_EQ(s.NewName, "KXS000000");
    return {s.Horiz, s.Vert, s.Bold, s.Borders, s.IntColor, s.NumFormat};
}

void ExpectFields(const StyleFields& got, const StyleFields& want, const std::string& label) {
    EXPECT_EQ(got.horiz, want.horiz) << label;
    EXPECT_EQ(got.vert, want.vert) << label;
    EXPECT_EQ(got.bold, want.bold) << label;
    EXPECT_EQ(got.borders, want.borders) << label;
    EXPECT_EQ(got.color, want.color) << label;
    EXPECT_EQ(got.format, want.format) << label;
}

// A continuous border with the position as its first attribute; a case below shows that a position
// coming later is missed.
std::string Border(const char* position, const char* weight) {
    return std::string("<Border ss:Position=\"") + position +
           "\" ss:LineStyle=\"Continuous\" ss:Weight=\"" + weight + "\"/>";
}

TEST(Styles, DecodingTable) {
    const std::pair<std::string, StyleFields> cases[] = {
        {"<Style ss:ID=\"a\"><Font ss:Bold=\"1\"/></Style>", {"Left", "", "Y", "", "", ""}},
        {"<Style ss:ID=\"a\"/><Style ss:ID=\"b\"></Style>", {"Left", "", "N", "", "", ""}},
        {"<Style ss:ID=\"a\"><Alignment ss:Vertical=\"Top\"/></Style>",
         {"", "Top", "N", "", "", ""}},
        {"<Style ss:ID=\"a\"><Alignment ss:Horizontal=\"CenterAcrossSelection\"/></Style>",
         {"CenterAcro", "", "N", "", "", ""}},
        {"<Style ss:ID=\"a\"><Interior ss:Color=\"#FFFF00\" ss:Pattern=\"Solid\"/></Style>",
         {"", "", "N", "", "#FFFF00", ""}},
        {"<Style ss:ID=\"a\"><NumberFormat ss:Format=\"&quot;$&quot;#,##0\"/></Style>",
         {"", "", "N", "", "", "&quot;$&quot;#,##0"}},
        {"<Style ss:ID=\"a\"><Borders>" + Border("Bottom", "1") + Border("Top", "1") +
             Border("Left", "1") + Border("Right", "1") + "</Borders></Style>",
         {"", "", "N", "Y,Y,Y,Y", "", ""}},
        {"<Style ss:ID=\"a\"><Borders>" + Border("Bottom", "1") + "</Borders></Style>",
         {"", "", "N", "N,Y,N,N", "", ""}},
        {"<Style ss:ID=\"a\"><Borders>" + Border("Top", "2") + Border("Left", "2") +
             "</Borders></Style>",
         {"", "", "N", "N,N,N,N", "", ""}},
        // A self-closing empty Borders element is not a borders block.
        {"<Style ss:ID=\"a\"><Borders/></Style>", {"Left", "", "N", "", "", ""}},
        // The position must be the first attribute.
        {"<Style ss:ID=\"a\"><Borders><Border ss:Weight=\"1\" ss:Position=\"Top\"/></Borders>"
         "</Style>",
         {"", "", "N", "N,N,N,N", "", ""}},
        // An ID must match whole: "a" is not "a0".
        {"<Style ss:ID=\"a0\"><Font ss:Bold=\"1\"/></Style><Style ss:ID=\"a\"></Style>",
         {"Left", "", "N", "", "", ""}},
        // A style the styles text does not hold decodes as an empty one.
        {"<Style ss:ID=\"other\"><Font ss:Bold=\"1\"/></Style>", {"Left", "", "N", "", "", ""}},
    };
    // From the expected fields: an empty style or one with only bold is left-aligned, and a
    // horizontal value is cut to 10 bytes. Entities in a format stay as written. Borders read in
    // the order Top, Bottom, Left, Right, and a weight of 2 reads as N.
    for (const auto& [styles, want] : cases) {
        ExpectFields(Resolve(styles, "a"), want, styles);
    }
}

TEST(Styles, ParentsAreInheritedAndOverlaid) {
    const std::string styles =
        "<Style ss:ID=\"base\"><Font ss:Bold=\"1\"/><Borders>" + Border("Top", "1") +
        "</Borders><Interior ss:Color=\"#111111\"/></Style>"
        "<Style ss:ID=\"mid\" ss:Parent=\"base\"><Font ss:Italic=\"1\"/>"
        "<NumberFormat ss:Format=\"0.00\"/></Style>"
        "<Style ss:ID=\"child\" ss:Parent=\"mid\"><Borders>" +
        Border("Left", "1") +
        "</Borders></Style>"
        "<Style ss:ID=\"plain\"></Style><Style ss:ID=\"kid\" ss:Parent=\"plain\">"
        "<Alignment ss:Vertical=\"Center\"/></Style>"
        "<Style ss:ID=\"orphan\" ss:Parent=\"missing\"><Interior ss:Color=\"#222222\"/></Style>";
    // child takes bold and colour from base and the format from mid. Its own Borders replace
    // base's top border rather than adding to it, giving N,N,Y,N.
    ExpectFields(Resolve(styles, "child"), {"", "", "Y", "N,N,Y,N", "#111111", "0.00"}, "child");
    ExpectFields(Resolve(styles, "mid"), {"", "", "Y", "Y,N,N,N", "#111111", "0.00"}, "mid");
    // The parent's own default alignment is inherited.
    ExpectFields(Resolve(styles, "kid"), {"Left", "Center", "N", "", "", ""}, "kid");
    // A parent missing from the styles text is passed over, and orphan keeps its own colour.
    ExpectFields(Resolve(styles, "orphan"), {"Left", "", "N", "", "#222222", ""}, "orphan");
}

TEST(Styles, ParentCyclesAreCut) {
    const std::string styles =
        "<Style ss:ID=\"self\" ss:Parent=\"self\"><Font ss:Bold=\"1\"/></Style>"
        "<Style ss:ID=\"a\" ss:Parent=\"b\"><Interior ss:Color=\"#AAAAAA\"/></Style>"
        "<Style ss:ID=\"b\" ss:Parent=\"a\"><Font ss:Bold=\"1\"/></Style>"
        "<Style ss:ID=\"x\" ss:Parent=\"y\"><Alignment ss:Vertical=\"Top\"/></Style>"
        "<Style ss:ID=\"y\" ss:Parent=\"z\"></Style>"
        "<Style ss:ID=\"z\" ss:Parent=\"X\"><NumberFormat ss:Format=\"0%\"/></Style>";
    ExpectFields(Resolve(styles, "self"), {"Left", "", "Y", "", "", ""}, "self");
    // Resolving "a" cuts the cycle at "b", which then sets nothing but bold and so is
    // left-aligned; resolving "b" cuts it at "a", which has a colour.
    ExpectFields(Resolve(styles, "a"), {"Left", "", "Y", "", "#AAAAAA", ""}, "a");
    ExpectFields(Resolve(styles, "b"), {"", "", "Y", "", "#AAAAAA", ""}, "b");
    // "z" names "X", which matches "x" ignoring case, so x, y and z form a three-style cycle: x
    // gets 0% from z, and z gets Top from x.
    ExpectFields(Resolve(styles, "x"), {"", "Top", "N", "", "", "0%"}, "x");
    ExpectFields(Resolve(styles, "z"), {"Left", "Top", "N", "", "", "0%"}, "z");

    // The same cycle seen from both ends in one worksheet: each resolves from its own start.
    const auto both = Parse(styles, "<Row><Cell ss:StyleID=\"b\"/><Cell ss:StyleID=\"a\"/>"
                                    "<Cell ss:StyleID=\"b\"><Data ss:Type=\"Number\">1</Data>"
                                    "</Cell></Row>");
    // The repeated b adds no second record, and the order is that of first use.
    ASSERT_EQ(both.styles.size(), 2u);
    EXPECT_EQ(both.styles[0].Name, "b");
    EXPECT_EQ(both.styles[1].Name, "a");
}

TEST(Styles, DeepParentChainsNeedNoRecursion) {
    // 100001 styles each name the next as parent, and the last sets colour and bold. The cells use
    // every thousandth style, 100 in all, and each must reach the end of the chain.
    constexpr int kDepth = 100000;
    std::string styles;
    for (int i = 0; i < kDepth; ++i) {
        styles += "<Style ss:ID=\"s" + std::to_string(i) + "\" ss:Parent=\"s" +
                  std::to_string(i + 1) + "\"></Style>";
    }
    styles += "<Style ss:ID=\"s" + std::to_string(kDepth) +
              "\"><Interior ss:Color=\"#123456\"/><Font ss:Bold=\"1\"/></Style>";
    std::string rows = "<Row>";
    for (int i = 0; i < kDepth; i += 1000) {
        rows += "<Cell ss:StyleID=\"s" + std::to_string(i) + "\"/>";
    }
    rows += "</Row>";
    const auto parsed = Parse(styles, rows);
    ASSERT_EQ(parsed.styles.size(), static_cast<std::size_t>(kDepth / 1000));
    for (const structStyle& s : parsed.styles) {
        EXPECT_EQ(s.IntColor, "#123456");
        EXPECT_EQ(s.Bold, "Y");
    }
}

TEST(Styles, RequiredStylesInOrderOfFirstUseIgnoringCase) {
    const std::string styles = "<Style ss:ID=\"s62\"/><Style ss:ID=\"s21\"/><Style ss:ID=\"s30\"/>";
    const auto parsed =
        Parse(styles, "<Row><Cell/><Cell ss:StyleID=\"s62\"/><Cell ss:StyleID=\"S62\"/>"
                      "<Cell ss:StyleID=\"s21\"/><Cell ss:StyleID=\"\"/></Row>");
    // The cell without StyleID and the one with an empty ID add no style, "S62" matches "s62"
    // ignoring case, and the unused s30 is left out. New names are numbered in the order of first
    // use.
    ASSERT_EQ(parsed.styles.size(), 2u);
    EXPECT_EQ(parsed.styles[0].Name, "s62");
    EXPECT_EQ(parsed.styles[0].NewName, "KXS000000");
    EXPECT_EQ(parsed.styles[1].Name, "s21");
    EXPECT_EQ(parsed.styles[1].NewName, "KXS000001");

    // Without styled cells, no style is needed.
    EXPECT_TRUE(
        Parse(styles, "<Row><Cell><Data ss:Type=\"Number\">1</Data></Cell></Row>").styles.empty());
}

TEST(Styles, NewNamesForCellStyles) {
    TWorksheet sheet;
    // Before any conversion there is nothing to look up, so the ID comes back unchanged.
    EXPECT_EQ(sheet.StyleNewName("s62"), "s62");
    test::Convert(
        sheet, test::Workbook("<Style ss:ID=\"s62\"/>", "<Row><Cell ss:StyleID=\"s62\"/></Row>"));
    EXPECT_EQ(sheet.StyleNewName("S62"), "KXS000000");
    EXPECT_EQ(sheet.StyleNewName("unknown"), "unknown");
    EXPECT_EQ(sheet.StyleNewName(""), "");

    // An ID longer than a style name can hold is stored cut and no longer found.
    const std::string longId(40, 'q');
    test::Convert(sheet, test::Workbook("<Style ss:ID=\"" + longId + "\"/>",
                                        "<Row><Cell ss:StyleID=\"" + longId + "\"/></Row>"));
    // After this second conversion, only the long ID's record is held. Its name is cut to 30
    // bytes, so a lookup with the full ID misses and returns it as given.
    ASSERT_EQ(sheet.StyleRecords().size(), 1u);
    EXPECT_EQ(sheet.StyleRecords()[0].Name, longId.substr(0, 30));
    EXPECT_EQ(sheet.StyleNewName(longId), longId);
}

} // namespace
} // namespace vellorin
