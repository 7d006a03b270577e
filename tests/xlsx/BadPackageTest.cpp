// Files that are not readable .xlsx workbooks give one clear line naming the file, and
// hostile packages cost time and memory in proportion to their size.

#include "Package.h"
#include "PackageBuilder.h"
#include "WorkbookSource.h"
#include "XlsFixture.h"
#include "XlsxError.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellorin::test {
namespace {

std::string MinimalBook(const std::string& rows = "", const std::string& after = "") {
    WorkbookParts parts;
    parts.AddSheet("Sheet1", WorksheetXml(rows, "", after));
    return parts.Zip();
}

std::string WithPart(const std::string& name, const std::string& content) {
    WorkbookParts parts;
    parts.AddSheet("Sheet1", WorksheetXml(""));
    parts.Finish();
    parts.Parts[name] = content;
    return ZipParts(parts.Parts);
}

// Flips one byte of the first part's compressed data, so its CRC no longer matches.
std::string Corrupted(std::string bytes) {
    const std::size_t nameLength =
        static_cast<unsigned char>(bytes[26]) | (static_cast<unsigned char>(bytes[27]) << 8);
    const std::size_t extraLength =
        static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
    bytes[30 + nameLength + extraLength + 2] ^= 0x55;
    return bytes;
}

std::string WithMethod(std::string bytes, unsigned char method) {
    // Local header and central directory entries both carry the method.
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos;
         at = bytes.find("PK\x01\x02", at + 4)) {
        bytes[at + 10] = static_cast<char>(method);
    }
    bytes[8] = static_cast<char>(method);
    return bytes;
}

struct BadCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* message; // a part of the one-line error
};

class BadPackages : public testing::TestWithParam<BadCase> {};

