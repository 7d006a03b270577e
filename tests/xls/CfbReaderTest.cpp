// The compound-file reader: streams of every size come back byte for byte from files of
// either sector size, and damaged files (loops, sectors past the end, cycles in the
// directory, sizes beyond the file) are refused with one line each.

#include "CfbReader.h"
#include "CfbWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace vellorin::test {
namespace {

using xls::CfbError;
using xls::CfbReader;

// Fills size bytes from a linear congruential generator seeded from seed, taking bits 16 to 23 of
// each step. Each seed gives a repeatable sequence, so different streams hold different bytes.
std::string Pattern(std::size_t size, unsigned seed) {
    std::string data(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return data;
}

// Returns the whole stream, or "(none)" when no stream has that name.
std::string ReadAll(const CfbReader& reader, const std::string& name) {
    const std::optional<xls::CfbStream> stream = reader.Open(name);
    if (!stream) {
        return "(none)";
    }
    return stream->Read(0, static_cast<std::size_t>(stream->Size()));
}

TEST(CfbReader, StreamsOfEverySizeComeBackFromBothSectorSizes) {
    // The sizes sit on either side of the 64-byte mini sector and the 4096-byte cutoff between the
    // mini stream and ordinary sectors, and 70000 spans many sectors.
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 70000};
    // Version 3 files use 512-byte sectors and version 4 files use 4096-byte ones.
    for (int version : {3, 4}) {
        std::vector<CfbInput> inputs;
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            inputs.push_back(
                {"S" + std::to_string(k), Pattern(sizes[k], static_cast<unsigned>(k))});
        }
        const CfbFile file = WriteCfb(inputs, version);
        const CfbReader reader(file.Bytes);
        for (const CfbInput& input : inputs) {
            SCOPED_TRACE(std::to_string(version) + " " + input.Name);
            EXPECT_EQ(ReadAll(reader, input.Name), input.Data);
            // Pieces that start and end inside sectors and mini sectors.
            const std::optional<xls::CfbStream> stream = reader.Open(input.Name);
            ASSERT_TRUE(stream);
            std::string pieces;
            // Reads in 1000-byte steps, so pieces start and end in the middle of sectors; the last
            // read asks past the end and returns only what is left.
            for (std::uint64_t at = 0; at < stream->Size(); at += 1000) {
                pieces += stream->Read(at, 1000);
            }
            EXPECT_EQ(pieces, input.Data);
            // Reading at the stream's size returns nothing rather than failing.
            EXPECT_EQ(stream->Read(stream->Size(), 10), "");
        }
        EXPECT_EQ(ReadAll(reader, "Missing"), "(none)");
    }
}

TEST(CfbReader, NamesCompareWithoutCaseAndKeepTheirControlCharacters) {
    const CfbFile file =
        WriteCfb({{"Workbook", "wb"}, {"\005SummaryInformation", "si"}, {"Book", "b"}});
    const CfbReader reader(file.Bytes);
    EXPECT_EQ(ReadAll(reader, "WORKBOOK"), "wb");
    EXPECT_EQ(ReadAll(reader, "\005summaryinformation"), "si");
    EXPECT_TRUE(reader.Has("book"));
    EXPECT_FALSE(reader.Has("SummaryInformation"));
    // Has matches only streams, so the root storage is not found.
    EXPECT_FALSE(reader.Has("Root Entry")); // the root is a storage, not a stream
}

TEST(CfbReader, FatSectorsBeyondTheHeadersListAreFoundThroughTheDifat) {
    // 7.3 MB of 512-byte sectors need more FAT sectors than the header lists.
    const std::string data = Pattern(7300000, 7);
    const CfbFile file = WriteCfb({{"Workbook", data}});
    ASSERT_FALSE(file.DifatSectors.empty());
    EXPECT_EQ(ReadAll(CfbReader(file.Bytes), "Workbook"), data);
}

