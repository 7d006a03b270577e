#include "Styles.h"
#include "Colour.h"
#include "NumberFormat.h"
#include "Package.h"
#include "XlsxError.h"
#include "XmlParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vellorin::xlsx;

namespace {

constexpr std::string_view defaultStyle =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/><Borders/>"
    "<Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>"
    "<Interior/><NumberFormat/><Protection/></Style>";

// A style sheet with Excel's usual first font, fill and border; `extra` goes after the
// borders and must hold the cellStyleXfs, cellXfs and cellStyles.
std::string Sheet(std::string_view fonts, std::string_view fills, std::string_view borders,
                  std::string_view rest, std::string_view numFmts = "") {
    return std::string("<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                       "2006/main\">") +
           std::string(numFmts) +
           "<fonts><font><sz val=\"11\"/><color theme=\"1\"/><name val=\"Calibri\"/><family "
           "val=\"2\"/><scheme val=\"minor\"/></font>" +
           std::string(fonts) +
           "</fonts><fills><fill><patternFill patternType=\"none\"/></fill><fill><patternFill "
           "patternType=\"gray125\"/></fill>" +
           std::string(fills) + "</fills><borders><border><left/><right/><top/><bottom/>" +
           "<diagonal/></border>" + std::string(borders) + "</borders>" + std::string(rest) +
           "</styleSheet>";
}

constexpr std::string_view normalOnly =
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>";
constexpr std::string_view normalName =
    "<cellStyles><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";

std::string CellXfs(std::string_view xfs) {
    return std::string(normalOnly) +
           "<cellXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>" +
           std::string(xfs) + "</cellXfs>" + std::string(normalName);
}

std::string Styles(std::string_view inner) {
    return "<Styles>" + std::string(defaultStyle) + std::string(inner) + "</Styles>";
}

// Collects the style indices (s="N") that cells, rows and columns of a worksheet name.
struct UsedStyles : XmlHandler {
    std::vector<std::size_t> Indices;
    void StartElement(std::string_view name, const XmlAttributes& attributes) override {
        if (name != "c" && name != "row" && name != "col") {
            return;
        }
        if (const char* index = attributes.Find("s")) {
            Indices.push_back(std::stoul(index));
        }
    }
    void EndElement(std::string_view) override {}
    void Characters(std::string_view) override {}
};

// The 2003 text as Excel lays it out, on one line: blanks between tags removed, every line
// break with the blanks around it made one space.
std::string CollapseLayout(std::string_view text) {
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            out += c;
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_not_of(" \t\r\n", at);
        const std::string_view blanks = text.substr(at, end - at);
        const bool betweenTags =
            !out.empty() && out.back() == '>' && end != std::string_view::npos && text[end] == '<';
        if (!betweenTags) {
            out += blanks.find('\n') == std::string_view::npos ? std::string(blanks) : " ";
        }
        at = end == std::string_view::npos ? text.size() : end;
    }
    return out;
}

} // namespace

