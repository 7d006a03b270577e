// What a package holds for a worksheet that has no place in the 2003 text is reported
// beside what the generated source leaves out.

#include "PackageLosses.h"
#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

namespace vellorin::test {
namespace {

const std::string Relations = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

std::string Relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
    return "<Relationship Id=\"" + id + "\" Type=\"" + Relations + "/" + type + "\" Target=\"" +
           target + "\"/>";
}

std::string RelationshipsPart(const std::string& inner) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
           "relationships\">" +
           inner + "</Relationships>";
}

std::string Anchor(int col, int row, const std::string& content) {
    return "<xdr:twoCellAnchor><xdr:from><xdr:col>" + std::to_string(col) +
           "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(row) +
           "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from>" + content +
           "<xdr:clientData/></xdr:twoCellAnchor>";
}

const std::string ChartFrame =
    "<xdr:graphicFrame><a:graphic><a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData>"
    "</a:graphic></xdr:graphicFrame>";
const std::string Picture = "<xdr:pic><xdr:blipFill><a:blip r:embed=\"rId2\"/></xdr:blipFill>"
                            "</xdr:pic>";

std::string Drawing(const std::string& anchors) {
    return "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/"
           "spreadsheetDrawing\" xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" +
           Relations + "\">" + anchors + "</xdr:wsDr>";
}

const std::string Extensions =
    "<extLst><ext uri=\"{78C0D931-6437-407d-A8EE-F0AAD7539E65}\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:conditionalFormattings><x14:conditionalFormatting "
    "xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
    // The extension of the data bar below: the same rule, not another one.
    "<x14:cfRule type=\"dataBar\" id=\"{0001}\"><x14:dataBar/></x14:cfRule>"
    "<xm:sqref>A1:A4</xm:sqref></x14:conditionalFormatting>"
    "<x14:conditionalFormatting xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
    "<x14:cfRule type=\"iconSet\" id=\"{0002}\"><x14:iconSet iconSet=\"3Stars\"/></x14:cfRule>"
    "<xm:sqref>C1:C4</xm:sqref></x14:conditionalFormatting></x14:conditionalFormattings></ext>"
    "<ext uri=\"{05C60535-1F16-4fd2-B633-F4F36F0B64E0}\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
    "<x14:sparklineGroups xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">"
    "<x14:sparklineGroup><x14:sparklines>"
    "<x14:sparkline><xm:f>Data!A1:A4</xm:f><xm:sqref>E1</xm:sqref></x14:sparkline>"
    "<x14:sparkline><xm:f>Data!B1:B4</xm:f><xm:sqref>E2</xm:sqref></x14:sparkline>"
    "</x14:sparklines></x14:sparklineGroup></x14:sparklineGroups></ext></extLst>";

const std::string ConditionalFormats =
    "<conditionalFormatting sqref=\"A1:A4\"><cfRule type=\"dataBar\" priority=\"1\"><dataBar>"
    "<cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext "
    "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\" "
    "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\"><x14:id>{0001}"
    "</x14:id></ext></extLst></cfRule></conditionalFormatting>"
    "<conditionalFormatting sqref=\"B1:B4 D1\"><cfRule type=\"colorScale\" priority=\"2\">"
    "<colorScale><cfvo type=\"min\"/><cfvo type=\"max\"/><color rgb=\"FFF8696B\"/><color "
    "rgb=\"FF63BE7B\"/></colorScale></cfRule><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"3\" "
    "operator=\"greaterThan\"><formula>2</formula></cfRule></conditionalFormatting>";

TEST(PackageLosses, WhatThe2003TextCannotHoldIsReportedWithItsPlaces) {
    WorkbookParts parts;
    const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    parts.AddSheet("Data", WorksheetXml(rows, "", ConditionalFormats + Extensions));
    parts.Parts["xl/worksheets/_rels/sheet1.xml.rels"] = RelationshipsPart(
        Relationship("rId1", "drawing", "../drawings/drawing1.xml") +
        Relationship("rId2", "table", "../tables/table1.xml") +
        Relationship("rId3", "pivotTable", "../pivotTables/pivotTable1.xml") +
        Relationship("rId4", "threadedComment", "../threadedComments/threadedComment1.xml") +
        Relationship("rId5", "table", "../tables/missing.xml"));
    parts.Parts["xl/drawings/drawing1.xml"] =
        Drawing(Anchor(1, 2, ChartFrame) + Anchor(3, 0, Picture) + Anchor(0, 9, ChartFrame) +
                // A group keeps its pictures.
                Anchor(5, 5, "<xdr:grpSp>" + Picture + Picture + "</xdr:grpSp>"));
    parts.Parts["xl/tables/table1.xml"] =
        "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"1\" "
        "name=\"Table1\" displayName=\"Table1\" ref=\"A1:C4\"/>";
    parts.Parts["xl/pivotTables/pivotTable1.xml"] =
        "<pivotTableDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
        "main\" name=\"P\"><location ref=\"H3:I9\" firstHeaderRow=\"1\"/></pivotTableDefinition>";
    parts.Parts["xl/threadedComments/threadedComment1.xml"] =
        "<ThreadedComments xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2018/"
        "threadedcomments\"><threadedComment ref=\"B2\" id=\"{1}\"><text>Why?</text>"
        "</threadedComment><threadedComment ref=\"B2\" id=\"{2}\" parentId=\"{1}\"><text>"
        "Because.</text></threadedComment><threadedComment ref=\"D7\" id=\"{3}\"><text>Ok"
        "</text></threadedComment></ThreadedComments>";

    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "Book.xlsx");
    const WorkbookSource::SheetTexts texts = source.Sheet(0);
    EXPECT_EQ(texts.PackageLosses.Lines(), "charts\t2\tB3, A10\n"
                                           "images\t3\tD1, F6, F6\n"
                                           "data-bars\t1\tA1:A4\n"
                                           "colour-scales\t1\tB1:B4\n"
                                           "icon-sets\t1\tC1:C4\n"
                                           "tables\t1\tA1:C4\n"
                                           "sparklines\t2\tE1, E2\n"
                                           "pivot-tables\t1\tH3:I9\n"
                                           "threaded-comments\t2\tB2, D7\n");
    // The cell-value rule still reaches the text; the others leave no trace there.
    EXPECT_NE(texts.Sheet.find("<ConditionalFormatting"), std::string::npos);
}

TEST(PackageLosses, AWorksheetWithNothingBesideItsCellsReportsNothing) {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
    // A damaged drawing cannot reach the output, so it is no reason to refuse the worksheet.
    parts.Parts["xl/worksheets/_rels/sheet1.xml.rels"] =
        RelationshipsPart(Relationship("rId1", "drawing", "../drawings/drawing1.xml"));
    parts.Parts["xl/drawings/drawing1.xml"] = "<xdr:wsDr";
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "Book.xlsx");
    EXPECT_TRUE(source.Sheet(0).PackageLosses.Empty());
}

TEST(WorkbookNames, ReferToASheetByItsPlainOrQuotedName) {
    const struct {
        const char* formula;
        const char* sheet;
        bool refers;
    } cases[] = {
        {"Data!$A$1:$B$2", "Data", true},
        {"=SUM(Data!R1C1:R2C2)", "Data", true},
        {"'My Data'!$A$1", "My Data", true},
        {"'It''s'!$A$1", "It's", true},
        {"OldData!$A$1", "Data", false},
        {"'Old Data'!$A$1", "Data", false},
        {"[1]Data!$A$1", "Data", false}, // a sheet of that name in another book
        {"$A$1", "Data", false},
        {"Other!A1", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xlsx::RefersToSheet(c.formula, c.sheet), c.refers) << c.formula;
    }
}

// Names of the whole workbook that refer to the converted worksheet are counted for it,
// from a package and from a 2003 text alike.
TEST(WorkbookNames, AreCountedForTheWorksheetTheyReferTo) {
    WorkbookParts parts;
    parts.AddSheet("Data", WorksheetXml(""));
    parts.AddSheet("Other Sheet", WorksheetXml(""));
    parts.Finish();
    std::string& book = parts.Parts["xl/workbook.xml"];
    book.insert(book.find("</workbook>"),
                "<definedNames><definedName name=\"Area\">Data!$A$1:$B$2</definedName>"
                "<definedName name=\"Far\">'Other Sheet'!$C$3</definedName>"
                "<definedName name=\"Both\">Data!$A$1,'Other Sheet'!$A$1</definedName>"
                "<definedName name=\"Local\" localSheetId=\"0\">Data!$A$1</definedName>"
                "</definedNames>");
    const std::string text =
        "<?xml version=\"1.0\"?><Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
        "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"><Names>"
        "<NamedRange ss:Name=\"Area\" ss:RefersTo=\"=Data!R1C1:R2C2\"/>"
        "<NamedRange ss:Name=\"Far\" ss:RefersTo=\"='Other Sheet'!R3C3\"/>"
        "<NamedRange ss:Name=\"Both\" ss:RefersTo=\"=Data!R1C1,'Other Sheet'!R1C1\"/></Names>"
        "<Worksheet ss:Name=\"Data\"><Table/></Worksheet>"
        "<Worksheet ss:Name=\"Other Sheet\"><Table/></Worksheet></Workbook>";
    for (const auto& [bytes, name] :
         {std::pair{ZipParts(parts.Parts), "in.xlsx"}, std::pair{text, "in.xml"}}) {
        WorkbookSource source = WorkbookSource::Open(bytes, name);
        const std::vector<LossEntry> data = source.Sheet(0).PackageLosses.Entries();
        ASSERT_EQ(data.size(), 1u) << name;
        EXPECT_EQ(data[0], (LossEntry{"named-ranges", 2, {"Area", "Both"}, false})) << name;
        const std::vector<LossEntry> other = source.Sheet(1).PackageLosses.Entries();
        ASSERT_EQ(other.size(), 1u) << name;
        EXPECT_EQ(other[0], (LossEntry{"named-ranges", 2, {"Far", "Both"}, false})) << name;
    }
}

} // namespace
} // namespace vellorin::test
