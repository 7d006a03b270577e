// Damaged compound files handed to vellorin-convert as a user would: each gives its one line
// on standard error and status 1, or its conversion, and nothing else reaches the terminal.

#include "CfbWriter.h"
#include "HostileSupport.h"
#include "XlsFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellorin::hostile {
namespace {

using test::CfbFile;
using test::WriteCfb;

// A workbook of one sheet whose stream is long enough to lie in ordinary sectors, with a
// summary information stream in the mini stream.
CfbFile Book() {
    std::string sheet =
        test::Record(0x0204, test::U16(0) + test::U16(0) + test::U16(1) + test::BiffText("text"));
    std::string padding;
    for (int k = 0; k < 60; ++k) {
        padding += test::Record(0x0899, std::string(100, 'p')); // a record no reader knows
    }
    const std::string stream = test::WorkbookStream({{"Data", sheet}}, padding);
    const std::string summary = std::string(400, '\0');
    return WriteCfb({{"Workbook", stream}, {"\005SummaryInformation", summary}});
}

std::string Damaged(const std::function<void(CfbFile&)>& change) {
    CfbFile file = Book();
    change(file);
    return file.Bytes;
}

TEST(HostileXlsFiles, DamagedCompoundFilesGiveOneLine) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        const char* why; // inside "the compound file is damaged (...)"; null when it converts
    };
    const Case cases[] = {
        {"a FAT chain that loops",
         Damaged([](CfbFile& f) { f.Put32(f.FatEntryAt(f.Starts[0] + 2), f.Starts[0]); }),
         "the stream Workbook loops back to sector 0"},
        {"a directory whose tree loops", Damaged([](CfbFile& f) { f.Put32(f.EntryAt(2) + 68, 1); }),
         "its directory's tree loops back to entry 1"},
        {"a directory chain that loops",
         Damaged([](CfbFile& f) { f.Put32(f.FatEntryAt(f.DirectorySector), f.DirectorySector); }),
         "the directory loops back to sector"},
        {"a stream starting past the end",
         Damaged([](CfbFile& f) { f.Put32(f.EntryAt(1) + 116, 4000000); }),
         "the stream Workbook names sector 4000000, past the end of the file"},
        {"a stream of 4 GB", Damaged([](CfbFile& f) { f.Put32(f.EntryAt(1) + 120, 0xFFFFFF00); }),
         "the stream Workbook claims 4294967040 bytes"},
        {"a FAT sector past the end", Damaged([](CfbFile& f) { f.Put32(76, 99999); }),
         "is named as sector 99999"},
        {"a file cut short", Book().Bytes.substr(0, 700), "past the end of the file"},
        {"only the signature", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
         "its header is cut short at 8 bytes"},
        // The summary information only names the saving application: damaged, it is left out.
        {"a summary information chain that loops", Damaged([](CfbFile& f) {
             f.Put32(f.SectorAt(f.MiniFatSector) + 4 * (f.Starts[1] + 1), f.Starts[1]);
         }),
         nullptr},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder.Write("book" + std::to_string(k++) + ".xls", c.bytes);
        const Outcome outcome = RunConvert({path.string()}, folder.Path());
        if (!c.why) {
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(outcome.err, "");
            EXPECT_NE(outcome.out.find("\"text\""), std::string::npos) << outcome.out;
            continue;
        }
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        const std::string start =
            "vellorin-convert: " + path.string() + ": the compound file is damaged (";
        EXPECT_EQ(outcome.err.substr(0, start.size()), start) << outcome.err;
        EXPECT_NE(outcome.err.find(c.why), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << outcome.err;
    }
}

} // namespace
} // namespace vellorin::hostile
