// --xml: the whole workbook as the XML Spreadsheet 2003 text, which converts as the
// workbook itself does.

#include "ConvertCommandFixture.h"
#include "PackageBuilder.h"
#include "TWorksheet.h"
#include "WorkbookSource.h"
#include "WorkbookText.h"

#include <sys/resource.h>

namespace {

using namespace vellorin;
using namespace vellorin::test;

std::string XmlOf(const std::string& bytes, const std::string& name) {
    WorkbookSource source = WorkbookSource::Open(bytes, name);
    std::string text;
    source.WriteWorkbookText([&text](std::string_view piece) { text += piece; });
    return text;
}

std::string SourceOf(WorkbookSource& source, std::size_t i) {
    WorkbookSource::SheetTexts texts = source.Sheet(i);
    TWorksheet worksheet;
    worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
    return worksheet.SourceCode();
}

// Every worksheet of the workbook converts to the same source from its XML text; returns
// the number of worksheets compared.
std::size_t ExpectSameSources(const std::string& bytes, const std::string& name) {
    WorkbookSource original = WorkbookSource::Open(bytes, name);
    WorkbookSource exported = WorkbookSource::Open(XmlOf(bytes, name), name + ".xml");
    EXPECT_EQ(exported.SheetNames(), original.SheetNames()) << name;
    for (std::size_t i = 0; i < original.SheetNames().size(); ++i) {
        EXPECT_EQ(SourceOf(exported, i), SourceOf(original, i)) << name << " worksheet " << i + 1;
    }
    return original.SheetNames().size();
}

// A package of two worksheets with merged areas, and a workbook-level name.
std::string TwoSheetPackage() {
    WorkbookParts parts;
    const std::string merged = "<mergeCells count=\"1\"><mergeCell ref=\"A1:B2\"/></mergeCells>";
    parts.AddSheet("First",
                   WorksheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>1</v></c></row>", "", merged));
    parts.AddSheet("Second", WorksheetXml("<row r=\"1\"><c r=\"A1\" s=\"2\"><v>2</v></c>"
                                          "<c r=\"C1\" t=\"s\"><v>0</v></c></row>",
                                          "", merged));
    parts.Finish();
    std::string& workbook = parts.Parts["xl/workbook.xml"];
    workbook.insert(workbook.find("</sheets>") + 9,
                    "<definedNames><definedName name=\"Total\">Second!$A$1:$B$2</definedName>"
                    "</definedNames>");
    return ZipParts(parts.Parts);
}

TEST(XmlExport, ConvertsAsTheWorkbookItself) {
    const std::string package = TwoSheetPackage();
    EXPECT_EQ(ExpectSameSources(package, "book.xlsx"), 2u);
    const std::string text = XmlOf(package, "book.xlsx");
    EXPECT_TRUE(
        text.starts_with("<?xml version=\"1.0\"?>\n<?mso-application progid=\"Excel.Sheet\"?>"));
    EXPECT_TRUE(text.ends_with("</Worksheet>\n</Workbook>\n"));
    EXPECT_NE(text.find("<Names><NamedRange ss:Name=\"Total\" ss:RefersTo=\"=Second!R1C1:R2C2\"/>"
                        "</Names>"),
              std::string::npos);
    std::ifstream in(fs::path(VELLORIN_SOURCE_DIR) / "examples" / "Budget.xml", std::ios::binary);
    std::ostringstream budget;
    budget << in.rdbuf();
    EXPECT_EQ(ExpectSameSources(budget.str(), "Budget.xml"), 2u);
}

TEST(XmlExport, MergedAreaStylesOfLaterWorksheetsAreRenumbered) {
    const struct {
        std::string text;
        std::size_t offset;
        std::string wanted;
    } cases[] = {
        {R"(<Style ss:ID="m1"><Cell ss:StyleID="m12"><Cell ss:StyleID="s21">)", 3,
         R"(<Style ss:ID="m4"><Cell ss:StyleID="m15"><Cell ss:StyleID="s21">)"},
        {R"(<Cell ss:StyleID="m2">)", 0, R"(<Cell ss:StyleID="m2">)"},
        // Not an attribute of the 2003 text, or not a number: left alone.
        {R"(<Data>ID="m1"</Data><Cell x:ID="m1"><Cell ss:ID="mx">)", 5,
         R"(<Data>ID="m1"</Data><Cell x:ID="m1"><Cell ss:ID="mx">)"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        RenumberMergedStyles(text, c.offset);
        EXPECT_EQ(text, c.wanted);
    }
}

// Every workbook of the corpora that the tests may read.
TEST(XmlExport, CorporaConvertAsThemselves) {
    const fs::path shared = fs::path(VELLORIN_SOURCE_DIR).parent_path() / "shared";
    std::size_t compared = 0;
    for (const char* corpus : {"corpus", "corpus-xlsx", "corpus-xls", "corpus-xlsb"}) {
        const fs::path folder = shared / corpus;
        if (!fs::is_directory(folder)) {
            continue;
        }
        std::size_t workbooks = 0;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().string();
            if (entry.path().extension() == ".md" || entry.path().extension() == ".txt") {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            try {
                WorkbookSource::Open(bytes.str(), name);
            } catch (const std::runtime_error&) {
                continue; // refused as a whole: nothing to export
            }
            compared += ExpectSameSources(bytes.str(), name);
            ++workbooks;
        }
        EXPECT_GT(workbooks, 0u) << folder << " holds no workbook";
    }
    std::cout << compared << " worksheets compared\n";
}

TEST_F(ConvertCommand, XmlGoesToStandardOutputOrReplacesTheFileWhole) {
    const std::string book = Example("Budget.xml");
    const Outcome printed = Convert({book, "--xml"});
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.err, "");
    const fs::path target = Write("out.xml", "previous content");
    EXPECT_EQ(Convert({book, "--xml", "-o", target.string()}).status, 0);
    EXPECT_EQ(Slurp(target), printed.out);
    EXPECT_EQ(Convert({target.string(), "--sheet", "2"}).out, Convert({book, "--sheet", "2"}).out);

    fs::resize_file(target, 0);
    std::ofstream(target, std::ios::binary) << "previous content";
    const Outcome missing =
        Convert({(mFolder / "no.xlsx").string(), "--xml", "-o", target.string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(Slurp(target), "previous content");
    EXPECT_EQ(Convert({book, "--xml", "--sheet", "1"}).status, 2);
    EXPECT_EQ(Convert({book, "--xml", "--all", "-o", mFolder.string()}).status, 2);
}

// Ten times the worksheets take about ten times as long, not a hundred.
TEST_F(ConvertCommand, XmlOfManyWorksheetsStaysLinear) {
    const auto seconds = [this](std::size_t sheets) {
        WorkbookParts parts;
        for (std::size_t i = 0; i < sheets; ++i) {
            parts.AddSheet("S" + std::to_string(i + 1),
                           WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"));
        }
        const fs::path book = Write("many.xlsx", parts.Zip());
        const fs::path out = mFolder / "many.xml";
        // The processor time of the run, which a busy machine does not stretch.
        const auto used = [] {
            rusage usage{};
            ::getrusage(RUSAGE_CHILDREN, &usage);
            return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        };
        const double start = used();
        const Outcome run = Convert({book.string(), "--xml", "-o", out.string()});
        const double took = used() - start;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Convert({out.string(), "--list"}).out.size(),
                  Convert({book.string(), "--list"}).out.size());
        return took;
    };
    const double small = seconds(1000), large = seconds(10000);
    std::cout << "processor time, 1000 worksheets: " << small << " s, 10000: " << large << " s\n";
    EXPECT_LT(large, 20 * small + 0.5);
}

} // namespace
