// The parts a package may leave out are read as Excel reads their absence: the built-in
// Normal style, the default theme, no shared strings, no relationships.

#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellorin::test {
namespace {

constexpr const char* ExcelsNormalStyle =
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\"><Alignment ss:Vertical=\"Bottom\"/><Borders/>"
    "<Font ss:FontName=\"Calibri\" x:Family=\"Swiss\" ss:Size=\"11\" ss:Color=\"#000000\"/>"
    "<Interior/><NumberFormat/><Protection/></Style>";

const std::string Rows = R"(<row r="1"><c r="A1" t="inlineStr"><is><t>x</t></is></c>)"
                         R"(<c r="B1" s="1"><v>2</v></c></row>)";

std::map<std::string, std::string> BookParts() {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(Rows));
    parts.Finish();
    return parts.Parts;
}

std::string WithoutRelationship(std::string rels, const std::string& target) {
    const std::size_t at = rels.find("Target=\"" + target + "\"");
    const std::size_t begin = rels.rfind("<Relationship ", at);
    const std::size_t end = rels.find("/>", at) + 2;
    return rels.erase(begin, end - begin);
}

struct OptionalCase {
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> change;
};

class OptionalParts : public testing::TestWithParam<OptionalCase> {};

TEST_P(OptionalParts, AreReadAsExcelReadsTheirAbsence) {
    std::map<std::string, std::string> parts = BookParts();
    GetParam().change(parts);
    WorkbookSource source = WorkbookSource::Open(ZipParts(parts), "in.xlsx");
    ASSERT_EQ(source.SheetNames(), std::vector<std::string>{"Data"});
    const WorkbookSource::SheetTexts texts = source.Sheet(0);
    EXPECT_EQ(texts.Styles, ExcelsNormalStyle);
    EXPECT_NE(texts.Sheet.find("<Cell><Data ss:Type=\"String\">x</Data></Cell>"
                               "<Cell><Data ss:Type=\"Number\">2</Data></Cell>"),
              std::string::npos)
        << texts.Sheet;
}

INSTANTIATE_TEST_SUITE_P(
    Packages, OptionalParts,
    testing::Values(OptionalCase{"NoStylesPart", [](auto& parts) { parts.erase("xl/styles.xml"); }},
                    OptionalCase{"StylesPartNoRelationshipNames",
                                 [](auto& parts) {
                                     auto& rels = parts["xl/_rels/workbook.xml.rels"];
                                     rels = WithoutRelationship(rels, "styles.xml");
                                 }},
                    OptionalCase{"NothingButWorkbookAndSheet",
                                 [](auto& parts) {
                                     parts.erase("xl/styles.xml");
                                     parts.erase("xl/sharedStrings.xml");
                                     parts.erase("_rels/.rels");
                                     parts.erase("[Content_Types].xml");
                                     auto& rels = parts["xl/_rels/workbook.xml.rels"];
                                     rels = WithoutRelationship(rels, "styles.xml");
                                     rels = WithoutRelationship(rels, "sharedStrings.xml");
                                 }},
                    OptionalCase{
                        "SheetPartMissingIsDropped",
                        [](auto& parts) {
                            std::string& book = parts["xl/workbook.xml"];
                            book.insert(book.find("</sheets>"),
                                        "<sheet name=\"Gone\" sheetId=\"9\" r:id=\"rX\"/>");
                            std::string& rels = parts["xl/_rels/workbook.xml.rels"];
                            rels.insert(rels.find("</Relationships>"),
                                        "<Relationship Id=\"rX\" Type=\"http://schemas."
                                        "openxmlformats.org/officeDocument/2006/relationships/"
                                        "worksheet\" Target=\"worksheets/gone.xml\"/>");
                            parts.erase("xl/styles.xml");
                        }}),
    [](const testing::TestParamInfo<OptionalCase>& info) { return std::string(info.param.name); });

TEST(OptionalParts, AWorkbookWithoutSheetsIsRefused) {
    std::map<std::string, std::string> parts = BookParts();
    parts["xl/workbook.xml"] = "<workbook><sheets/></workbook>";
    try {
        WorkbookSource::Open(ZipParts(parts), "in.xlsx");
        FAIL() << "a workbook without sheets was opened";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "in.xlsx: the workbook lists no sheet");
    }
}

} // namespace
} // namespace vellorin::test