struct Damage {
    const char* Name;
    std::function<std::string()> Bytes;
    const char* Says;
};

std::vector<CfbInput> TwoStreams() {
    return {{"Workbook", Pattern(20000, 1)}, {"\005SummaryInformation", Pattern(300, 2)}};
}

// A good file with one change.
std::string Changed(const std::function<void(CfbFile&)>& change, int version = 3,
                    std::vector<CfbInput> inputs = TwoStreams()) {
    // Writes a good file, applies the change to its bytes and returns them. The changes below
    // patch fields at offsets fixed by the compound file format.
    CfbFile file = WriteCfb(inputs, version);
    change(file);
    return file.Bytes;
}

const std::vector<Damage> Damages = {
    {"a FAT chain that loops",
     [] {
         // The sixth sector of the Workbook chain is pointed back at its first sector.
         return Changed([](CfbFile& f) { f.Put32(f.FatEntryAt(f.Starts[0] + 5), f.Starts[0]); });
     },
     "the stream Workbook loops back to sector 0"},
    {"a stream's first sector past the end",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(1) + 116, 900000); }); },
     "names sector 900000, past the end"},
    {"a chain that ends early",
     [] { return Changed([](CfbFile& f) { f.Put32(f.FatEntryAt(f.Starts[0] + 3), 0xFFFFFFFE); }); },
     "ends after 4 of 40 sectors"},
    {"a chain that runs into a free sector",
     [] { return Changed([](CfbFile& f) { f.Put32(f.FatEntryAt(f.Starts[0]), 0xFFFFFFFF); }); },
     "free or reserved"},
    {"a stream larger than the file",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(1) + 120, 0xFFFFFFF0); }); },
     "claims 4294967280 bytes"},
    {"a 64-bit size in 4096-byte sectors",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(1) + 124, 0x7FFFFFFF); }, 4); },
     "claims 9223372032559828512 bytes"},
    {"a directory whose tree loops",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(2) + 68, 1); }); },
     "tree loops back to entry 1"},
    {"a directory that names the root as a child",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(1) + 72, 0); }); },
     "tree loops back to entry 0"},
    {"a directory entry past the directory",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(0) + 76, 7000); }); },
     "names entry 7000 of 4"},
    {"a directory chain that loops",
     [] {
         // The directory's first sector is made its own successor in the FAT.
         return Changed(
             [](CfbFile& f) { f.Put32(f.FatEntryAt(f.DirectorySector), f.DirectorySector); });
     },
     "the directory loops back"},
    {"no root entry", [] { return Changed([](CfbFile& f) { f.Bytes[f.EntryAt(0) + 66] = 1; }); },
     "no root entry"},
    {"a mini FAT chain that loops",
     [] {
         return Changed([](CfbFile& f) {
             // SummaryInformation's 300 bytes lie in the mini stream; its third mini FAT entry is
             // pointed back at its first.
             f.Put32(f.SectorAt(f.MiniFatSector) + 4 * (f.Starts[1] + 2), f.Starts[1]);
         });
     },
     "the stream SummaryInformation loops back"},
    {"a mini stream past the end",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(0) + 116, 66666); }); },
     "the mini stream names sector 66666"},
    {"a mini stream larger than the file",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(0) + 120, 0x10000000); }); },
     "the mini stream claims"},
    {"a mini sector past the mini stream",
     [] { return Changed([](CfbFile& f) { f.Put32(f.EntryAt(2) + 116, 500); }); },
     "names sector 500, past the end"},
    {"a FAT count beyond the file",
     [] { return Changed([](CfbFile& f) { f.Put32(44, 0x40000000); }); },
     "counts 1073741824 FAT sectors"},
    {"a FAT sector past the end", [] { return Changed([](CfbFile& f) { f.Put32(76, 123456); }); },
     "FAT sector 0 is named as sector 123456"},
    {"a DIFAT needed but missing",
     [] {
         // Header offset 68 is the first DIFAT sector; marking it as end of chain leaves only the
         // header's 109 of the 113 FAT sectors the file needs.
         return Changed([](CfbFile& f) { f.Put32(68, 0xFFFFFFFE); }, 3,
                        {{"Workbook", std::string(7300000, 'x')}});
     },
     "DIFAT ends after 109 of 113 FAT sectors"},
    {"a DIFAT chain that loops",
     [] {
         return Changed(
             [](CfbFile& f) {
                 const std::uint32_t d = f.DifatSectors[0];
                 // The last four bytes of a 512-byte DIFAT sector name the next one, so this
                 // points the sector at itself. The larger FAT count keeps the reader following
                 // the chain until it meets the loop.
                 f.Put32(f.SectorAt(d) + 508, d);
                 f.Put32(44, f.FatSectors.size() + 200);
             },
             3, {{"Workbook", std::string(7300000, 'x')}});
     },
     "DIFAT loops back"},
    {"a file cut short inside a stream",
     [] { return Changed([](CfbFile& f) { f.Bytes.resize(f.SectorAt(f.Starts[0] + 20) + 100); }); },
     "past the end of the file"},
    {"a file cut inside its header", [] { return WriteCfb(TwoStreams()).Bytes.substr(0, 300); },
     "header is cut short"},
    {"odd sector sizes", [] { return Changed([](CfbFile& f) { f.Bytes[30] = 10; }); },
     "2^10 bytes, not 512 or 4096"},
    {"a mini stream cutoff that is not 4096",
     [] { return Changed([](CfbFile& f) { f.Put32(56, 100); }); }, "cutoff is 100"},
    {"big-endian byte order",
     [] {
         return Changed([](CfbFile& f) {
             // Swaps the two byte-order bytes at offsets 28 and 29.
             f.Bytes[28] = '\xFF';
             f.Bytes[29] = '\xFE';
         });
     },
     "byte order"},
};

