// Cell values as Excel writes them in a 2003 file, whatever spelling the package's writer
// chose for them.

#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

namespace vellorin::test {
namespace {

// The 2003 text of a one-sheet package with the given rows and shared strings. The style
// sheet's cell formats: 2 yyyy-mm-dd, 3 built-in 14 (a date), 4 a quote-prefixed text.
std::string SheetText(const std::string& rows, const std::string& strings = "") {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(rows));
    std::string& styles = parts.Parts["xl/styles.xml"];
    styles.replace(styles.find("<cellXfs count=\"4\">"), 18, "<cellXfs count=\"5\">");
    styles.insert(styles.find("</cellXfs>"), "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" "
                                             "borderId=\"0\" xfId=\"0\" quotePrefix=\"1\"/>");
    if (!strings.empty()) {
        parts.Parts["xl/sharedStrings.xml"] = "<sst>" + strings + "</sst>";
    }
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "in.xlsx");
    return source.Sheet(0).Sheet;
}

struct ValueCase {
    const char* name;
    std::string cell;    // the <c> element in row 1
    std::string strings; // <si> items, when the case needs its own
    std::string data;    // the Data element Excel writes
};

class CellValues : public testing::TestWithParam<ValueCase> {};

TEST_P(CellValues, AreWrittenAsExcelWritesThem) {
    const ValueCase& c = GetParam();
    const std::string text = SheetText("<row r=\"1\">" + c.cell + "</row>", c.strings);
    EXPECT_NE(text.find(c.data), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellValues,
    testing::Values(
        ValueCase{"NumberInThePackagesSpelling", R"(<c r="A1"><v>1e-05</v></c>)", "",
                  R"(<Data ss:Type="Number">1.0000000000000001E-5</Data>)"},
        ValueCase{"NumberInExcelsSpelling", R"(<c r="A1"><v>2.5099999999999998</v></c>)", "",
                  R"(<Data ss:Type="Number">2.5099999999999998</Data>)"},
        ValueCase{"NegativeSerialUnderADateFormat", R"(<c r="A1" s="3"><v>-1.5</v></c>)", "",
                  R"(<Data ss:Type="DateTime">1899-12-29T12:00:00.000</Data>)"},
        ValueCase{"IsoDateCell", R"(<c r="A1" t="d" s="2"><v>2024-02-29T08:30:00Z</v></c>)", "",
                  R"(<Data ss:Type="DateTime">2024-02-29T08:30:00.000</Data>)"},
        ValueCase{"FormulaText", R"(<c r="A1" t="str"><f>"a"&amp;"b"</f><v>a_x000D_b</v></c>)", "",
                  "<Data ss:Type=\"String\">a&#13;b</Data>"},
        ValueCase{"InlineText", R"(<c r="A1" t="inlineStr"><is><t>_x005F_x0041_</t></is></c>)", "",
                  "<Data ss:Type=\"String\">_x0041_</Data>"},
        ValueCase{"SharedTextWithCarriageReturn", R"(<c r="A1" t="s"><v>0</v></c>)",
                  "<si><t>line1_x000D_\nline2</t></si>",
                  "<Data ss:Type=\"String\">line1&#13;&#10;line2</Data>"},
        ValueCase{"RichRunsDecodeToo", R"(<c r="A1" t="s"><v>0</v></c>)",
                  "<si><r><t>a_x0026_</t></r><r><rPr><b/></rPr><t>b</t></r></si>",
                  "<Font>a&amp;</Font>"},
        ValueCase{"Booleans", R"(<c r="A1" t="b"><v>true</v></c>)", "",
                  R"(<Data ss:Type="Boolean">1</Data>)"},
        ValueCase{"Errors", R"(<c r="A1" t="e"><v>#N/A</v></c>)", "",
                  R"(<Data ss:Type="Error">#N/A</Data>)"},
        ValueCase{"QuotePrefixedHyphen", R"(<c r="A1" s="4" t="inlineStr"><is><t>-5</t></is></c>)",
                  "", R"(<Data ss:Type="String" x:Ticked="1">&#45;5</Data>)"},
        ValueCase{"QuotePrefixedText", R"(<c r="A1" s="4" t="inlineStr"><is><t>007</t></is></c>)",
                  "", R"(<Data ss:Type="String" x:Ticked="1">007</Data>)"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellorin::test
