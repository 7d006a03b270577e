// The front door tells a workbook's format by its first bytes, whatever the file is called,
// and every refusal names the file.

#include "TWorksheet.h"
#include "WorkbookFormats.h"
#include "WorkbookSource.h"
#include "XlsFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace vellorin {
namespace {

// The leading bytes the tests expect FormatOf to name "compound file"; a prefix of only seven of
// them is not enough.
const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

struct FormatCase {
    const char* name;
    std::string bytes;
    std::string_view format;
};

class FrontDoor : public testing::TestWithParam<FormatCase> {};

TEST_P(FrontDoor, TellsTheFormatByContent) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatOf(c.bytes).Name, c.format);
    // IsSpreadsheetText is true exactly for the cases classed as 2003 text, which include empty
    // input and any bytes no other format claims.
    EXPECT_EQ(WorkbookSource::IsSpreadsheetText(c.bytes), c.format == "2003 text");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrontDoor,
    testing::Values(FormatCase{"Zip", std::string("PK\x03\x04rest", 8), "zip package"},
                    FormatCase{"EmptyZip", std::string("PK\x05\x06", 4), "zip package"},
                    FormatCase{"Compound", kCompound + "rest", "compound file"},
                    FormatCase{"CompoundCutShort", kCompound.substr(0, 7), "2003 text"},
                    FormatCase{"Text", "<?xml version=\"1.0\"?><Workbook/>", "2003 text"},
                    FormatCase{"ZipLettersInText", "PK is not a package", "2003 text"},
                    FormatCase{"Empty", "", "2003 text"}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// The text format is skipped because it accepts anything. Every other format must claim exactly
// one of the two signatures below, the zip one or the compound one.
TEST(FrontDoor, EachFormatRecognisesOnlyItsOwnSignature) {
    for (const WorkbookFormat& format : WorkbookFormats()) {
        if (IsSpreadsheetTextFormat(format)) {
            continue; // takes whatever no other format does
        }
        int recognised = 0;
        for (const std::string& bytes : {std::string("PK\x03\x04", 4), kCompound}) {
            recognised += format.Recognises(bytes) ? 1 : 0;
        }
        EXPECT_EQ(recognised, 1) << format.Name;
    }
}

TEST(FrontDoor, ARefusalNamesTheFileOnce) {
    try {
        // A compound signature followed by 512 zero bytes holds no workbook, so Open must refuse
        // it.
        WorkbookSource::Open(kCompound + std::string(512, '\0'), "Old.xls");
        FAIL() << "a compound file without a workbook was opened";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the file name.
        EXPECT_EQ(message.rfind("Old.xls: ", 0), 0u) << message;
        EXPECT_EQ(message.find("Old.xls", 1), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(FrontDoor, OnlyAnEncryptedPackageStreamMakesACompoundFileEncrypted) {
    using namespace test;
    // A LABEL whose text is stored as UTF-16, as a stream name is in the directory.
    std::string wide;
    // Builds the UTF-16 form of the name, one low byte and one zero byte per character.
    for (const char c : std::string("EncryptedPackage")) {
        wide += c;
        wide += '\0';
    }
    // The length field is 16, the number of characters in EncryptedPackage, followed by the flag
    // byte for UTF-16 text.
    const std::string label = Record(0x0204, U16(0) + U16(0) + U16(0) + U16(16) + '\x01' + wide);
    const std::string book = CompoundFileWith(WorkbookStream({{"Sheet", label}}));
    // Ensures the name's bytes really occur in the file, so opening it shows that only a stream
    // with that name, not the bytes themselves, makes a file encrypted.
    ASSERT_NE(book.find(wide), std::string::npos);
    WorkbookSource source = WorkbookSource::Open(book, "book.xls");
    ASSERT_EQ(source.SheetNames(), std::vector<std::string>{"Sheet"});
    EXPECT_NE(source.Sheet(0).Sheet.find(">EncryptedPackage</Data>"), std::string::npos);

    try {
        WorkbookSource::Open(CompoundFileWith("abc", "EncryptedPackage"), "locked.xlsx");
        FAIL() << "an encrypted package was opened";
    } catch (const std::runtime_error& e) {
        // An actual stream named EncryptedPackage is refused with this exact one-line message,
        // prefixed by the file name.
        EXPECT_STREQ(e.what(), "locked.xlsx: this workbook is protected by a password; remove the "
                               "password; save it as .xlsx or XML Spreadsheet 2003 and open that");
    }
}

TEST(FrontDoor, ATextWorkbookIsListedAndCutAtTheDoor) {
    WorkbookSource source = WorkbookSource::Open(
        std::string("<Workbook><Styles><Style ss:ID=\"s1\"/></Styles>\n"
                    "<Worksheet ss:Name=\"One\"><Table/></Worksheet></Workbook>"),
        "book.xml");
    ASSERT_EQ(source.SheetNames(), std::vector<std::string>{"One"});
    EXPECT_FALSE(source.IsTranslated());
    // The text workbook is cut at the door: Styles yields only its inner text, and Sheet holds one
    // whole Worksheet element.
    const SheetTexts texts = source.Sheet(0);
    EXPECT_EQ(texts.Styles, "<Style ss:ID=\"s1\"/>");
    EXPECT_EQ(texts.Sheet, "<Worksheet ss:Name=\"One\"><Table/></Worksheet>");
    // Reporting on the cut texts gives the same lines as computing the loss report from the sheet
    // and styles directly.
    EXPECT_EQ(WorksheetReport(texts).Lines(),
              LossReport::Compute(texts.Sheet, texts.Styles).Lines());
}

TEST(FrontDoor, ConvertingKeepsATextWorkbookUntilItIsTaken) {
    WorkbookSource source = WorkbookSource::Open(
        std::string("<Workbook><Styles><Style ss:ID=\"Default\"/></Styles>"
                    "<Worksheet ss:Name=\"One\"><Table><Row><Cell><Data "
                    "ss:Type=\"Number\">7</Data></Cell></Row></Table></Worksheet></Workbook>"),
        "book.xml");
    TWorksheet first;
    TWorksheet second;
    source.ConvertSheetInto(0, first);
    source.ConvertSheetInto(0, second);
    // ConvertSheetInto leaves the sheet in place, so converting twice gives the same code.
    EXPECT_EQ(first.SourceCode(), second.SourceCode());
    // The generated code numbers rows and columns from 1: the first cell is (1, 1).
    EXPECT_NE(first.SourceCode().find("SetCellValue(1, 1, 7)"), std::string::npos);

    TWorksheet taken;
    source.ConvertTakenSheetInto(0, taken);
    EXPECT_EQ(taken.SourceCode(), first.SourceCode());
    // After ConvertTakenSheetInto the sheet is gone from the source, so taking must be the last
    // use of that sheet.
    EXPECT_THROW(source.Sheet(0), std::out_of_range);
}

} // namespace
} // namespace vellorin