TEST(CfbReader, DamagedFilesAreRefusedWithOneLine) {
    for (const Damage& damage : Damages) {
        SCOPED_TRACE(damage.Name);
        const std::string bytes = damage.Bytes();
        try {
            const CfbReader reader(bytes);
            ReadAll(reader, "Workbook");
            ReadAll(reader, "\005SummaryInformation");
            // Both reads must run, since some damage only shows once a stream is read; any
            // exception other than CfbError escapes and fails the test.
            ADD_FAILURE() << "read without complaint";
        } catch (const CfbError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(damage.Says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// Changes each of the first 512 bytes of the header, directory, mini FAT and first FAT sector, one
// at a time, to four values. Each result must read or be refused with CfbError; any other
// exception fails the test.
TEST(CfbReader, EveryByteOfTheHeaderAndTablesChangedIsReadOrRefused) {
    const CfbFile large = WriteCfb({{"Workbook", Pattern(5000, 1)}, {"B", "abc"}});
    // The first file keeps Workbook in ordinary sectors and B in the mini stream; the second swaps
    // that and uses 4096-byte sectors, of which only the first 512 bytes are changed.
    const CfbFile small = WriteCfb({{"Workbook", "abc"}, {"B", Pattern(300, 3)}}, 4);
    for (const CfbFile& base : {large, small}) {
        std::vector<std::size_t> starts = {0};
        for (std::uint32_t sector :
             {base.DirectorySector, base.MiniFatSector, base.FatSectors[0]}) {
            starts.push_back(base.SectorAt(sector));
        }
        for (std::size_t start : starts) {
            for (std::size_t at = start; at < start + 512; ++at) {
                for (char value : {'\0', '\x01', '\xFF', '\x7F'}) {
                    std::string bytes = base.Bytes;
                    bytes[at] = value;
                    try {
                        const CfbReader reader(bytes);
                        ReadAll(reader, "Workbook");
                        ReadAll(reader, "B");
                    } catch (const CfbError&) {
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace vellorin::test
