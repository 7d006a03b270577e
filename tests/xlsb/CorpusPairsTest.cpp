// Workbooks that Excel saved twice, as .xlsb and as XML Spreadsheet 2003: converting the
// binary workbook must give what converting Excel's own 2003 file gives, and the same
// workbook saved as .xlsx or .xls gives the same source. Runs when the shared folders of
// such pairs are present.

#include "TWorksheet.h"
#include "WorkbookScan.h"
#include "WorkbookSource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace vellorin::test {
namespace {

namespace fs = std::filesystem;

const fs::path Shared = fs::path(VELLORIN_SOURCE_DIR) / ".." / "shared";
const fs::path PairsFolder = Shared / "corpus-xlsb";

// Worksheets whose 2003 twin Excel did not write the way this reader does, each with why.
const std::set<std::string> KnownDifferences = {
    // Excel 2011 rounded the theme colours of this twin to a palette of its own (as the .xlsx
    // reader's pair of the same workbook shows).
    "cell_style_simple/1",
    // Excel for the Mac saved both files. Column C of sheet 3 is 12.16 characters wide
    // (3114/256), which it wrote one pixel narrower than the .xlsx reader's rule for Mac
    // widths gives (its other widths, whole and half characters, agree); sheet 4's one
    // column is set to the default width, which the 2003 save leaves out and the .xlsx
    // reader writes, as it does for the same <col> in an .xlsx.
    "number_format/3",
    "number_format/4",
    // A package last saved by Excel for Windows (its docProps/app.xml says so), its twin by
    // Excel for the Mac (and, in sheets 1-2, by a Russian one): the column widths are
    // measured in the Mac's own pixels, which nothing in the package foretells; the .xls
    // reader's pair of the same workbook differs alike.
    "number_format_russian/1",
    "number_format_russian/2",
    // A twin saved by a Russian Excel: the built-in formats 37-40 in that locale's spelling,
    // which the package does not hold.
    "numfmt_1_russian/1",
};

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// `name` stands for the file's name, which formulas that name their own workbook spell.
std::string Convert(const fs::path& path, std::size_t sheet, const std::string& name = {}) {
    try {
        WorkbookSource source =
            WorkbookSource::Open(ReadBytes(path), name.empty() ? path.string() : name);
        WorkbookSource::SheetTexts texts = source.Sheet(sheet);
        TWorksheet worksheet;
        worksheet.Convert(std::move(texts.Sheet), std::move(texts.Styles));
        return worksheet.SourceCode();
    } catch (const std::exception& e) {
        return std::string("error: ") + e.what();
    }
}

std::vector<std::string> List(const fs::path& path) {
    return WorkbookSource::Open(ReadBytes(path), path.string()).SheetNames();
}

TEST(XlsbCorpusPairs, WorkbooksConvertLikeExcelsOwn2003Saves) {
    if (!fs::exists(PairsFolder)) {
        GTEST_SKIP() << "no pairs at " << PairsFolder;
    }
    ASSERT_FALSE(fs::is_empty(PairsFolder)) << PairsFolder << " is empty";
    const char* dump = std::getenv("VELLORIN_XLSB_DUMP"); // a folder for the sources that differ
    int sheets = 0;
    int same = 0;
    std::set<std::string> known;
    for (const fs::directory_entry& entry : fs::directory_iterator(PairsFolder)) {
        if (entry.path().extension() != ".xlsb") {
            continue;
        }
        const std::string stem = entry.path().stem().string();
        fs::path twin = entry.path();
        twin.replace_extension(".xml");
        SCOPED_TRACE(stem);
        const std::vector<std::string> textNames = List(twin);
        std::vector<std::string> names;
        ASSERT_NO_THROW(names = List(entry.path()));
        EXPECT_EQ(names, textNames);
        for (std::size_t i = 0; i < textNames.size(); ++i) {
            const std::string key = stem + "/" + std::to_string(i + 1);
            ++sheets;
            const std::string fromXlsb = Convert(entry.path(), i);
            const std::string fromText = Convert(twin, i);
            const bool equal = fromXlsb == fromText;
            same += equal ? 1 : 0;
            if (!equal && dump) {
                std::ofstream(fs::path(dump) / (key.substr(0, key.find('/')) + "." +
                                                std::to_string(i + 1) + ".xlsb.txt"))
                    << fromXlsb;
                std::ofstream(fs::path(dump) / (key.substr(0, key.find('/')) + "." +
                                                std::to_string(i + 1) + ".xml.txt"))
                    << fromText;
            }
            if (KnownDifferences.contains(key)) {
                known.insert(key);
                EXPECT_FALSE(equal) << key << " now matches: take it off KnownDifferences";
            } else {
                EXPECT_TRUE(equal) << key << " differs from Excel's 2003 save";
            }
        }
    }
    EXPECT_GT(sheets, 0) << PairsFolder << " holds no pair";
    EXPECT_EQ(known, KnownDifferences) << "a known difference names no worksheet of the pairs";
    std::cout << same << " of " << sheets << " worksheets identical\n";
}

// The same workbook as .xlsb and as .xlsx: both readers give the same source, sheet by sheet.
TEST(XlsbCorpusPairs, BinaryAndXmlPackagesAgree) {
    const fs::path xlsxFolder = Shared / "corpus-xlsx";
    if (!fs::exists(PairsFolder) || !fs::exists(xlsxFolder)) {
        GTEST_SKIP() << "no .xlsb and .xlsx pairs";
    }
    int sheets = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(PairsFolder)) {
        if (entry.path().extension() != ".xlsb") {
            continue;
        }
        const fs::path xlsx = xlsxFolder / (entry.path().stem().string() + ".xlsx");
        if (!fs::exists(xlsx)) {
            continue;
        }
        SCOPED_TRACE(entry.path().stem().string());
        const std::vector<std::string> names = List(entry.path());
        ASSERT_EQ(names, List(xlsx));
        for (std::size_t i = 0; i < names.size(); ++i) {
            ++sheets;
            EXPECT_EQ(Convert(entry.path(), i, "book"), Convert(xlsx, i, "book"))
                << "worksheet " << i + 1;
        }
    }
    EXPECT_GT(sheets, 0);
}

} // namespace
} // namespace vellorin::test
