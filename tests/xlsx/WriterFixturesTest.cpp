// Packages written by other programs (fixtures made by make-fixtures.py with openpyxl and
// xlsxwriter) convert with their values, formulas and styles as their writer meant them.

#include "TWorksheet.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(VELLORIN_SOURCE_DIR) / "tests" / "xlsx" / "fixtures";

WorkbookSource OpenFixture(const std::string& name) {
    std::ifstream in(Fixtures / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return WorkbookSource::Open(bytes.str(), name);
}

struct FixtureCase {
    const char* file;
    std::vector<std::string> sheets; // the worksheets listed
    std::size_t sheet;               // the one converted
    std::vector<std::string> texts;  // in its 2003 text, in this order
    std::vector<std::string> lines;  // whole lines of its generated source
};

class WriterFixtures : public testing::TestWithParam<FixtureCase> {};

TEST_P(WriterFixtures, ConvertAsTheirWriterMeant) {
    const FixtureCase& c = GetParam();
    WorkbookSource source = OpenFixture(c.file);
    ASSERT_EQ(source.SheetNames(), c.sheets);
    WorkbookSource::SheetTexts texts = source.Sheet(c.sheet);
    std::size_t at = 0;
    for (const std::string& text : c.texts) {
        const std::size_t found = texts.Sheet.find(text, at);
        ASSERT_NE(found, std::string::npos) << text << "\nin " << texts.Sheet;
        at = found + text.size();
    }
    TWorksheet worksheet;
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
    const std::string code = worksheet.SourceCode();
    for (const std::string& line : c.lines) {
        EXPECT_NE(code.find("\n" + line + "\n"), std::string::npos) << line << "\nin\n" << code;
    }
}

const std::string Bold = "xl.StyleBold = true";

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterFixtures,
    testing::Values(
        FixtureCase{"xlsxwriter-inline.xlsx",
                    {"Inline"},
                    0,
                    {"<Data ss:Type=\"String\">Name</Data>",
                     "<Data ss:Type=\"String\">apples</Data>",
                     "<Data ss:Type=\"Number\">2.5</Data>", "ss:Formula=\"=SUM(R[-1]C:R[-1]C)\"",
                     "ss:Formula=\"=R[-2]C&amp;&quot;!&quot;\"><Data "
                     "ss:Type=\"String\">apples!</Data>"},
                    {Bold, "xl.StyleInteriorColor = \"#FFFF00\""}},
        FixtureCase{"xlsxwriter-nooptional.xlsx",
                    {"Inline"},
                    0,
                    {"<Data ss:Type=\"String\">Name</Data>", "ss:Formula=\"=SUM(R[-1]C:R[-1]C)\""},
                    {}},
        FixtureCase{"xlsxwriter-texts.xlsx",
                    {"Texts"},
                    0,
                    {"<Data ss:Type=\"String\">line1&#13;&#10;line2</Data>",
                     "<Cell ss:Index=\"16384\"><Data "
                     "ss:Type=\"Number\">1.0000000000000001E-5</Data>",
                     // a bell XML cannot hold stays escaped; an escaped underscore is one
                     "<Data ss:Type=\"String\">bell_x0007_ and _x0041_ literally</Data>",
                     "<Data ss:Type=\"String\">last column</Data>",
                     "<Data ss:Type=\"String\">" + std::string(32767, 'x') + "</Data>",
                     "<Data ss:Type=\"Number\">1.23456789E+22</Data>"},
                    {}},
        FixtureCase{"xlsxwriter-1904.xlsx",
                    {"Dates"},
                    0,
                    {"<Data ss:Type=\"DateTime\">2024-02-29T00:00:00.000</Data>",
                     "<Data ss:Type=\"DateTime\">1999-12-31T18:30:00.000</Data>",
                     "<Data ss:Type=\"DateTime\">1903-12-31T00:00:00.000</Data>"},
                    {"xl.StyleNumberFormat = \"General Date\""}},
        FixtureCase{"xlsxwriter-chartsheet.xlsx",
                    {"Numbers", "After"},
                    1,
                    {"ss:Formula=\"=SUM(Numbers!RC:R[4]C)\"><Data "
                     "ss:Type=\"Number\">14</Data>"},
                    {}},
        FixtureCase{"openpyxl-typed.xlsx",
                    {"Typed"},
                    0,
                    {"<Column ss:Index=\"4\" ss:AutoFitWidth=\"0\" ss:Width=\"157.5\"/>",
                     "<Data ss:Type=\"String\">Total</Data>", "<Data ss:Type=\"Number\">0.1</Data>",
                     "<Data ss:Type=\"DateTime\">2024-02-29T13:45:00.000</Data>",
                     "<Data ss:Type=\"Number\">1.0000000000000001E-5</Data>",
                     "<Data ss:Type=\"Boolean\">1</Data>", "ss:Formula=\"=R[-3]C*2\"",
                     "ss:MergeAcross=\"2\" ss:MergeDown=\"1\"><Data "
                     "ss:Type=\"String\">merged</Data>"},
                    {Bold, "xl.StyleInteriorColor = \"#FFC7CE\""}},
        FixtureCase{"openpyxl-noreferences.xlsx",
                    {"Typed"},
                    0,
                    {"<Data ss:Type=\"String\">Total</Data>", "<Data ss:Type=\"Number\">0.1</Data>",
                     "<Row><Cell ss:Index=\"2\"><Data "
                     "ss:Type=\"Number\">1.0000000000000001E-5</Data>",
                     "ss:MergeAcross=\"2\" ss:MergeDown=\"1\"><Data "
                     "ss:Type=\"String\">merged</Data>"},
                    {Bold}},
        FixtureCase{"openpyxl-isodates.xlsx",
                    {"Iso"},
                    0,
                    {"<Data ss:Type=\"DateTime\">2024-02-29T08:30:00.000</Data>"},
                    {}}),
    [](const testing::TestParamInfo<FixtureCase>& info) {
        std::string name = info.param.file;
        std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
        return name;
    });

} // namespace
} // namespace vellorin::test