TEST_P(BadPackages, GiveOneLineNamingTheFile) {
    const BadCase& c = GetParam();
    const std::string bytes = c.bytes();
    try {
        WorkbookSource source = WorkbookSource::Open(bytes, "in.xlsx");
        for (std::size_t i = 0; i < source.SheetNames().size(); ++i) {
            source.Sheet(i);
        }
        FAIL() << "no error for " << c.name;
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.rfind("in.xlsx", 0), 0u) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadPackages,
    testing::Values(
        BadCase{"BinaryXls",
                [] {
                    return std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) +
                           std::string(600, '\0');
                },
                "compound file is damaged"},
        BadCase{"PasswordProtected", [] { return CompoundFileWith("abc", "EncryptedPackage"); },
                "password"},
        BadCase{
            "Xlsb",
            [] {
                return ZipParts({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.bin", "x"}});
            },
            "the workbook part is cut short"},
        BadCase{"Ods",
                [] {
                    return ZipParts(
                        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}}, true);
                },
                ".ods"},
        BadCase{"Truncated",
                [] {
                    const std::string b = MinimalBook();
                    return b.substr(0, b.size() / 2);
                },
                "damaged"},
        BadCase{"CrcMismatch",
                [] {
                    return Corrupted(
                        ZipParts({{"_rels/.rels", "<Relationships><!--" + std::string(5000, 'a') +
                                                      "--></Relationships>"}},
                                 true));
                },
                "damaged"},
        BadCase{"UnsupportedCompression",
                [] {
                    return WithMethod(ZipParts({{"_rels/.rels", "<x/>"}}, true), 14);
                },
                "compression"},
        BadCase{"NoWorkbookPart",
                [] {
                    return ZipParts({{"[Content_Types].xml", "<Types/>"}});
                },
                "no workbook part"},
        BadCase{
            "TargetOutsideThePackage",
            [] {
                return WithPart(
                    "xl/_rels/workbook.xml.rels",
                    "<Relationships><Relationship Id=\"rId1\" "
                    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                    "worksheet\" Target=\"../../../etc/passwd\"/></Relationships>");
            },
            "outside the package"},
        BadCase{"DocumentTypeDeclaration",
                [] {
                    return WithPart(
                        "xl/workbook.xml",
                        "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
                        "<workbook><sheets/></workbook>");
                },
                "document type declarations are not allowed"},
        BadCase{"ExternalEntity",
                [] {
                    return WithPart("xl/sharedStrings.xml",
                                    "<!DOCTYPE sst [<!ENTITY x SYSTEM "
                                    "\"file:///etc/passwd\">]><sst><si><t>&x;</t></si></sst>");
                },
                "document type declarations are not allowed"},
        BadCase{"MalformedWorksheet",
                [] { return WithPart("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row>"); },
                "not well-formed"},
        BadCase{"DeeplyNestedStyles",
                [] {
                    std::string deep;
                    for (int i = 0; i < 100000; ++i) {
                        deep += "<a>";
                    }
                    return WithPart("xl/styles.xml", "<styleSheet>" + deep + "</styleSheet>");
                },
                "nested too deeply"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(BadPackages, AZipBombIsRefusedPastThePartLimit) {
    xlsx::Package package(ZipParts({{"big.xml", std::string(8 << 20, 'a')}}), "bomb.xlsx");
    package.SetPartLimit(1 << 20);
    try {
        package.Read("big.xml");
        FAIL() << "the part was read whole";
    } catch (const xlsx::XlsxError& e) {
        EXPECT_NE(std::string(e.what()).find("refusing"), std::string::npos) << e.what();
    }
}

struct AbsurdCase {
    const char* name;
    std::string rows;
    std::string after;
};

class AbsurdReferences : public testing::TestWithParam<AbsurdCase> {};

TEST_P(AbsurdReferences, ConvertWithoutBlowingUp) {
    const AbsurdCase& c = GetParam();
    const std::string source = ConvertBytes(MinimalBook(c.rows, c.after));
    EXPECT_NE(source.find("SaveExcelFile(xl, True)"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, AbsurdReferences,
    testing::Values(
        AbsurdCase{"RowZero", R"(<row r="0"><c r="A0"><v>1</v></c></row>)", ""},
        AbsurdCase{"ColumnPastXfd",
                   R"(<row r="1"><c r="XFE1"><v>1</v></c><c r="ZZZZZZ1"><v>2</v></c></row>)", ""},
        AbsurdCase{
            "RowPastTheSheet",
            R"(<row r="99999999999999999999"><c r="A99999999999999999999"><v>1</v></c></row>)", ""},
        AbsurdCase{"MergeOverTheWholeSheet",
                   R"(<row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row>)",
                   R"(<mergeCells count="1"><mergeCell ref="A1:XFD1048576"/></mergeCells>)"},
        AbsurdCase{
            "SharedFormulaOverTheWholeSheet",
            R"(<row r="1"><c r="A1"><f t="shared" ref="A1:XFD1048576" si="0">B1</f></c><c r="B1"><f t="shared" si="0"/></c><c r="C1"><f t="shared" si="7"/></c></row>)",
            ""},
        AbsurdCase{
            "SharedStringPastTheTable",
            R"(<row r="1"><c r="A1" t="s"><v>99999999</v></c><c r="B1" t="s"><v>-1</v></c></row>)",
            ""},
        AbsurdCase{"StyleIndexPastTheTable",
                   R"(<row r="1"><c r="A1" s="99999999"><v>1</v></c></row>)", ""}),
    [](const testing::TestParamInfo<AbsurdCase>& info) { return std::string(info.param.name); });

TEST(AbsurdReferences, TenThousandSheetsListQuickly) {
    WorkbookParts parts;
    for (int i = 0; i < 10000; ++i) {
        parts.AddSheet("S" + std::to_string(i), WorksheetXml(""));
    }
    WorkbookSource source = WorkbookSource::Open(parts.Zip(), "many.xlsx");
    EXPECT_EQ(source.SheetNames().size(), 10000u);
}

} // namespace
} // namespace vellorin::test
