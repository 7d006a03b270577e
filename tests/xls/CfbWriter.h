#pragma once
// Compound files written by the tests: streams at the root, small ones in the mini stream,
// with 512-byte (version 3) or 4096-byte (version 4) sectors. The layout is fixed and told
// back, so that a test can damage one chain, one entry or one header field of a good file.
//
// Sectors in order: the large streams, the mini stream, the mini FAT, the directory, the
// DIFAT sectors, the FAT sectors. Directory entry 0 is the root, entry k the k-th stream;
// the root's child is entry 1 and each stream's right sibling the next.

#include <cstdint>
#include <string>
#include <vector>

namespace vellorin::test {

struct CfbInput {
    std::string Name; // ASCII, as stored ("\005SummaryInformation" included)
    std::string Data;
};

struct CfbFile {
    std::string Bytes;
    unsigned Shift = 9;
    std::vector<std::uint32_t> FatSectors;
    std::vector<std::uint32_t> DifatSectors;
    std::uint32_t DirectorySector = 0; // the first
    std::uint32_t MiniFatSector = 0;   // the first, when there is a mini FAT
    std::uint32_t MiniStreamSector = 0;
    std::vector<std::uint32_t> Starts; // each stream's first sector (or mini sector)

    // Offsets in Bytes: of sector n, of the FAT's entry for sector n, of directory entry k.
    std::size_t SectorAt(std::uint32_t sector) const;
    std::size_t FatEntryAt(std::uint32_t sector) const;
    std::size_t EntryAt(std::uint32_t entry) const;
    void Put32(std::size_t at, std::uint32_t value);
};

// `version` 3 or 4; at least `fatSectors` FAT sectors (more than 109 puts some in the DIFAT).
CfbFile WriteCfb(const std::vector<CfbInput>& streams, int version = 3,
                 std::uint32_t fatSectors = 0);

} // namespace vellorin::test