TEST(StylesTest, CellFormatsWriteTheirAppliedParts) {
    struct Case {
        const char* Name;
        std::string Xml;
        std::string Expected; // the style of cellXfs 1
    };
    const std::vector<Case> cases = {
        {"alignment",
         Sheet("", "", "",
               CellXfs(
                   "<xf xfId=\"0\" applyAlignment=\"1\"><alignment horizontal=\"centerContinuous\" "
                   "vertical=\"top\" indent=\"2\" textRotation=\"135\" wrapText=\"1\" "
                   "shrinkToFit=\"1\" readingOrder=\"2\"/></xf>")),
         "<Style ss:ID=\"s16\"><Alignment ss:Horizontal=\"CenterAcrossSelection\" "
         "ss:Vertical=\"Top\" ss:Indent=\"2\" ss:ReadingOrder=\"RightToLeft\" ss:Rotate=\"-45\" "
         "ss:ShrinkToFit=\"1\" ss:WrapText=\"1\"/></Style>"},
        {"font",
         Sheet(
             "<font><b/><i/><u val=\"doubleAccounting\"/><strike/><vertAlign val=\"superscript\"/>"
             "<sz val=\"10\"/><color rgb=\"FFFF0000\"/><name val=\"Arial &amp; Co\"/>"
             "<family val=\"1\"/><charset val=\"204\"/></font>",
             "", "", CellXfs("<xf fontId=\"1\" xfId=\"0\" applyFont=\"1\"/>")),
         "<Style ss:ID=\"s16\"><Font ss:FontName=\"Arial &amp; Co\" x:CharSet=\"204\" "
         "x:Family=\"Roman\" ss:Color=\"#FF0000\" ss:Bold=\"1\" ss:Italic=\"1\" "
         "ss:Underline=\"DoubleAccounting\" ss:VerticalAlign=\"Superscript\" "
         "ss:StrikeThrough=\"1\"/></Style>"},
        {"solid and patterned fills",
         Sheet("",
               "<fill><patternFill patternType=\"lightUp\"><fgColor indexed=\"10\"/>"
               "<bgColor rgb=\"FF00FF00\"/></patternFill></fill>",
               "", CellXfs("<xf fillId=\"2\" xfId=\"0\" applyFill=\"1\"/>")),
         "<Style ss:ID=\"s16\"><Interior ss:Color=\"#00FF00\" ss:Pattern=\"ThinDiagStripe\" "
         "ss:PatternColor=\"#FF0000\"/></Style>"},
        {"borders in Excel's order, automatic colour left out",
         Sheet("", "",
               "<border diagonalDown=\"1\"><left style=\"thin\"><color auto=\"1\"/></left>"
               "<right style=\"mediumDashDot\"/><top style=\"double\"><color rgb=\"FF0000FF\"/>"
               "</top><bottom style=\"hair\"/><diagonal style=\"thick\"/></border>",
               CellXfs("<xf borderId=\"1\" xfId=\"0\" applyBorder=\"1\"/>")),
         "<Style ss:ID=\"s16\"><Borders><Border ss:Position=\"Bottom\" "
         "ss:LineStyle=\"Continuous\"/>"
         "<Border ss:Position=\"DiagonalLeft\" ss:LineStyle=\"Continuous\" ss:Weight=\"3\"/>"
         "<Border ss:Position=\"Left\" ss:LineStyle=\"Continuous\" ss:Weight=\"1\"/>"
         "<Border ss:Position=\"Right\" ss:LineStyle=\"DashDot\" ss:Weight=\"2\"/>"
         "<Border ss:Position=\"Top\" ss:LineStyle=\"Double\" ss:Weight=\"3\" "
         "ss:Color=\"#0000FF\"/></Borders></Style>"},
        {"custom number format escaped",
         Sheet("", "", "", CellXfs("<xf numFmtId=\"164\" xfId=\"0\" applyNumberFormat=\"1\"/>"),
               "<numFmts><numFmt numFmtId=\"164\" formatCode=\"[&lt;=9]&quot;a&quot;\\-0\"/>"
               "</numFmts>"),
         "<Style ss:ID=\"s16\"><NumberFormat ss:Format=\"[&lt;=9]&quot;a&quot;\\-0\"/></Style>"},
        {"protection",
         Sheet("", "", "",
               CellXfs("<xf xfId=\"0\" applyProtection=\"1\"><protection locked=\"0\" "
                       "hidden=\"1\"/></xf>")),
         "<Style ss:ID=\"s16\"><Protection ss:Protected=\"0\" x:HideFormula=\"1\"/></Style>"},
        {"applied but equal to Normal still written",
         Sheet("", "", "", CellXfs("<xf xfId=\"0\" applyFill=\"1\" applyAlignment=\"1\"/>")),
         "<Style ss:ID=\"s16\"><Alignment ss:Vertical=\"Bottom\"/><Interior/></Style>"},
        {"differing part without apply flag still written",
         Sheet("", "", "", CellXfs("<xf numFmtId=\"10\" xfId=\"0\"/>")),
         "<Style ss:ID=\"s16\"><NumberFormat ss:Format=\"Percent\"/></Style>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const StyleTable table = TranslateStyles(c.Xml, "");
        EXPECT_EQ(table.StylesElement, Styles(c.Expected));
        ASSERT_EQ(table.CellStyleIds.size(), 2u);
        EXPECT_EQ(table.CellStyleIds[0], "");
        EXPECT_EQ(table.CellStyleIds[1], "s16");
    }
}

TEST(StylesTest, NamedStylesParentsAndNumbering) {
    // Currency applies only its number format; Hyperlink only its font. Cell format 1 adds a
    // font to Currency, 2 is Hyperlink as it is, 3 repeats 1, 4 is Normal as it is.
    const std::string xml = Sheet(
        "<font><u/><sz val=\"11\"/><color theme=\"10\"/><name val=\"Calibri\"/>"
        "<family val=\"2\"/></font>",
        "", "",
        "<cellStyleXfs><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "<xf numFmtId=\"8\" fontId=\"0\" applyFont=\"0\" applyFill=\"0\" applyBorder=\"0\" "
        "applyAlignment=\"0\" applyProtection=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" applyNumberFormat=\"0\" applyFill=\"0\" "
        "applyBorder=\"0\" applyAlignment=\"0\" applyProtection=\"0\"/></cellStyleXfs>"
        "<cellXfs><xf xfId=\"0\"/><xf numFmtId=\"8\" fontId=\"0\" xfId=\"1\" applyFont=\"1\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" xfId=\"2\"/>"
        "<xf numFmtId=\"8\" fontId=\"0\" xfId=\"1\" applyFont=\"1\"/><xf xfId=\"0\"/></cellXfs>"
        "<cellStyles><cellStyle name=\"Hyperlink\" xfId=\"2\" builtinId=\"8\"/>"
        "<cellStyle name=\"Currency\" xfId=\"1\" builtinId=\"4\"/>"
        "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>");
    const StyleTable table = TranslateStyles(xml, "");
    EXPECT_EQ(table.CellStyleIds, (std::vector<std::string>{"", "s18", "s17", "s18", ""}));
    const std::string font = "<Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" "
                             "ss:Color=\"#000000\"/>";
    EXPECT_EQ(table.StylesElement,
              Styles("<Style ss:ID=\"s16\" ss:Name=\"Currency\"><NumberFormat "
                     "ss:Format=\"Currency\"/></Style>"
                     "<Style ss:ID=\"s17\" ss:Name=\"Hyperlink\"><Font ss:FontName=\"Calibri\" "
                     "x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#0563C1\" "
                     "ss:Underline=\"Single\"/></Style>"
                     "<Style ss:ID=\"s18\" ss:Parent=\"s16\">" +
                     font + "</Style>"));
    // Only what is in use: format 2 needs Hyperlink but not Currency.
    EXPECT_EQ(StylesElementFor(table, {2, 999999}),
              Styles("<Style ss:ID=\"s17\" ss:Name=\"Hyperlink\"><Font ss:FontName=\"Calibri\" "
                     "x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#0563C1\" "
                     "ss:Underline=\"Single\"/></Style>"));
}

TEST(StylesTest, FirstCellFormatDifferingFromNormalIsS15) {
    const std::string xml =
        Sheet("", "", "",
              std::string(normalOnly) +
                  "<cellXfs><xf xfId=\"0\" applyAlignment=\"1\"><alignment wrapText=\"1\"/></xf>"
                  "</cellXfs>" +
                  std::string(normalName));
    const StyleTable table = TranslateStyles(xml, "");
    EXPECT_EQ(table.CellStyleIds, std::vector<std::string>{"s15"});
    EXPECT_EQ(StylesElementFor(table, {}),
              Styles("<Style ss:ID=\"s15\"><Alignment ss:Vertical=\"Bottom\" "
                     "ss:WrapText=\"1\"/></Style>"));
}

TEST(StylesTest, DefaultStyleUsesThemeFontsAndColours) {
    const std::string theme =
        "<a:theme "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:themeElements>"
        "<a:clrScheme name=\"x\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"111111\"/></a:dk1>"
        "<a:lt1><a:srgbClr val=\"FEFEFE\"/></a:lt1></a:clrScheme><a:fontScheme name=\"x\">"
        "<a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont>"
        "<a:latin typeface=\"Aptos\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>";
    const std::string xml = "<styleSheet><fonts><font><sz val=\"10.5\"/><color theme=\"1\"/>"
                            "<name val=\"游ゴシック\"/><scheme val=\"minor\"/></font></fonts>" +
                            CellXfs("") + "</styleSheet>";
    const StyleTable table = TranslateStyles(xml, theme);
    EXPECT_EQ(table.StylesElement,
              "<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment "
              "ss:Vertical=\"Bottom\"/><Borders/><Font ss:FontName=\"Aptos\" ss:Size=\"10.5\" "
              "ss:Color=\"#111111\"/><Interior/><NumberFormat/><Protection/></Style></Styles>");
    EXPECT_EQ(table.DefaultFontName, "Aptos");
    EXPECT_EQ(table.DefaultFontSize, 10.5);
    const XmlNode lt1 = ParseXmlTree("<color theme=\"0\"/>", "test");
    EXPECT_EQ(ResolveColour(lt1, table), "#FEFEFE");
}

TEST(StylesTest, ResolvesColoursAndTints) {
    const ColourPalette palette = ReadColourPalette(nullptr, nullptr);
    struct Case {
        const char* Xml;
        const char* Expected;
    };
    // The tinted values are the ones Excel writes for the Office theme.
    const std::vector<Case> cases = {
        {"<color rgb=\"FF9C0006\"/>", "#9C0006"},
        {"<color rgb=\"9c0006\"/>", "#9C0006"},
        {"<color rgb=\"nonsense\"/>", ""},
        {"<color auto=\"1\" rgb=\"FF000000\"/>", ""},
        {"<color indexed=\"8\"/>", "#000000"},
        {"<color indexed=\"53\"/>", "#FF6600"},
        {"<color indexed=\"64\"/>", ""},
        {"<color indexed=\"99999999999999999999\"/>", ""},
        {"<color theme=\"1\"/>", "#000000"},
        {"<color theme=\"3\"/>", "#44546A"},
        {"<color theme=\"12\"/>", ""},
        {"<color theme=\"7\" tint=\"0.79998168889431442\"/>", "#FFF2CC"},
        {"<color theme=\"5\" tint=\"0.59999389629810485\"/>", "#F8CBAD"},
        {"<color theme=\"5\" tint=\"0.39997558519241921\"/>", "#F4B084"},
        {"<color theme=\"0\" tint=\"-0.14999847407452621\"/>", "#D9D9D9"},
        {"<color theme=\"0\" tint=\"-4.9989318521683403E-2\"/>", "#F2F2F2"},
        {"<color theme=\"1\" tint=\"0.34998626667073579\"/>", "#595959"},
        {"<color theme=\"0\" tint=\"-7\"/>", "#000000"},
        {"<color theme=\"0\" tint=\"nan\"/>", "#FFFFFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Xml);
        EXPECT_EQ(ResolveColour(ParseXmlTree(c.Xml, "test"), palette), c.Expected);
    }
    const XmlNode custom = ParseXmlTree(
        "<styleSheet><colors><indexedColors><rgbColor rgb=\"FF123456\"/></indexedColors></colors>"
        "</styleSheet>",
        "test");
    const ColourPalette overridden = ReadColourPalette(&custom, nullptr);
    EXPECT_EQ(ResolveColour(ParseXmlTree("<color indexed=\"0\"/>", "t"), overridden), "#123456");
    EXPECT_EQ(ResolveColour(ParseXmlTree("<color indexed=\"2\"/>", "t"), overridden), "#FF0000");
}

TEST(StylesTest, NumberFormatNamesAndDates) {
    const std::map<long long, std::string> custom = {
        {164, "yyyy\\-mm\\-dd;@"}, {165, "0.00"}, {166, "General"}, {14, "dd/mm/yyyy"}};
    EXPECT_EQ(NumberFormatText(0, custom), "");
    EXPECT_EQ(NumberFormatText(2, custom), "Fixed");
    EXPECT_EQ(NumberFormatText(13, custom), "#\\ ?"
                                            "?/??");
    EXPECT_EQ(NumberFormatText(22, custom), "General Date");
    EXPECT_EQ(NumberFormatText(49, custom), "@");
    EXPECT_EQ(NumberFormatText(14, custom), "dd/mm/yyyy"); // the package's own code wins
    EXPECT_EQ(NumberFormatText(164, custom), "yyyy\\-mm\\-dd;@");
    EXPECT_EQ(NumberFormatText(165, custom), "Fixed");
    EXPECT_EQ(NumberFormatText(166, custom), "");
    EXPECT_EQ(NumberFormatText(999, custom), "");

    EXPECT_TRUE(IsDateTimeFormat(14, {}));
    EXPECT_TRUE(IsDateTimeFormat(47, {}));
    EXPECT_FALSE(IsDateTimeFormat(48, {}));
    EXPECT_FALSE(IsDateTimeFormat(49, {}));
    EXPECT_TRUE(IsDateTimeFormat(164, custom));
    struct Case {
        const char* Code;
        bool Date;
    };
    const std::vector<Case> cases = {
        {"yy", true},
        {"[h]", true},
        {"[ss]", true},
        {"hh:mm:ss\\ AM/PM", true},
        {"[$-409]mmmm\\ d;@", true},
        {"AM/PM", false},
        {"A/P", false},
        {"[Red]#.##", false},
        {"[Blue]General", false},
        {"\"days\"0", false},
        {"0\\d", false},
        {"_(* #,##0_)", false},
        {"0.0E+00", false},
        {"[Magenta]0.00", false},
        {"[", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsDateTimeCode(c.Code), c.Date) << c.Code;
    }
}

TEST(StylesTest, FormatCodesAreSpelledAsExcelRewritesThem) {
    struct Case {
        const char* Code;
        const char* Excel;
    };
    const Case cases[] = {
        {"YYYY-MM-DD HH:MM:SS", "yyyy-mm-dd hh:mm:ss"},
        {"[HH]:MM", "[hh]:mm"},
        {"[BLUE]GENERAL", "[Blue]General"},
        {"[red]0.00;[COLOR12]-0.00", "[Red]0.00;[Color12]-0.00"},
        {"HH:MM:SS\\ AM/PM", "hh:mm:ss\\ AM/PM"},
        {"H A/P", "h A/P"},
        // quoted and escaped text, padding and fill characters, locales and conditions
        {"\"DAY \"D\\M_M*S", "\"DAY \"d\\M_M*S"},
        {"[$-409]MMM YY;[<=99]0", "[$-409]mmm yy;[<=99]0"},
        {"0.00E+00", "0.00E+00"},
        // elapsed time after other date parts of its section is refused
        {"HH[M]", "General"},
        {"hh:[mm]", "General"},
        {"0;[h]:mm", "0;[h]:mm"},
        {"\"unclosed", "\"unclosed"},
        {"0[", "0["},
        {"0\\", "0\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExcelFormatCode(c.Code), c.Excel) << c.Code;
    }
    // The 2003 text and the date test take the rewritten code.
    const std::map<long long, std::string> custom = {
        {164, "GENERAL"}, {165, "MM/DD/YY"}, {166, "HH[MM]"}, {167, "General Date"}};
    EXPECT_EQ(NumberFormatText(164, custom), "");
    EXPECT_EQ(NumberFormatText(165, custom), "mm/dd/yy");
    EXPECT_EQ(NumberFormatText(166, custom), "");
    EXPECT_EQ(NumberFormatText(167, custom), "General Date");
    EXPECT_TRUE(IsDateTimeFormat(165, custom));
    EXPECT_FALSE(IsDateTimeFormat(166, custom));
}

TEST(StylesTest, DifferentialStylesAsCss) {
    const std::string xml = Sheet("", "", "", CellXfs(""), "");
    const std::string withDxfs =
        xml.substr(0, xml.size() - std::string("</styleSheet>").size()) +
        "<dxfs><dxf><font><color rgb=\"FF9C0006\"/></font><fill><patternFill><bgColor "
        "rgb=\"FFFFC7CE\"/></patternFill></fill></dxf>"
        "<dxf><font><b/><i/><u/><color rgb=\"FFFF0000\"/></font></dxf>"
        "<dxf><border><left style=\"thin\"><color rgb=\"FF9C0006\"/></left><right style=\"thin\">"
        "<color rgb=\"FF9C0006\"/></right><top style=\"thin\"><color rgb=\"FF9C0006\"/></top>"
        "<bottom style=\"thin\"><color rgb=\"FF9C0006\"/></bottom></border></dxf>"
        "<dxf><font><b val=\"0\"/></font><border><top style=\"medium\"/></border></dxf>"
        "<dxf/></dxfs></styleSheet>";
    const StyleTable table = TranslateStyles(withDxfs, "");
    EXPECT_EQ(table.DifferentialStyles,
              (std::vector<std::string>{"color:#9C0006;background:#FFC7CE",
                                        "color:red;font-style:italic;font-weight:700;"
                                        "text-underline-style:single",
                                        "border:.5pt solid #9C0006",
                                        "font-weight:400;border-top:1.0pt solid windowtext", ""}));
}

TEST(StylesTest, HostileStyleSheetsFallBackInsteadOfFailing) {
    const std::vector<std::string> sheets = {
        "<styleSheet/>",
        "<styleSheet><cellXfs count=\"4000000000\"><xf fontId=\"999999\" fillId=\"-1\" "
        "borderId=\"99999999999999999999999\" numFmtId=\"99999999999999999999\" xfId=\"77\" "
        "applyFont=\"1\" applyFill=\"1\" applyBorder=\"1\"/></cellXfs></styleSheet>",
        "<styleSheet><fonts><font><sz val=\"1e308\"/><charset val=\"-5\"/></font></fonts>"
        "<cellStyleXfs><xf/></cellStyleXfs><cellStyles><cellStyle xfId=\"0\" builtinId=\"0\"/>"
        "<cellStyle name=\"x\" xfId=\"5\"/></cellStyles><cellXfs><xf xfId=\"0\" "
        "applyAlignment=\"1\"><alignment textRotation=\"1e9\" indent=\"-3\"/></xf></cellXfs>"
        "<numFmts><numFmt numFmtId=\"x\"/></numFmts><dxfs><dxf><fill><patternFill "
        "patternType=\"bogus\"/></fill></dxf></dxfs></styleSheet>",
    };
    for (const std::string& xml : sheets) {
        SCOPED_TRACE(xml);
        const StyleTable table = TranslateStyles(xml, "");
        EXPECT_EQ(
            table.StylesElement.rfind("<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\">", 0),
            0u);
        EXPECT_EQ(table.CellStyleIds.size(), table.IsDateTime.size());
        EXPECT_GT(table.DefaultFontSize, 0);
    }
    EXPECT_THROW(TranslateStyles("<styleSheet>", ""), XlsxError);
    EXPECT_THROW(TranslateStyles("<styleSheet/>", "<a:theme"), XlsxError);
}

TEST(StylesTest, ManyFormatsStayFast) {
    std::string xfs;
    for (int i = 0; i < 20000; ++i) {
        xfs += "<xf numFmtId=\"" + std::to_string(164 + i % 50) + "\" applyNumberFormat=\"1\"/>";
    }
    std::string formats = "<numFmts>";
    for (int i = 0; i < 50; ++i) {
        formats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0." +
                   std::string(static_cast<std::size_t>(i + 1), '0') + "\"/>";
    }
    formats += "</numFmts>";
    const StyleTable table = TranslateStyles(Sheet("", "", "", CellXfs(xfs), formats), "");
    ASSERT_EQ(table.CellStyleIds.size(), 20001u);
    // Formats written alike share the first one's style.
    EXPECT_EQ(table.CellStyleIds[51], table.CellStyleIds[1]);
    EXPECT_NE(table.CellStyleIds[2], table.CellStyleIds[1]);
}

// Excel's own 2003 saves of the workbooks in the shared corpus, where it is present. Left
// out: pairs whose style numbers depend on Excel's session (1904_1900, merge_cells,
// cell_style_simple, which also rounds colours to the old palette), one written by another
// program (artifacts_wps_write) and one with merged ranges, which get styles of their own.
TEST(StylesTest, MatchesExcelOnCorpusPairs) {
    const std::filesystem::path corpus =
        std::filesystem::path(VELLORIN_SOURCE_DIR) / ".." / "shared" / "corpus-xlsx";
    if (!std::filesystem::exists(corpus)) {
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    const std::vector<std::string> stems = {
        "1904_1904",        "LONumbers-2010",       "LONumbers-2011",       "column_width",
        "crlf_crlf",        "custom_properties",    "defined_names_simple", "defined_names_unicode",
        "dpi_DPI72C11",     "formulae_test_simple", "internal_link",        "interview",
        "metadata_2019",    "named_ranges_2011",    "rich_text_stress",     "row_height",
        "sheet_visibility", "sized_boxen",          "text_and_numbers"};
    auto readFile = [](const std::filesystem::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    };
    for (const std::string& stem : stems) {
        SCOPED_TRACE(stem);
        const Package package(readFile(corpus / (stem + ".xlsx")), stem + ".xlsx");
        const std::string theme =
            package.Has("xl/theme/theme1.xml") ? package.Read("xl/theme/theme1.xml") : "";
        const StyleTable table = TranslateStyles(package.Read("xl/styles.xml"), theme);
        // The formats cells, rows and columns use.
        UsedStyles used;
        for (const std::string& part : package.PartNames()) {
            if (part.rfind("xl/worksheets/sheet", 0) == 0) {
                XmlParser(used, part).Feed(package.Read(part), true);
            }
        }
        const std::string twin = readFile(corpus / (stem + ".xml"));
        const std::size_t begin = twin.find("<Styles>");
        const std::size_t end = twin.find("</Styles>");
        ASSERT_NE(begin, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        std::string expected = twin.substr(begin, end + 9 - begin);
        EXPECT_EQ(StylesElementFor(table, used.Indices), CollapseLayout(expected));
    }
}
