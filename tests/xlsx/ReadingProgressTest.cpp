// Reading a workbook tells how far it has come: rising fractions that end at 1, whichever
// way the door reads the file; and the texts are the same as without anyone listening.

#include "FileBytes.h"
#include "PackageBuilder.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace vellorin {
namespace {

constexpr int kRows = 40000; // a few megabytes of text, so that the reading is told in steps

std::string SpreadsheetText() {
    std::string text = "<?xml version=\"1.0\"?>\r\n<Workbook>\r\n <Styles>\r\n  <Style "
                       "ss:ID=\"Default\"/>\r\n </Styles>\r\n <Worksheet ss:Name=\"Big\">\r\n"
                       "  <Table>\r\n";
    for (int row = 1; row <= kRows; ++row) {
        text += "   <Row>\r\n    <Cell><Data ss:Type=\"Number\">" + std::to_string(row) +
                "</Data></Cell>\r\n    <Cell><Data ss:Type=\"String\">row " + std::to_string(row) +
                " of the ledger, with some words</Data></Cell>\r\n   </Row>\r\n";
    }
    return text + "  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
}

std::string Package(bool stored) {
    std::string rows;
    for (int row = 1; row <= kRows; ++row) {
        const std::string r = std::to_string(row);
        rows += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + r + "</v></c><c r=\"B" + r +
                "\" t=\"inlineStr\"><is><t>row " + r + " of the ledger</t></is></c></row>";
    }
    test::WorkbookParts parts;
    parts.AddSheet("Big", test::WorksheetXml(rows));
    parts.Finish();
    return test::ZipParts(parts.Parts, stored);
}

// A file holding `bytes`, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        char path[] = "/tmp/vellorin-progress-XXXXXX";
        const int fd = ::mkstemp(path);
        ::close(fd);
        mPath = path;
        std::ofstream(mPath, std::ios::binary) << bytes;
    }
    ~TempFile() { std::remove(mPath.c_str()); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

struct ReadingCase {
    const char* name;
    std::function<std::string()> bytes;
    bool mapped; // opened from a mapped file rather than from a string
};

class ReadingProgress : public testing::TestWithParam<ReadingCase> {};

// Opens the workbook and reads its worksheet, with or without a listener.
WorkbookSource::SheetTexts Read(const ReadingCase& c, const std::string& bytes,
                                const Progress& progress) {
    const TempFile file(bytes);
    WorkbookSource source =
        c.mapped ? WorkbookSource::Open(FileBytes::Read(file.Path(), std::uint64_t{1} << 30),
                                        file.Path(), progress)
                 : WorkbookSource::Open(bytes, "Big", progress);
    return source.IsTranslated() ? source.Sheet(0, progress) : source.TakeSheet(0, progress);
}

TEST_P(ReadingProgress, RisesToTheEndAndChangesNothing) {
    const ReadingCase& c = GetParam();
    const std::string bytes = c.bytes();
    std::vector<double> told;
    const WorkbookSource::SheetTexts texts =
        Read(c, bytes, [&told](double fraction) { told.push_back(fraction); });

    ASSERT_GE(told.size(), 3u);
    int between = 0;
    for (std::size_t i = 0; i < told.size(); ++i) {
        EXPECT_GE(told[i], 0.0);
        EXPECT_LE(told[i], 1.0);
        if (i > 0) {
            EXPECT_GE(told[i], told[i - 1]) << "at " << i;
        }
        between += told[i] > 0.0 && told[i] < 1.0 ? 1 : 0;
    }
    EXPECT_GE(between, 2) << "the reading is told in steps, not only at its ends";
    EXPECT_GE(told.back(), 0.99);

    const WorkbookSource::SheetTexts unheard = Read(c, bytes, {});
    EXPECT_EQ(texts.Sheet, unheard.Sheet);
    EXPECT_EQ(texts.Styles, unheard.Styles);
    EXPECT_NE(texts.Sheet.find("row 40000 of the ledger"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReadingProgress,
    testing::Values(ReadingCase{"SpreadsheetText", SpreadsheetText, false},
                    ReadingCase{"MappedSpreadsheetText", SpreadsheetText, true},
                    ReadingCase{"PackageInflatedWhole", [] { return Package(false); }, false},
                    ReadingCase{"PackageStored", [] { return Package(true); }, true}),
    [](const testing::TestParamInfo<ReadingCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellorin
